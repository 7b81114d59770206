#include "stamp/undo.h"

#include <algorithm>
#include <cstdio>

#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"
#include "res/string_table.h"
#include "stamp/file_status.h"
#include "stamp/moment_text.h"
#include "ui/message_box.h"
#include "ui/progress.h"

namespace chronak {

namespace {

// When a run ran, or its moment, as a question names it.
std::string LocalText(std::int64_t seconds)
{
    return DayAndTimeText(CTimeValue(static_cast<std::int32_t>(seconds)));
}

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

UndoTally RestoreRun(JournalReader& reader, std::uint64_t lines)
{
    IFileSystem& fs = FileSystem();
    UndoTally tally;
    std::uint64_t reached = 0;
    std::uint64_t lineInHand = 0;
    std::string folder;
    try {
        RunProgress progress(ProgressWindow(), RunClock(), ProgressKind::Restoring);
        const bool whole = reader.ForEachLineBackwards([&](const FileRecord& record, std::uint64_t line) {
            lineInHand = line;
            ++reached;
            switch (fs.RestoreSavedTimes(record)) {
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
                progress.FolderEntered(folder);
            }
            // Files given back count; the window is redrawn and asked for "Abbrechen" either way.
            if (tally.restored > progress.FilesStamped()) {
                progress.FileStamped(record.path);
            } else {
                progress.FilePassedOver();
            }
            return true;
        });
        if (!whole) {
            tally.cutShort = true;
            tally.notReachedBefore = reached == 0 ? UINT64_MAX : lineInHand;
        }
    } catch (const RunCancelled&) {
        tally.cutShort = true;
        tally.notReachedBefore = lineInHand;
    }
    if (tally.cutShort) {
        tally.notReached = lines - std::min(lines, reached);
    }
    std::reverse(tally.toRetry.begin(), tally.toRetry.end());
    return tally;
}

// Which run: when it ran, what it set, how many files; and which times, where not all three.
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
        text = ResText(IDS_CUT_SHORT, {text});
    }
    if (tally.LeftAlone() > 0) {
        text += "\n\n" + ResText(IDS_LEFT_ALONE, {FilesText(tally.LeftAlone())});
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
    const std::uint64_t left = tally.toRetry.size() + tally.notReached;
    if (left > 0) {
        text += "\n\n" + ResText(ByCount(left, IDS_TO_RETRY_ONE, IDS_TO_RETRY_MANY), {FilesText(left)});
    }
    return text;
}

UndoResult UndoLastRun(UndoConfirmation confirmation)
{
    RunHistory& history = History();
    if (const std::string untrusted = history.UntrustedFolder(); !untrusted.empty()) {
        history.TakeUnrecordedRun();  // that run was told why at its end
        AppMessageBox(ResText(IDS_UNDO_UNTRUSTED, {ShownPath(untrusted)}), MB_OK | MB_ICONSTOP);
        return UndoResult::NotPossible;
    }
    // Held until the report is closed: the question and the restoring are one undo's.
    StateFileState locked = StateFileState::Failed;
    const auto lock = history.LockForUndo(locked);
    if (locked == StateFileState::InUse) {
        AppMessageBox(ResText(IDS_UNDO_ALREADY_GOING), MB_OK | MB_ICONEXCLAMATION);
        return UndoResult::NotPossible;
    }
    if (history.TakeUnrecordedRun()) {
        // Told once: a journal that run left behind as incomplete is not told of again.
        if (const auto last = history.LastRun(); last && last->state == RunHistory::Journal::State::Incomplete) {
            history.SetAside(*last);
        }
        AppMessageBox(ResText(IDS_RUN_NOT_RECORDED), MB_OK | MB_ICONEXCLAMATION);
        return UndoResult::NotPossible;
    }
    const auto last = history.LastRun();
    if (!last) {
        AppMessageBox(ResText(IDS_NOTHING_TO_UNDO), MB_OK | MB_ICONINFORMATION);
        return UndoResult::NothingToUndo;
    }
    switch (last->state) {
    case RunHistory::Journal::State::Readable: break;
    case RunHistory::Journal::State::Incomplete:
        history.SetAside(*last);
        AppMessageBox(ResText(IDS_RUN_NOT_RECORDED), MB_OK | MB_ICONEXCLAMATION);
        return UndoResult::NotPossible;
    case RunHistory::Journal::State::Running:
        AppMessageBox(ResText(IDS_RUN_STILL_GOING), MB_OK | MB_ICONEXCLAMATION);
        return UndoResult::NotPossible;
    case RunHistory::Journal::State::Unreadable:
        history.SetAsideAsUnreadable(*last);
        AppMessageBox(UnreadableJournalText(last->file), MB_OK | MB_ICONSTOP);
        return UndoResult::NotPossible;
    }
    if (confirmation == UndoConfirmation::Ask &&
        AppMessageBox(UndoQuestion(*last), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return UndoResult::Declined;
    }
    const std::string named = confirmation == UndoConfirmation::Given ? RunDescription(*last) + "\n\n" : "";
    // The journal the question was asked of, still open: no other file taken for it meanwhile.
    JournalReader& reader = *last->reader;
    const UndoTally tally = RestoreRun(reader, last->lines);
    history.Done(*last, reader, tally.cutShort ? tally.notReachedBefore : 0, tally.toRetry);
    AppMessageBox(named + UndoReport(tally), MB_OK | MB_ICONINFORMATION);
    return UndoResult::TakenBack;
}

}  // namespace chronak
