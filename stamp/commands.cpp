#include "stamp/commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run_journal.h"
#include "stamp/undo.h"
#include "platform/api/file_system.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/selection_buffer.h"
#include "ui/stamp_app.h"

namespace chronak {

namespace {

// A folder path the command can take: the browser's item fits its buffer of PathLimit()
// characters with the terminator.
bool IsUsableFolder(const std::optional<std::string>& folder)
{
    // The value is tested for presence before it is read. A path of PathLimit() - 1 bytes still
    // passes, one of PathLimit() does not. A zero byte inside would end the path early for a call
    // that takes a terminated string.
    return folder && !folder->empty() && folder->size() < PathLimit() &&
           folder->find('\0') == std::string::npos;
}

// A dialog that failed says so; a cancelled one says nothing.
void TellWhyNoFileWasChosen(DWORD failure)
{
    if (failure == FNERR_BUFFERTOOSMALL) {
        AppMessageBox(ResText(IDS_TOO_MANY_FILES), MB_OK | MB_ICONEXCLAMATION);
    } else if (failure != 0) {
        AppMessageBox(FileDialogFailureText(failure), MB_OK | MB_ICONSTOP);
    }
}

}  // namespace

PickerValues InitialPickerValues()
{
    // Read once for both pickers: two readings around midnight could pair the old day with the new
    // time, a moment almost a day off.
    const CTimeValue now = CTimeValue::Now();
    return {now, now};
}

std::string FileDialogFailureText(DWORD failure)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(failure));
    return ResText(IDS_FILE_DIALOG_FAILED, {code});
}

std::string FilesQuestionText(std::uint64_t files)
{
    return ResText(IDS_FILES_QUESTION) + "\n" + ResText(IDS_FILES_CHOSEN, {FilesText(files)});
}

std::string FolderQuestionText(const std::string& folder)
{
    return ResText(IDS_FOLDER_QUESTION) + "\n" + ShownPath(folder);
}

void StampWithProgress(const JournalHeader& header, const std::function<void(RunProgress&)>& stamp)
{
    // A cancelled run ends like a failed one, with one box, shown once the progress window is
    // gone, and so does a run that could not reach every folder or file; a run whose journal
    // could not be kept says so when it ends, however it ends.
    RecordedRun run(header);
    const auto tellIfUnrecorded = [&run] {
        if (!run.End()) {
            AppMessageBox(RunNotRecordedNowText(), MB_OK | MB_ICONEXCLAMATION);
        }
    };
    // Photos passed over for want of a date are counted in every box that ends the run.
    const auto withPassedOver = [](std::string text, std::uint64_t withoutPhotoDate) {
        return withoutPhotoDate == 0 ? text : text + "\n" + WithoutPhotoDateText(withoutPhotoDate);
    };
    std::uint64_t stamped = 0;
    std::uint64_t withoutPhotoDate = 0;
    UnreachedTally unreached;
    try {
        RunProgress progress;
        try {
            stamp(progress);
        } catch (CFileException& error) {
            error.m_strFailedFile = progress.FailedFile();
            throw;
        }
        stamped = progress.FilesStamped();
        unreached = progress.Unreached();
        withoutPhotoDate = progress.FilesWithoutPhotoDate();
    } catch (const RunCancelled& cancelled) {
        AppMessageBox(withPassedOver(CancelledRunText(cancelled.filesStamped, cancelled.unreached),
                                     cancelled.withoutPhotoDate),
                      MB_OK | MB_ICONINFORMATION);
    } catch (...) {
        tellIfUnrecorded();
        throw;
    }
    tellIfUnrecorded();
    // Shown once the progress window is gone, as the box of a cancelled run.
    if (unreached.Any()) {
        AppMessageBox(withPassedOver(UnreachedRunText(stamped, unreached), withoutPhotoDate), MB_OK | MB_ICONEXCLAMATION);
    } else if (withoutPhotoDate != 0) {
        AppMessageBox(withPassedOver(StampedCountText(stamped), withoutPhotoDate), MB_OK | MB_ICONINFORMATION);
    }
}

bool ChooseFiles(std::vector<char>& selection, const std::string& title)
{
    const OpenFileAnswer answer = OpenFileDialog().DoModal(AfxGetApp().m_ownerWindow, title, selection);
    if (answer.result != IDOK) {
        TellWhyNoFileWasChosen(answer.failure);
        return false;
    }
    return true;
}

std::optional<std::string> ChooseFolder()
{
    std::optional<std::string> folder =
        FolderBrowser().Browse(AfxGetApp().m_ownerWindow, ResText(IDS_FOLDER_BROWSER_TITLE));
    if (!IsUsableFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

bool CheckMoment(CTimeValue moment)
{
    if (moment.GetTime() > 0) {
        return true;
    }
    AppMessageBox(MomentRangeText(), MB_OK);
    return false;
}

void RunFilesCommand(CTimeValue date, CTimeValue time)
{
    RunFilesCommand(MakeStampMoment(date, time));
}

void RunFilesCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time)
{
    RunFilesCommand(MakeStampMoment(date, time));
}

void RunFolderCommand(CTimeValue date, CTimeValue time, int& subfolderChoice)
{
    RunFolderCommand(MakeStampMoment(date, time), subfolderChoice);
}

void RunFolderCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                      int& subfolderChoice)
{
    RunFolderCommand(MakeStampMoment(date, time), subfolderChoice);
}

