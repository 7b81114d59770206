// The journals the state folder keeps: which run is the last, which are set aside, how many stay.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/seam.h"
#include "stamp/journal_line.h"

namespace chronak {

class RunJournal;

// A new journal's path: named after the moment its run began, so that names sort by it; attempt
// tells apart runs that began in the same nanosecond.
std::string NewJournalPath(const std::string& folder, std::chrono::system_clock::time_point began, int attempt);
// Sets a journal that missed a change aside: its run cannot be taken back.
void SetJournalAsideAsIncomplete(const std::string& path);

// The journals the state folder keeps, newest last, and what became of the runs of this process.
class RunHistory {
public:
    static constexpr std::size_t kKept = 20;

    // A journal in the folder: its file and what it says.
    struct Journal {
        std::string file;
        bool complete = true;  // false: it missed a change, and the run cannot be taken back
        JournaledRun run;
    };

    // The folder where journals lie, made where missing; empty when there is none.
    std::string Folder();

    // Called when a run ends with its journal.
    void RunEnded(const RunJournal& journal);

    // The newest run that is neither undone nor set aside; nullopt when none is left.
    std::optional<Journal> LastRun();
    // True once after a run of this process whose journal could not be kept anywhere.
    bool TakeUnrecordedRun();
    // Marks a journal's run as taken back, or one that cannot be as told so; a later LastRun
    // offers the run before it.
    void SetAside(const Journal& journal);
    // An undo of the journal's run is over: the files still to try (in journal order) stay, in a
    // journal of their own in the run's place; every other one is done with. Without a folder for
    // that journal they stay in this one.
    void Done(const Journal& journal, const std::vector<FileRecord>& toRetry);

    // Removes all but the newest kKept journals.
    static void Prune(const std::string& folder);

private:
    bool m_lastRunUnrecorded = false;
};

// The history on the platform's state folder, for the program's lifetime.
RunHistory& DefaultRunHistory();
using ScopedRunHistory = ScopedReplacement<RunHistory, DefaultRunHistory>;
inline RunHistory& History()
{
    return ScopedRunHistory::Current();
}

}  // namespace chronak
