#include "stamp/undo.h"

#include <algorithm>
#include <cstdio>

#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"
#include "res/string_table.h"
#include "stamp/file_status.h"
#include "stamp/moment_text.h"

namespace chronak {

namespace {

// When a run ran, or its moment, as a question names it.
std::string LocalText(std::int64_t seconds)
{
    return DayAndTimeText(CTimeValue(static_cast<std::int32_t>(seconds)));
}

// Sorts the failure by the last error, so it must run straight after the failed restore, before
// another call changes that code. The line goes to toRetry whatever the cause, even when the file
// is gone.
void CountFailure(UndoTally& tally, std::uint64_t line)
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: ++tally.gone; break;
    case ERROR_ACCESS_DENIED: ++tally.refused; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: ++tally.busy; break;
    default: ++tally.unreachable; break;
    }
    tally.toRetry.push_back(line);
}

}  // namespace

std::string UnreadableJournalText(const std::string& file)
{
    return ResText(IDS_JOURNAL_UNREADABLE, {ShownPath(file)});
}

std::string RunNotRecordedNowText()
{
    const std::string untrusted = History().UntrustedFolder();
    return untrusted.empty() ? ResText(IDS_RUN_NOT_RECORDED_NOW)
                             : ResText(IDS_RUN_NOT_RECORDED_UNTRUSTED, {ShownPath(untrusted)});
}

UndoTally RestoreRun(IFileSystem& system, JournalReader& reader, std::uint64_t lines, IRunObserver& observer)
{
    const RunFileSystem runSystem(system);
    IFileSystem& fs = *runSystem;
    UndoTally tally;
    std::uint64_t reached = 0;
    std::uint64_t lineInHand = 0;
    std::string folder;
    // The lines of one folder stand together: the folder is reached once for all of them.
    EntryMemo reachedFolder;
    bool stopped = false;
    const auto stop = [&] { return stopped = stopped || observer.StopRequested(tally.restored); };
    const bool whole = reader.ForEachLineBackwards([&](const FileRecord& record, std::uint64_t line) {
        lineInHand = line;
        ++reached;
        const std::size_t restoredBefore = tally.restored;
        switch (fs.RestoreSavedTimes(record, reachedFolder)) {
        case RestoreOutcome::Restored: ++tally.restored; break;
        // A file the run reached twice, or whose stamp failed after its line was written:
        // nothing was taken back, so nothing is counted.
        case RestoreOutcome::AsBefore: break;
        case RestoreOutcome::ChangedSince: ++tally.changedSince; break;
        case RestoreOutcome::OtherFile: ++tally.otherFile; break;
        // The file may be behind it still, and back once the folder is renamed back.
        case RestoreOutcome::LinkOnTheWay:
            ++tally.otherFile;
            tally.toRetry.push_back(line);
            break;
        case RestoreOutcome::Failed: CountFailure(tally, line); break;
        }
        if (std::string inHand = FolderOf(record.path); inHand != folder) {
            folder = std::move(inHand);
            observer.FolderEntered(folder);
            if (stop()) {
                return false;
            }
        }
        // Files given back count; the observer is asked whether to stop either way.
        if (tally.restored > restoredBefore) {
            stopped = !observer.FileStamped(record.path);
        } else {
            observer.FilePassedOver(record.path);
        }
        return !stop();
    });
    if (stopped) {
        tally.cutShort = true;
        tally.notReachedBefore = lineInHand;
    } else if (!whole) {
        tally.cutShort = true;
        tally.notReachedBefore = reached == 0 ? UINT64_MAX : lineInHand;
    }
    if (tally.cutShort) {
        tally.notReached = lines - std::min(lines, reached);
    }
    std::reverse(tally.toRetry.begin(), tally.toRetry.end());
    return tally;
}

std::string RunDescription(const RunHistory::Journal& journal)
{
    const JournalHeader& header = journal.header;
    const std::string started = LocalText(header.started);
    const std::string files = FilesText(journal.files);
    const std::vector<std::string> values = RunValues(header.kind, header.moment, header.seconds);
    std::vector<std::string_view> fields{started};
    fields.insert(fields.end(), values.begin(), values.end());
    fields.push_back(files);
    std::string text = ResText(ModeOf(header.kind).runTextId, fields);
    if (!header.chosen.All()) {
        std::string times;
        for (const std::string& name : ChosenTimeNames(header.chosen)) {
            times += (times.empty() ? "" : ", ") + name;
        }
        text += "\n" + ResText(IDS_WHICH_TIMES, {times});
    }
    return text;
}

std::string UndoQuestion(const RunHistory::Journal& journal)
{
    return ResText(IDS_UNDO_QUESTION, {RunDescription(journal)});
}

