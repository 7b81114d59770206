// Taking the last run back: every file whose times are still the run's moment gets the times
// its journal kept, newest change first.
#pragma once

#include <cstddef>
#include <string>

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
    std::size_t changedSince = 0;  // its times are no longer the run's moment
    std::size_t gone = 0;
    std::size_t refused = 0;

    std::size_t LeftAlone() const { return changedSince + gone + refused; }
};

// Puts the journal's times back, in reverse order; asks nothing.
UndoTally RestoreRun(const JournaledRun& run);

// The question that names the run, and the closing report.
std::string UndoQuestion(const JournaledRun& run);
std::string UndoReport(const UndoTally& tally);

// The command: the question (Ja by default), the restoring, the report. A run whose journal
// missed a change is only reported as one that cannot be taken back. Either way the next call
// offers the run before it.
void UndoLastRun();

}  // namespace chronak
