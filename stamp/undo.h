// Taking the last run back: every file that is still the one the run changed, and still has what
// the run wrote, gets the times its journal kept, newest change first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "stamp/run_history.h"

namespace chronak {

// The dialog's menu entry for the command, with its key.
inline constexpr char kUndoMenuText[] = "Letzten Lauf rückgängig machen ...\tStrg+Z";

inline constexpr char kNothingToUndo[] = "Es gibt keinen Lauf, der rückgängig gemacht werden kann.";
inline constexpr char kRunNotRecorded[] =
    "Der letzte Lauf kann nicht rückgängig gemacht werden: Seine früheren Zeiten konnten nicht "
    "vollständig aufgezeichnet werden (kein Platz oder kein Zustandsverzeichnis).";

struct UndoTally {
    std::size_t restored = 0;
    std::size_t changedSince = 0;  // someone changed it after the run
    std::size_t otherFile = 0;     // its path leads to another file now, or through a link
    std::size_t gone = 0;
    std::size_t readOnly = 0;      // refused as the stamp refuses it: no write permission
    std::size_t busy = 0;          // another program has it open for writing
    std::size_t unreachable = 0;   // any other failure
    // The records of the files to try again (gone, refused, unreachable), in journal order.
    std::vector<FileRecord> toRetry;

    std::size_t LeftAlone() const { return changedSince + otherFile + gone + readOnly + busy + unreachable; }
};

// Puts the journal's times back, in reverse order; asks nothing.
UndoTally RestoreRun(const JournaledRun& run);

// The question that names the run, and the closing report.
std::string UndoQuestion(const JournaledRun& run);
std::string UndoReport(const UndoTally& tally);

// The command: the question (Ja by default), the restoring, the report. A run whose journal
// missed a change is only reported as one that cannot be taken back. Files that could not be
// reached stay for the next call; every other file is done with, and once none is left the next
// call offers the run before.
void UndoLastRun();

}  // namespace chronak
