// The question before an extended run, made from the mode's row of the table.
#pragma once

#include <cstdint>
#include <string>

#include "stamp/modes.h"

namespace chronak {

// What will happen to whose times ("Die Zeiten von 412 Dateien werden um +1 Std. 00 Min.
// verschoben."), for chosen files or a folder's files, the folder's path as the system writes it
// on a line of its own; a last line names the times when not all three are set.
std::string AdvancedQuestionText(const ModeRequest& request, std::uint64_t files);
std::string AdvancedQuestionText(const ModeRequest& request, const std::string& folder);

}  // namespace chronak