std::string UndoReport(const UndoTally& tally)
{
    std::string text = ResText(ByCount(tally.restored, IDS_RESTORED_ONE, IDS_RESTORED_MANY), {FilesText(tally.restored)});
    if (tally.cutShort) {
        // The finished count sentence becomes the insert of the cut-short text, so this has to
        // happen before further paragraphs are added.
        text = ResText(IDS_CUT_SHORT, {text});
    }
    if (tally.LeftAlone() > 0) {
        text += "\n\n" + ResText(IDS_LEFT_ALONE, {FilesText(tally.LeftAlone())});
        // The order here is the order on screen, and a reason with a count of 0 gets no line.
        const std::pair<std::size_t, unsigned> reasons[] = {
            {tally.changedSince, IDS_LEFT_CHANGED_SINCE}, {tally.otherFile, IDS_LEFT_OTHER_FILE},
            {tally.gone, IDS_LEFT_GONE},                  {tally.refused, IDS_LEFT_REFUSED},
            {tally.busy, IDS_LEFT_BUSY},                  {tally.unreachable, IDS_LEFT_UNREACHABLE},
        };
        for (const auto& [count, reason] : reasons) {
            if (count > 0) {
                text += "\n" + GermanNumber(count) + " " + ResText(reason);
            }
        }
    }
    // Counts the lines that another undo could still try: 2 failed and 5 not reached make 7. Files
    // changed since, or replaced by another file, are not among them, although they do appear
    // under the files left alone.
    const std::uint64_t left = tally.toRetry.size() + tally.notReached;
    if (left > 0) {
        text += "\n\n" + ResText(ByCount(left, IDS_TO_RETRY_ONE, IDS_TO_RETRY_MANY), {FilesText(left)});
    }
    return text;
}

UndoOutcome TakeBack(IFileSystem& fs, IRunObserver& observer,
                     const std::function<bool(const RunHistory::Journal&)>& confirm)
{
    UndoOutcome outcome;
    outcome.result = UndoResult::NotPossible;
    RunHistory& history = History();
    if (const std::string untrusted = history.UntrustedFolder(); !untrusted.empty()) {
        history.TakeUnrecordedRun();  // that run was told why at its end
        outcome.refusal = UndoRefusal::UntrustedFolder;
        outcome.place = untrusted;
        return outcome;
    }
    // Held until the outcome is told: the question and the restoring are one undo's.
    StateFileState locked = StateFileState::Failed;
    outcome.lock = history.LockForUndo(locked);
    if (locked == StateFileState::InUse) {
        outcome.refusal = UndoRefusal::AnotherUndo;
        return outcome;
    }
    if (history.TakeUnrecordedRun()) {
        // Told once: a journal that run left behind as incomplete is not told of again.
        if (const auto last = history.LastRun(); last && last->state == RunHistory::Journal::State::Incomplete) {
            history.SetAside(*last);
        }
        outcome.refusal = UndoRefusal::NotRecorded;
        return outcome;
    }
    const auto last = history.LastRun();
    if (!last) {
        outcome.result = UndoResult::NothingToUndo;
        return outcome;
    }
    switch (last->state) {
    case RunHistory::Journal::State::Readable: break;
    case RunHistory::Journal::State::Incomplete:
        history.SetAside(*last);
        outcome.refusal = UndoRefusal::NotRecorded;
        return outcome;
    case RunHistory::Journal::State::Running:
        outcome.refusal = UndoRefusal::StillGoing;
        return outcome;
    case RunHistory::Journal::State::Unreadable:
        history.SetAsideAsUnreadable(*last);
        outcome.refusal = UndoRefusal::Unreadable;
        outcome.place = last->file;
        return outcome;
    }
    outcome.run = RunDescription(*last);
    if (!confirm(*last)) {
        outcome.result = UndoResult::Declined;
        return outcome;
    }
    observer.QuestionAnswered();
    // The journal the confirmation was given for, still open: no other file taken for it meanwhile.
    JournalReader& reader = *last->reader;
    outcome.tally = RestoreRun(fs, reader, last->lines, observer);
    history.Done(*last, reader, outcome.tally.cutShort ? outcome.tally.notReachedBefore : 0, outcome.tally.toRetry);
    outcome.result = UndoResult::TakenBack;
    return outcome;
}

std::string UndoOutcomeText(const UndoOutcome& outcome, bool namingTheRun)
{
    switch (outcome.result) {
    case UndoResult::TakenBack: return (namingTheRun ? outcome.run + "\n\n" : "") + UndoReport(outcome.tally);
    case UndoResult::Declined: return {};
    case UndoResult::NothingToUndo: return ResText(IDS_NOTHING_TO_UNDO);
    case UndoResult::NotPossible: break;
    }
    switch (outcome.refusal.value_or(UndoRefusal::NotRecorded)) {
    case UndoRefusal::UntrustedFolder: return ResText(IDS_UNDO_UNTRUSTED, {ShownPath(outcome.place)});
    case UndoRefusal::AnotherUndo: return ResText(IDS_UNDO_ALREADY_GOING);
    case UndoRefusal::NotRecorded: return ResText(IDS_RUN_NOT_RECORDED);
    case UndoRefusal::StillGoing: return ResText(IDS_RUN_STILL_GOING);
    case UndoRefusal::Unreadable: return UnreadableJournalText(outcome.place);
    }
    return {};
}

}  // namespace chronak
