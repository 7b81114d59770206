// Taking the last run back: every file that is still the one the run changed, and still has what
// the run wrote, gets the times its journal kept, newest change first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stamp/run.h"
#include "stamp/run_history.h"

namespace chronak {

// The box that names a journal the undo cannot read: it is set aside, never passed over.
std::string UnreadableJournalText(const std::string& file);
// What a run says at its end when its journal could not be kept, and why where the state folder
// is not the user's alone.
std::string RunNotRecordedNowText();

struct UndoTally {
    std::size_t restored = 0;
    std::size_t changedSince = 0;  // someone changed it after the run
    std::size_t otherFile = 0;     // its path leads to another file now, or through a link
    std::size_t gone = 0;
    std::size_t refused = 0;       // refused as the stamp refuses it: read-only, or not the user's
    std::size_t busy = 0;          // another program has it open for writing
    std::size_t unreachable = 0;   // any other failure
    // Where the lines of the files to try again start (gone, refused, busy, unreachable, a link
    // on the way), ascending.
    std::vector<std::uint64_t> toRetry;
    // Cut short ("Abbrechen", or the journal could no longer be read): the lines before this
    // offset were not reached, notReached of them.
    bool cutShort = false;
    std::uint64_t notReachedBefore = 0;
    std::uint64_t notReached = 0;

    std::size_t LeftAlone() const { return changedSince + otherFile + gone + refused + busy + unreachable; }
};

// Puts the journal's times back through fs, last line first; asks nothing. The observer is told of every
// file restored or passed over under its folder, and may end it after the file in hand.
UndoTally RestoreRun(IFileSystem& fs, JournalReader& reader, std::uint64_t lines, IRunObserver& observer);

// Which run: when it ran, what it set, how many files; and which times, where not all three.
std::string RunDescription(const RunHistory::Journal& journal);
// The question that names the run, and the closing report.
std::string UndoQuestion(const RunHistory::Journal& journal);
std::string UndoReport(const UndoTally& tally);

// How an undo ended.
enum class UndoResult {
    TakenBack,    // the run was restored as far as its files allowed; the report says how far
    Declined,     // the confirmation said No
    NothingToUndo,
    NotPossible,  // not recorded whole, still going, its journal unreadable, the state folder not the
                  // user's alone, or another undo going
};

// Why the last run cannot be taken back.
enum class UndoRefusal {
    UntrustedFolder,  // the state folder is not the user's alone
    AnotherUndo,      // another undo holds the lock
    NotRecorded,      // its journal missed a change, or could not be kept at all
    StillGoing,
    Unreadable,       // its journal is not what a run writes; it is set aside
};

struct UndoOutcome {
    UndoResult result = UndoResult::NothingToUndo;
    std::optional<UndoRefusal> refusal;  // NotPossible: why
    std::string place;                   // the folder not trusted, or the journal not readable
    std::string run;                     // the run confirmed, as RunDescription names it
    UndoTally tally;                     // TakenBack: how far
    // The undo's lock, held until its outcome has been told.
    std::unique_ptr<IStateLock> lock;
};

// The undo through fs, asking nothing: finds the last run, refuses what cannot be taken back (setting aside
// what is told once), has confirm decide on the run it names (Ja by default), restores it and
// keeps what is to be tried again. A run whose journal missed a change is only refused, as is a
// journal that cannot be read. Files that could not be reached stay for the next undo; every other
// file is done with, and once none is left the next undo offers the run before. The observer is
// told of the restoring, once the confirmation was given.
UndoOutcome TakeBack(IFileSystem& fs, IRunObserver& observer,
                     const std::function<bool(const RunHistory::Journal&)>& confirm);

// What an outcome says: why not, that there is nothing to take back, or the report, after the
// run it took back where namingTheRun (a confirmation given in advance asked no question that
// named it). Nothing for a run declined.
std::string UndoOutcomeText(const UndoOutcome& outcome, bool namingTheRun);

}  // namespace chronak
