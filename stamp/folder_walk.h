// The folder walk.
#pragma once

#include <string>

#include "stamp/file_status.h"
#include "stamp/run.h"

namespace chronak {

class StampPlan;

// Stamps every file of the folder by the plan and, once the decision at its first subfolder says
// so, of every folder below it, depth-first in listing order; where the plan's rule wants natural
// name order, each folder's files come first in that order, then its subfolders in that order,
// each walked whole before the next. A folder that cannot be listed is passed over and counted as
// unreached (one gone since it was listed, silently), unless the process has too many files open:
// that ends the run with the file error, as does a failure of StampFile, leaving through every
// level. The run is told of every folder entered and file stamped or passed over; RunCancelled
// leaves it after the file in hand.
void StampFolder(RunTracker& run, const std::string& path, StampPlan& plan, SubfolderDecision& subfolders);

// Stamps one file of a run (StampFile) and tells the run what became of it; a file whose stamp
// fails is named to the run before the failure goes on to the caller.
void StampAndTell(RunTracker& run, const std::string& path, StampPlan& plan, HANDLE folder = nullptr,
                  const FindData* found = nullptr);

}  // namespace chronak
