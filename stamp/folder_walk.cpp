#include "stamp/folder_walk.h"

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

// Whether a subfolder is to be walked; the decision is taken at the first one.
bool IncludeSubfolder(const CFileFind& finder, SubfolderDecision& decision, RunTracker& run)
{
    // The program's own state folder is passed over without a word: nobody chose its journals.
    return run.IncludeSubfolders(decision) &&
           !run.Context().journal.IsOwnState(finder.GetContext(), finder.GetFilePath(), EntryMemo{});
}

// parent: the listing of the folder this one lies in, nullptr for the chosen folder.
void StampFolderIn(HANDLE parent, const std::string& path, StampPlan& plan, SubfolderDecision& decision,
                   RunTracker& run)
{
    // Plain concatenation: a path that ends in a separator gives a doubled one, which the
    // listing reads as one.
    const std::string pattern = path + "/*.*";
    CFileFind finder(run.Context().fileSystem);
    if (!finder.FindFile(pattern, parent)) {
        // Out of descriptors the folder is not unreadable: the run cannot go on.
        const DWORD error = GetLastError();
        if (error == ERROR_TOO_MANY_OPEN_FILES) {
            RaiseFileError(ERROR_TOO_MANY_OPEN_FILES);
        }
        // One that vanished since it was listed has nothing left to stamp; any other the user
        // must hear of, or its files would stay as they were without a word.
        if (!IsGoneError(error)) {
            run.FolderUnreached(path);
        }
        return;
    }
    run.FolderEntered(path);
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
            if (!finder.LeadsElsewhere() && IncludeSubfolder(finder, decision, run)) {
                if (inNameOrder) {
                    subfolders.push_back(finder.GetFilePath());
                } else {
                    StampFolderIn(finder.GetContext(), finder.GetFilePath(), plan, decision, run);
                }
            }
        } else if (inNameOrder) {
            files.push_back(finder.GetFilePath());
        } else {
            StampAndTell(run, finder.GetFilePath(), plan, finder.GetContext());
        }
    }
    if (inNameOrder) {
        const auto byName = [](const std::string& a, const std::string& b) { return NaturalLess(a, b); };
        std::sort(files.begin(), files.end(), byName);
        std::sort(subfolders.begin(), subfolders.end(), byName);
        for (const std::string& file : files) {
            StampAndTell(run, file, plan, finder.GetContext());
        }
        for (const std::string& subfolder : subfolders) {
            StampFolderIn(finder.GetContext(), subfolder, plan, decision, run);
        }
    }
    if (listingBroke) {
        run.FolderUnreached(path);
    }
}

}  // namespace

void StampAndTell(RunTracker& run, const std::string& path, StampPlan& plan, HANDLE folder,
                  const FindData* found)
{
    StampOutcome outcome{};
    try {
        outcome = StampFile(run.Context(), path, plan, folder, found);
    } catch (...) {
        run.FileFailed(path);
        throw;
    }
    switch (outcome) {
    case StampOutcome::Stamped: run.FileStamped(path, plan.LastSource()); break;
    case StampOutcome::Gone: run.FileGone(path); break;
    case StampOutcome::Unreached: run.FileUnreached(path); break;
    case StampOutcome::NoPhotoDate: run.FileWithoutPhotoDate(path); break;
    }
}

void StampFolder(RunTracker& run, const std::string& path, StampPlan& plan, SubfolderDecision& decision)
{
    if (run.Context().journal.IsOwnState(nullptr, path, EntryMemo{})) {
        return;
    }
    StampFolderIn(nullptr, path, plan, decision, run);
}

}  // namespace chronak
