#include "stamp/folder_walk.h"

#include "res/string_table.h"
#include "ui/message_box.h"
#include "platform/api/file_system.h"
#include "platform/api/win_types.h"
#include "stamp/file_exception.h"
#include "stamp/file_find.h"
#include "stamp/file_status.h"
#include "stamp/run_journal.h"
#include "stamp/target_rule.h"

#include <algorithm>
#include <vector>

namespace chronak {

namespace {

// The question at the first subfolder; whether this one is to be walked.
bool IncludeSubfolder(const CFileFind& finder, int& subfolderChoice, RunProgress& progress)
{
    if (subfolderChoice == 0) {
        subfolderChoice = -1;
        if (AppMessageBox(ResText(IDS_SUBFOLDER_QUESTION), MB_YESNO) == IDYES) {
            subfolderChoice = 1;
        }
        progress.QuestionAnswered();
    }
    // The program's own state folder is passed over without a word: nobody chose its journals.
    return subfolderChoice > 0 && !ChangeJournal().IsOwnState(finder.GetContext(), finder.GetFilePath(), EntryMemo{});
}

// parent: the listing of the folder this one lies in, nullptr for the chosen folder.
void StampFolderIn(HANDLE parent, const std::string& path, StampPlan& plan, int& subfolderChoice,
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
    // In name order the listing is read whole first: its entries are stamped once it is sorted.
    const bool inNameOrder = plan.Rule().InNameOrder();
    std::vector<std::string> files;
    std::vector<std::string> subfolders;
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
            // A link or junction to a folder leads out of the chosen tree, or round in it: not walked.
            if (!finder.LeadsElsewhere() && IncludeSubfolder(finder, subfolderChoice, progress)) {
                if (inNameOrder) {
                    subfolders.push_back(finder.GetFilePath());
                } else {
                    StampFolderIn(finder.GetContext(), finder.GetFilePath(), plan, subfolderChoice, progress);
                }
            }
        } else if (inNameOrder) {
            files.push_back(finder.GetFilePath());
        } else {
            StampAndTell(progress, finder.GetFilePath(), plan, finder.GetContext());
        }
    }
    if (inNameOrder) {
        const auto byName = [](const std::string& a, const std::string& b) { return NaturalLess(a, b); };
        std::sort(files.begin(), files.end(), byName);
        std::sort(subfolders.begin(), subfolders.end(), byName);
        for (const std::string& file : files) {
            StampAndTell(progress, file, plan, finder.GetContext());
        }
        for (const std::string& subfolder : subfolders) {
            StampFolderIn(finder.GetContext(), subfolder, plan, subfolderChoice, progress);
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
    const MomentRule rule(moment);
    StampPlan plan(rule, TimeChoice{});
    StampAndTell(progress, path, plan, folder, found);
}

void StampAndTell(RunProgress& progress, const std::string& path, StampPlan& plan, HANDLE folder,
                  const FindData* found)
{
    StampOutcome outcome{};
    try {
        outcome = StampFile(path, plan, folder, found);
    } catch (...) {
        progress.FileFailed(path);
        throw;
    }
    switch (outcome) {
    case StampOutcome::Stamped: progress.FileStamped(path); break;
    case StampOutcome::Gone: progress.FilePassedOver(); break;
    case StampOutcome::Unreached: progress.FileUnreached(path); break;
    case StampOutcome::NoPhotoDate: progress.FileWithoutPhotoDate(path); break;
    }
}

void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice)
{
    RunProgress unseen(NoProgressWindow());
    StampFolder(path, moment, subfolderChoice, unseen);
}

void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice, RunProgress& progress)
{
    const MomentRule rule(moment);
    StampPlan plan(rule, TimeChoice{});
    StampFolder(path, plan, subfolderChoice, progress);
}

void StampFolder(const std::string& path, StampPlan& plan, int& subfolderChoice, RunProgress& progress)
{
    if (ChangeJournal().IsOwnState(nullptr, path, EntryMemo{})) {
        return;
    }
    StampFolderIn(nullptr, path, plan, subfolderChoice, progress);
}

}  // namespace chronak
