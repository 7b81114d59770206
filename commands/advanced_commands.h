// The extended dialog's two commands, free of any toolkit: a run that sets some of the three
// times of files or of a folder's files by the rule of a request, through the same choosers,
// questions, progress window and journal as the main dialog's commands.
#pragma once

#include "commands/command_context.h"
#include "stamp/mode_question.h"

namespace chronak {

// The file command: the rule (or its refusal in a box), the open-file dialog, the question, then
// one journaled run over the chosen files (in natural name order where the rule wants it). The
// file error leaves it.
void RunAdvancedFilesCommand(const ModeRequest& request, const CommandContext& context = {});
// The folder command: the rule, the folder browser, the question, then one journaled run of the
// folder walk with subfolderChoice set back to 0. The file error leaves it.
void RunAdvancedFolderCommand(const ModeRequest& request, int& subfolderChoice,
                              const CommandContext& context = {});

}  // namespace chronak
