// Taking the last run back: every file that is still the one the run changed, and still has what
// the run wrote, gets the times its journal kept, newest change first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Puts the journal's times back, last line first; asks nothing. A run longer than a moment shows
// the progress window, whose "Abbrechen" ends it after the file in hand.
UndoTally RestoreRun(JournalReader& reader, std::uint64_t lines);

// The question that names the run, and the closing report.
std::string UndoQuestion(const RunHistory::Journal& journal);
std::string UndoReport(const UndoTally& tally);

// How the command ended.
enum class UndoResult {
    TakenBack,    // the run was restored as far as its files allowed; the report says how far
    Declined,     // the question was answered No
    NothingToUndo,
    NotPossible,  // not recorded whole, still going, its journal unreadable, the state folder not the
                  // user's alone, or another undo going: a box said which
};

// The command: the question (Ja by default), the restoring, the report. A run whose journal
// missed a change is only reported as one that cannot be taken back, as is a journal that
// cannot be read. Files that could not be reached stay for the next call; every other file is
// done with, and once none is left the next call offers the run before.
// How the command learns that the run is to be taken back: by asking, or given in advance (a
// command line that asked for it); given, the run it takes back is named in the report instead.
enum class UndoConfirmation { Ask, Given };
UndoResult UndoLastRun(UndoConfirmation confirmation = UndoConfirmation::Ask);

}  // namespace chronak
