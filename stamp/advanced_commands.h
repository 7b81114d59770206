// The extended dialog's two commands, free of any toolkit: a run that sets some of the three
// times of files or of a folder's files by a rule (a moment, a shift, a step, a reference file's
// times), through the same choosers, questions, progress window and journal as the main
// dialog's commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "stamp/target_rule.h"
#include "stamp/time_value.h"

namespace chronak {

// The question before a run: what will happen to whose times ("Die Zeiten von 412 Dateien werden
// um +1 Std. 00 Min. verschoben."), for chosen files or a folder's files, the folder's path as the
// system writes it on a line of its own; a last line names the times when not all three are set.
std::string AdvancedQuestionText(const ModeRequest& request, std::uint64_t files);
std::string AdvancedQuestionText(const ModeRequest& request, const std::string& folder);

// The file command: the rule, the open-file dialog, the question, then one journaled run over the
// chosen files (in natural name order where the rule wants it). The file error leaves it.
void RunAdvancedFilesCommand(const ModeRequest& request);
// The folder command: the rule, the folder browser, the question, then one journaled run of the
// folder walk with subfolderChoice set back to 0. The file error leaves it.
void RunAdvancedFolderCommand(const ModeRequest& request, int& subfolderChoice);

}  // namespace chronak
