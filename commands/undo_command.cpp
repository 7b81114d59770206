#include "commands/undo_command.h"

#include "commands/run_progress.h"
#include "ui/message_box.h"

namespace chronak {

namespace {

// The icon of the box that tells an outcome: a refusal for a journal or a folder that cannot be
// trusted is a stop, one that may pass a warning.
UINT OutcomeBoxType(const UndoOutcome& outcome)
{
    if (outcome.result != UndoResult::NotPossible) {
        return MB_OK | MB_ICONINFORMATION;
    }
    switch (outcome.refusal.value_or(UndoRefusal::NotRecorded)) {
    case UndoRefusal::UntrustedFolder:
    case UndoRefusal::Unreadable: return MB_OK | MB_ICONSTOP;
    case UndoRefusal::AnotherUndo:
    case UndoRefusal::NotRecorded:
    case UndoRefusal::StillGoing: break;
    }
    return MB_OK | MB_ICONEXCLAMATION;
}

}  // namespace

UndoResult UndoLastRun(UndoConfirmation confirmation, const CommandContext& context)
{
    UndoOutcome outcome;
    {
        RunProgress progress(ProgressWindow(), context.clock, ProgressKind::Restoring);
        outcome = TakeBack(context.fileSystem, progress, [confirmation](const RunHistory::Journal& journal) {
            return confirmation == UndoConfirmation::Given ||
                   AppMessageBox(UndoQuestion(journal), MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
    }
    if (outcome.result != UndoResult::Declined) {
        AppMessageBox(UndoOutcomeText(outcome, confirmation == UndoConfirmation::Given), OutcomeBoxType(outcome));
    }
    return outcome.result;
}

}  // namespace chronak
