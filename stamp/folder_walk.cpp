#include "stamp/folder_walk.h"

#include "platform/api/file_system.h"
#include "platform/api/win_types.h"
#include "stamp/file_exception.h"
#include "stamp/file_find.h"
#include "stamp/file_status.h"
#include "stamp/run_journal.h"
#include "stamp/target_rule.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace chronak {

namespace {

// A file of a folder walked in name order, with the look its listing allowed as it read it: a file
// the listing names as regular is opened before it is looked at, and the stamp goes on with that
// descriptor and that status once the folder is sorted.
struct ListedFile {
    std::string path;
    std::optional<FindData> look;  // none: looked at when its turn comes
};

// Looks held open at once while a folder is sorted: each holds a descriptor, and the walk holds
// one more for every folder above. Files beyond them are looked at when their turn comes.
constexpr std::size_t kHeldLooks = 512;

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
    std::vector<ListedFile> files;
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
            ListedFile& file = files.emplace_back(ListedFile{finder.GetFilePath(), std::nullopt});
            if (files.size() <= kHeldLooks &&
                !run.Context().fileSystem.FindEntry(finder.GetContext(), file.path, file.look.emplace())) {
                file.look.reset();  // looked at again in its turn, which tells what became of it
            }
        } else {
            StampAndTell(run, finder.GetFilePath(), plan, finder.GetContext());
        }
    }
    if (inNameOrder) {
        std::sort(files.begin(), files.end(),
                  [](const ListedFile& a, const ListedFile& b) { return NaturalLess(a.path, b.path); });
        std::sort(subfolders.begin(), subfolders.end(),
                  [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
        for (ListedFile& file : files) {
            StampAndTell(run, file.path, plan, finder.GetContext(), file.look ? &*file.look : nullptr);
            file.look.reset();  // its descriptor is done with
        }
        files.clear();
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
