// The folder walk and its one question.
#pragma once

#include <string>

#include "stamp/file_status.h"
#include "stamp/time_value.h"
#include "ui/progress.h"

namespace chronak {

class StampPlan;

// Stamps every file of the folder and, once the question at its first subfolder was answered
// Yes, of every folder below it, depth-first in listing order. subfolderChoice is the run's
// decision: 0 not asked yet, -1 subfolders left out, 1 included. A folder that cannot be
// listed is passed over and counted as unreached (one gone since it was listed, silently), unless
// the process has too many files open: that ends the run with the file error, as does a failure
// of StampFile, leaving through every level.
void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice);
// The same, telling progress of every folder entered and file stamped or passed over (a file gone
// since the listing counts as no stamped file); RunCancelled leaves it after the file in hand.
void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice, RunProgress& progress);

// The same by a plan. Where its rule wants natural name order, each folder's files come first in
// that order, then its subfolders in that order, each walked whole before the next.
void StampFolder(const std::string& path, StampPlan& plan, int& subfolderChoice, RunProgress& progress);

// Stamps one file of a run (StampFile) and tells progress what became of it; a file whose stamp
// fails is named to progress before the failure goes on to the caller.
void StampAndTell(RunProgress& progress, const std::string& path, CTimeValue moment, HANDLE folder = nullptr,
                  const FindData* found = nullptr);
void StampAndTell(RunProgress& progress, const std::string& path, StampPlan& plan, HANDLE folder = nullptr,
                  const FindData* found = nullptr);

}  // namespace chronak
