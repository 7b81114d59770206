#include "commands/commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/run_progress.h"
#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_status.h"
#include "stamp/moment_text.h"
#include "stamp/run_texts.h"
#include "stamp/target_rule.h"
#include "stamp/undo.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/selection_buffer.h"
#include "ui/stamp_app.h"

namespace chronak {

namespace {

// A folder path the command can take: the browser's item fits its buffer of PathLimit()
// characters with the terminator.
bool IsUsableFolder(const std::optional<std::string>& folder)
{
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

SubfolderDecision AskSubfolders(int& subfolderChoice)
{
    subfolderChoice = 0;
    return SubfolderDecision([&subfolderChoice] {
        subfolderChoice = -1;
        if (AppMessageBox(ResText(IDS_SUBFOLDER_QUESTION), MB_YESNO) == IDYES) {
            subfolderChoice = 1;
        }
        return subfolderChoice > 0;
    });
}

void StampWithProgress(const CommandContext& context, const RunRequest& request, SubfolderDecision subfolders)
{
    RunResult result;
    {
        RunProgress progress(ProgressWindow(), context.clock);
        result = StampRun(context.fileSystem, progress, request, subfolders);
    }
    // Every box is shown once the progress window is gone. Photos passed over for want of a date
    // are counted in every box that ends the run.
    const RunTally& tally = result.tally;
    const TargetKind kind = request.plan.Header().kind;
    const auto withPassedOver = [&tally, kind](std::string text) {
        return tally.withoutPhotoDate == 0 ? text : text + "\n" + PassedOverText(kind, tally.withoutPhotoDate);
    };
    if (result.cancelled) {
        AppMessageBox(withPassedOver(CancelledRunText(tally.stamped, tally.unreached)), MB_OK | MB_ICONINFORMATION);
    }
    // However it ends, a run whose journal could not be kept says so.
    if (!result.recorded) {
        AppMessageBox(RunNotRecordedNowText(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (result.failure) {
        std::rethrow_exception(result.failure);
    }
    if (result.cancelled) {
        return;
    }
    if (tally.unreached.Any()) {
        AppMessageBox(withPassedOver(UnreachedRunText(tally.stamped, tally.unreached)), MB_OK | MB_ICONEXCLAMATION);
    } else if (tally.FromSources()) {
        // A run that took each file's moment from its sources says which gave how many.
        const auto bySource = StampedBySourceText(tally);
        AppMessageBox(withPassedOver(bySource ? *bySource : StampedCountText(tally.stamped)),
                      MB_OK | MB_ICONINFORMATION);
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
    if (const auto refusal = MomentRefusal(moment)) {
        AppMessageBox(*refusal, MB_OK);
        return false;
    }
    return true;
}

void RunFilesCommand(CTimeValue date, CTimeValue time, const CommandContext& context)
{
    RunFilesCommand(MakeStampMoment(date, time), context);
}

void RunFilesCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                     const CommandContext& context)
{
    RunFilesCommand(MakeStampMoment(date, time), context);
}

void RunFolderCommand(CTimeValue date, CTimeValue time, int& subfolderChoice, const CommandContext& context)
{
    RunFolderCommand(MakeStampMoment(date, time), subfolderChoice, context);
}

void RunFolderCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                      int& subfolderChoice, const CommandContext& context)
{
    RunFolderCommand(MakeStampMoment(date, time), subfolderChoice, context);
}

void RunFilesCommand(CTimeValue moment, const CommandContext& context)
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
    const MomentRule rule(moment);
    StampPlan plan(rule, TimeChoice{});
    RunRequest request{plan, {}};
    for (std::string& path : SelectedPaths(selection)) {
        request.paths.push_back({std::move(path)});
    }
    StampWithProgress(context, request);
}

void RunFolderCommand(CTimeValue moment, int& subfolderChoice, const CommandContext& context)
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
    const MomentRule rule(moment);
    StampPlan plan(rule, TimeChoice{});
    StampWithProgress(context, RunRequest{plan, {{*folder, RunPath::Kind::Folder}}}, AskSubfolders(subfolderChoice));
}

GivenPaths SortGivenPaths(const std::vector<std::string>& paths, IFileSystem& fs)
{
    GivenPaths given;
    for (const std::string& path : paths) {
        std::string full;
        FindData entry;
        if (path.empty() || path.find('\0') != std::string::npos || !AbsoluteGivenPath(path, full) ||
            !fs.FindEntry(nullptr, full, entry)) {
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
    return ResText(IDS_GIVEN, {given.folders != 0 ? FoldersText(given.folders) : FilesText(given.files)});
}

void RunGivenPathsCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                          const GivenPaths& given, int& subfolderChoice, const CommandContext& context)
{
    RunGivenPathsCommand(MakeStampMoment(date, time), given, subfolderChoice, context);
}

void RunGivenPathsCommand(CTimeValue moment, const GivenPaths& given, int& subfolderChoice,
                          const CommandContext& context)
{
    if (given.Empty() || !CheckMoment(moment)) {
        return;
    }
    const unsigned question = given.files == 0 ? IDS_FOLDER_QUESTION : IDS_FILES_QUESTION;
    if (AppMessageBox(ResText(question), MB_YESNO) != IDYES) {
        return;
    }
    const MomentRule rule(moment);
    StampPlan plan(rule, TimeChoice{});
    RunRequest request{plan, {}};
    for (const GivenPath& path : given.paths) {
        request.paths.push_back({path.path, path.folder ? RunPath::Kind::Folder : RunPath::Kind::File});
    }
    StampWithProgress(context, request, AskSubfolders(subfolderChoice));
}

void ReportCommandFailure(std::exception_ptr failure, bool fromControl)
{
    const FailureText told = DescribeFailure(failure, fromControl, ShownPath);
    AppMessageBox(told.text, told.outOfMemory ? MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL : MB_OK | MB_ICONSTOP);
}

}  // namespace chronak
