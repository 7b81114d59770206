#include "stamp/folder_walk.h"

#include "res/string_table.h"
#include "ui/message_box.h"
#include "platform/api/file_system.h"
#include "platform/api/win_types.h"
#include "stamp/file_exception.h"
#include "stamp/file_find.h"
#include "stamp/file_status.h"
#include "stamp/run_journal.h"

namespace chronak {

namespace {

// parent: the listing of the folder this one lies in, nullptr for the chosen folder.
void StampFolderIn(HANDLE parent, const std::string& path, CTimeValue moment, int& subfolderChoice,
                   RunProgress& progress)
{
    // Plain concatenation: a path that ends in a separator gives a doubled one, which the
    // listing reads as one.
    const std::string pattern = path + "/*.*";
    CFileFind finder;
    if (!finder.FindFile(pattern, parent)) {
        // Out of descriptors the folder is not unreadable: the run cannot go on.
        const DWORD error = GetLastError();
        if (error == ERROR_TOO_MANY_OPEN_FILES) {
            RaiseFileError(ERROR_TOO_MANY_OPEN_FILES);
        }
        // One that vanished since it was listed has nothing left to stamp; any other the user
        // must hear of, or its files would stay as they were without a word.
        if (!IsGoneError(error)) {
            progress.FolderUnreached(path);
        }
        return;
    }
    progress.FolderEntered(path);
    bool more = true;
    bool listingBroke = false;
    while (more) {
        // Advance first: the entry in hand is handled even when it turns out to be the last.
        more = finder.FindNextFile() != FALSE;
        // A listing that broke off left its later entries unseen: the folder was not reached whole.
        listingBroke = listingBroke || (!more && !IsGoneError(GetLastError()));
        if (finder.IsDots()) {
            continue;
        }
        if (finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
            if (subfolderChoice == 0) {
                subfolderChoice = -1;
                if (AppMessageBox(ResText(IDS_SUBFOLDER_QUESTION), MB_YESNO) == IDYES) {
                    subfolderChoice = 1;
                }
                progress.QuestionAnswered();
            }
            // The program's own state folder is passed over without a word: nobody chose its journals.
            if (subfolderChoice > 0 && !ChangeJournal().IsOwnState(finder.GetContext(), finder.GetFilePath(), EntryMemo{})) {
                StampFolderIn(finder.GetContext(), finder.GetFilePath(), moment, subfolderChoice, progress);
            }
        } else {
            StampAndTell(progress, finder.GetFilePath(), moment, finder.GetContext());
        }
    }
    if (listingBroke) {
        progress.FolderUnreached(path);
    }
}

}  // namespace

void StampAndTell(RunProgress& progress, const std::string& path, CTimeValue moment, HANDLE folder,
                  const FindData* found)
{
    StampOutcome outcome{};
    try {
        outcome = StampFile(path, moment, folder, found);
    } catch (...) {
        progress.FileFailed(path);
        throw;
    }
    switch (outcome) {
    case StampOutcome::Stamped: progress.FileStamped(path); break;
    case StampOutcome::Gone: progress.FilePassedOver(); break;
    case StampOutcome::Unreached: progress.FileUnreached(path); break;
    }
}

void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice)
{
    RunProgress unseen(NoProgressWindow());
    StampFolder(path, moment, subfolderChoice, unseen);
}

void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice, RunProgress& progress)
{
    if (ChangeJournal().IsOwnState(nullptr, path, EntryMemo{})) {
        return;
    }
    StampFolderIn(nullptr, path, moment, subfolderChoice, progress);
}

}  // namespace chronak