void RunFilesCommand(CTimeValue moment)
{
    if (!CheckMoment(moment)) {
        return;
    }
    std::vector<char> selection;
    if (!ChooseFiles(selection, ResText(IDS_FILES_TITLE))) {
        return;
    }
    if (AppMessageBox(FilesQuestionText(SelectedPaths(selection).size()), MB_YESNO) != IDYES) {
        return;
    }
    StampWithProgress(MomentHeader(moment), [&](RunProgress& progress) {
        std::size_t position = 0;
        std::string path;
        bool first = true;
        while (SplitSelection(selection, position, path)) {
            // The chosen files all lie in one folder.
            if (std::exchange(first, false)) {
                progress.FolderEntered(FolderOf(path));
            }
            StampAndTell(progress, path, moment);
        }
    });
}

void RunFolderCommand(CTimeValue moment, int& subfolderChoice)
{
    if (!CheckMoment(moment)) {
        return;
    }
    const std::optional<std::string> folder = ChooseFolder();
    if (!folder) {
        return;
    }
    if (AppMessageBox(FolderQuestionText(*folder), MB_YESNO) != IDYES) {
        return;
    }
    subfolderChoice = 0;
    StampWithProgress(MomentHeader(moment),
                      [&](RunProgress& progress) { StampFolder(*folder, moment, subfolderChoice, progress); });
}

GivenPaths SortGivenPaths(const std::vector<std::string>& paths)
{
    GivenPaths given;
    for (const std::string& path : paths) {
        std::string full;
        FindData entry;
        if (path.empty() || path.find('\0') != std::string::npos || !AbsoluteGivenPath(path, full) ||
            !FileSystem().FindEntry(nullptr, full, entry)) {
            continue;
        }
        // Twice the same path is one selection: the question counts it once.
        if (std::any_of(given.paths.begin(), given.paths.end(), [&](const GivenPath& known) { return known.path == full; })) {
            continue;
        }
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        given.paths.push_back({std::move(full), folder});
        ++(folder ? given.folders : given.files);
    }
    return given;
}

std::string GivenPathsText(const GivenPaths& given)
{
    if (given.files != 0 && given.folders != 0) {
        return ResText(IDS_GIVEN_FILES_AND_FOLDERS, {FilesText(given.files), FoldersText(given.folders)});
    }
    // Reached with one kind or none: an empty list reads as "0 Dateien übergeben".
    return ResText(IDS_GIVEN, {given.folders != 0 ? FoldersText(given.folders) : FilesText(given.files)});
}

void RunGivenPathsCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                          const GivenPaths& given, int& subfolderChoice)
{
    RunGivenPathsCommand(MakeStampMoment(date, time), given, subfolderChoice);
}

void RunGivenPathsCommand(CTimeValue moment, const GivenPaths& given, int& subfolderChoice)
{
    if (given.Empty() || !CheckMoment(moment)) {
        return;
    }
    const unsigned question = given.files == 0 ? IDS_FOLDER_QUESTION : IDS_FILES_QUESTION;
    if (AppMessageBox(ResText(question), MB_YESNO) != IDYES) {
        return;
    }
    subfolderChoice = 0;
    StampWithProgress(MomentHeader(moment), [&](RunProgress& progress) {
        std::string folderInHand;
        for (const GivenPath& path : given.paths) {
            if (path.folder) {
                StampFolder(path.path, moment, subfolderChoice, progress);
                folderInHand.clear();
                continue;
            }
            if (std::string folder = FolderOf(path.path); folder != folderInHand) {
                folderInHand = std::move(folder);
                progress.FolderEntered(folderInHand);
            }
            StampAndTell(progress, path.path, moment);
        }
    });
}

void ReportCommandFailure(std::exception_ptr failure, bool fromControl)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        AppMessageBox(ResText(AFX_IDP_FAILED_MEMORY_ALLOC),
                      MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
        return;
    } catch (const CException& error) {
        std::string message;
        if (error.GetErrorMessage(message, 511)) {
            const auto* fileError = dynamic_cast<const CFileException*>(&error);
            if (fileError != nullptr && !fileError->m_strFailedFile.empty()) {
                message += "\n" + ShownPath(fileError->m_strFailedFile);
            }
            AppMessageBox(message, MB_OK | MB_ICONSTOP);
            return;
        }
    } catch (...) {
    }
    const unsigned id = fromControl ? AFX_IDP_INTERNAL_FAILURE : AFX_IDP_COMMAND_FAILURE;
    AppMessageBox(ResText(id), MB_OK | MB_ICONSTOP);
}

}  // namespace chronak
