// The undo command of the dialogs: the question, the engine's undo under the progress window, the
// report.
#pragma once

#include "commands/command_context.h"
#include "stamp/undo.h"

namespace chronak {

// How the command learns that the run is to be taken back: by asking (Ja by default), or given in
// advance (a command line that asked for it); given, the run it takes back is named in the report
// instead.
enum class UndoConfirmation { Ask, Given };

// TakeBack with its question in a box and its outcome in one box, once the progress window of a
// long undo, whose "Abbrechen" ends it after the file in hand, is gone.
UndoResult UndoLastRun(UndoConfirmation confirmation = UndoConfirmation::Ask, const CommandContext& context = {});

}  // namespace chronak
