// The journals the state folder keeps: which run is the last, which are set aside, how many stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/seam.h"
#include "platform/api/state_storage.h"
#include "stamp/journal_line.h"
#include "stamp/journal_names.h"
#include "stamp/journal_reader.h"

namespace chronak {

class RunJournal;

// The journals the state folder keeps, newest last, and what became of the runs of this process.
class RunHistory {
public:
    static constexpr std::size_t kKept = 20;

    // A journal in the folder: its file and what it says.
    struct Journal {
        enum class State {
            Readable,
            Incomplete,  // it missed a change: the run cannot be taken back
            Running,     // its run is still going
            Unreadable,  // not what a run writes, or it cannot be read
        };
        std::string file;
        State state = State::Readable;
        JournalHeader header;
        std::uint64_t lines = 0;  // the files the run reached and did not find refused, one line each
        std::uint64_t files = 0;  // of those, the files it changed
        // Readable: the journal still open as it was checked and counted, for taking the run back
        std::shared_ptr<JournalReader> reader;
    };

    // The folder where journals lie, made where missing; empty when there is none, or it is not
    // the user's alone.
    std::string Folder();
    // The state folder when it is there but not the user's alone, so that nothing is kept in it
    // or taken from it; empty otherwise.
    std::string UntrustedFolder();
    // The undo's lock, held for its whole span: one undo at a time, or two would take the same
    // run back and count its files twice. nullptr with InUse while another process holds it; with
    // any other state where there is no lock to take, and nothing to take back either.
    std::unique_ptr<IStateLock> LockForUndo(StateFileState& state);

    // Called when a run ends with its journal.
    void RunEnded(const RunJournal& journal);

    // The newest run that is neither undone nor set aside; nullopt when none is left. A journal
    // that cannot be read is the last run all the same.
    std::optional<Journal> LastRun();
    // True once after a run of this process whose journal could not be kept anywhere.
    bool TakeUnrecordedRun();
    // Marks a journal's run as taken back, or one that cannot be as told so; a later LastRun
    // offers the run before it.
    void SetAside(const Journal& journal);
    // Sets a journal aside that cannot be read, once it has been named to the user.
    void SetAsideAsUnreadable(const Journal& journal);
    // An undo of the journal's run is over. It went backwards, so the lines before upTo are those
    // it did not reach: they stay, with the lines starting at toRetry, in a journal of their own
    // in the run's place; every other file is done with. When that journal cannot be written,
    // this one stays as it is.
    void Done(const Journal& journal, JournalReader& reader, std::uint64_t upTo,
              const std::vector<std::uint64_t>& toRetry);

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
