// Whether the undo puts a record's times back, and which: the same rule on every system, over
// the primitives each back-end gives for reaching, reading and writing the recorded entry.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/api/file_system.h"
#include "platform/api/recorded_entry.h"
#include "platform/api/time_grain.h"

namespace chronak {

namespace {

struct Verdict {
    RestoreOutcome outcome = RestoreOutcome::Failed;
    TimeChoice putBack{false, false, false};  // what is written where the file is the run's
    // Changed since, unless the file holds what its medium made of the run's times.
    bool mayBeTheMediums = false;
};

// Told first, before anything of the entry but its name is read.
std::optional<RestoreOutcome> NotTheRecordedFile(const FileRecord& record, const RecordedState& now)
{
    if (now.throughALink) {
        return RestoreOutcome::LinkOnTheWay;
    }
    // Where the medium numbers its files anew at each mount, the identity tells nothing: a path
    // without a link and the run's times must do.
    if (now.grain.keepsIdentity && !record.identity.SameFileAs(now.identity)) {
        // The file may be behind it still, and back once the link is gone.
        return now.kind == RecordedState::Kind::Link ? RestoreOutcome::LinkOnTheWay : RestoreOutcome::OtherFile;
    }
    return std::nullopt;
}

// FAT and exFAT hold no moment before 1980; a day more leaves room for the medium's zone.
constexpr std::int64_t kFirstDayEveryMediumHolds = 315532800 + 86400;

// Whether a file that no longer holds the run's times may hold what the medium made of them: a
// run killed between its write and its read-back leaves that, where the medium cannot hold the
// moment (FAT before 1980, a format that holds fewer times than its kind).
bool MayHoldWhatTheMediumMade(const FileRecord& record, const RecordedState& now)
{
    const auto mayBeLost = [&now](const PreciseTime& time) {
        return (now.grain.mayChangeWhatIsWritten && time.seconds < kFirstDayEveryMediumHolds) ||
               !now.grain.heldInEveryFormat.Holds(time.seconds);
    };
    return now.kind == RecordedState::Kind::File &&
           ((record.chosen.lastWrite && mayBeLost(record.written.lastWrite)) ||
            (record.chosen.lastAccess && mayBeLost(record.written.lastAccess)));
}

// Only the times the run chose are the undo's; another program may have set the others.
Verdict Judge(const IRecordedEntry& entry, const FileRecord& record, const RecordedState& now)
{
    const TimeChoice& chosen = record.chosen;
    const SavedTimes& previous = record.previous;
    const bool timesBack = (!chosen.lastAccess || now.times.lastAccess == previous.lastAccess) &&
                           (!chosen.lastWrite || now.times.lastWrite == previous.lastWrite);
    const CreationState creation =
        chosen.creation ? entry.Creation(now, previous, record.writtenCreation.value_or(record.written.lastWrite))
                        : CreationState::AsBefore;
    Verdict verdict;
    if (timesBack) {
        // Killed between the creation time and the others (Linux writes its value first), or a
        // run that set the creation time alone: a creation time the run wrote is put back,
        // another program's is not the undo's.
        switch (creation) {
        case CreationState::AsBefore: verdict.outcome = RestoreOutcome::AsBefore; break;
        case CreationState::Written:
            verdict.outcome = RestoreOutcome::Restored;
            verdict.putBack.creation = true;
            break;
        case CreationState::Other: verdict.outcome = RestoreOutcome::ChangedSince; break;
        }
        return verdict;
    }
    verdict.putBack = {creation != CreationState::AsBefore, chosen.lastWrite, chosen.lastAccess};
    if (StillWritten(now.times.lastAccess, now.times.lastWrite, record.written, now.grain, chosen)) {
        verdict.outcome = RestoreOutcome::Restored;
    } else {
        verdict.outcome = RestoreOutcome::ChangedSince;
        verdict.mayBeTheMediums = MayHoldWhatTheMediumMade(record, now);
    }
    return verdict;
}

// Whether the file holds what its medium made of the run's times: written once more, the medium
// makes the same of them again, and another program's times do not come back; those are put
// back as they were read, and stay.
bool HoldsWhatTheMediumMadeOfTheRun(IRecordedEntry& entry, const FileRecord& record, const RecordedState& now)
{
    const TimeChoice times{false, record.chosen.lastWrite, record.chosen.lastAccess};
    SavedTimes runs = now.times;
    runs.lastAccess = record.written.lastAccess;
    runs.lastWrite = record.written.lastWrite;
    RecordedState again;
    if (entry.Write(runs, times) && entry.Look(again) && again.times.lastAccess == now.times.lastAccess &&
        again.times.lastWrite == now.times.lastWrite) {
        return true;
    }
    entry.Write(now.times, times);
    return false;
}

}  // namespace

RestoreOutcome IFileSystem::RestoreSavedTimes(const FileRecord& record)
{
    EntryMemo folder;
    return RestoreSavedTimes(record, folder);
}

std::unique_ptr<IRecordedEntry> IFileSystem::ReachRecorded(const FileRecord& record, EntryMemo&, RecordReach& reach)
{
    return ReachRecorded(record, reach);
}

RestoreOutcome IFileSystem::RestoreSavedTimes(const FileRecord& record, EntryMemo& folder)
{
    RecordReach reach = RecordReach::Failed;
    const std::unique_ptr<IRecordedEntry> entry = ReachRecorded(record, folder, reach);
    if (!entry) {
        return reach == RecordReach::LinkOnTheWay ? RestoreOutcome::LinkOnTheWay : RestoreOutcome::Failed;
    }
    // Another file under the name is left unopened.
    RecordedState now;
    if (!entry->Look(now)) {
        return RestoreOutcome::Failed;
    }
    if (const auto other = NotTheRecordedFile(record, now)) {
        return *other;
    }
    if (reach = entry->Hold(); reach != RecordReach::Reached) {
        return reach == RecordReach::LinkOnTheWay ? RestoreOutcome::LinkOnTheWay : RestoreOutcome::Failed;
    }
    // Taken first where the stamp would take it: then one look after it serves the decision and
    // the write, as a writer that closed the file just before has left what counts. Where it is
    // refused, whether anything is to be put back still needs no write access: a file the stamp
    // refused (its line was written, then the run ended at it) has nothing to take back and is
    // done with, not refused again at every later undo.
    const bool taken = entry->TakeForWriting();
    const DWORD refusal = taken ? 0 : GetLastError();
    if (!entry->Look(now)) {
        return RestoreOutcome::Failed;
    }
    if (const auto other = NotTheRecordedFile(record, now)) {
        return *other;
    }
    Verdict verdict = Judge(*entry, record, now);
    if (verdict.outcome != RestoreOutcome::Restored && !verdict.mayBeTheMediums) {
        return verdict.outcome;
    }
    // What the stamp refuses, the undo refuses. A file that may hold another program's times is
    // left unwritten then, and counted as changed.
    if (!taken) {
        SetLastError(refusal);
        return verdict.outcome == RestoreOutcome::Restored ? RestoreOutcome::Failed : verdict.outcome;
    }
    if (verdict.mayBeTheMediums && HoldsWhatTheMediumMadeOfTheRun(*entry, record, now)) {
        verdict.outcome = RestoreOutcome::Restored;
    }
    if (verdict.outcome != RestoreOutcome::Restored) {
        return verdict.outcome;
    }
    return entry->Write(record.previous, verdict.putBack) ? RestoreOutcome::Restored : RestoreOutcome::Failed;
}

}  // namespace chronak
