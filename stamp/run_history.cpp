#include "stamp/run_history.h"

#include <utility>

#include "stamp/run_journal.h"

namespace chronak {

std::string RunHistory::Folder()
{
    return StateStorage().Folder();
}

std::string RunHistory::UntrustedFolder()
{
    return StateStorage().UntrustedFolder();
}

std::unique_ptr<IStateLock> RunHistory::LockForUndo(StateFileState& state)
{
    const std::string folder = Folder();
    if (folder.empty()) {
        state = StateFileState::Missing;
        return nullptr;
    }
    return StateStorage().Lock(folder + "/undo.lock", state);
}

void RunHistory::RunEnded(const RunJournal& journal)
{
    // A run that changed nothing leaves the one before it as the last.
    if (!journal.Complete()) {
        m_lastRunUnrecorded = true;
    } else if (journal.Entries() > 0) {
        m_lastRunUnrecorded = false;
    }
}

bool RunHistory::TakeUnrecordedRun()
{
    return std::exchange(m_lastRunUnrecorded, false);
}

std::optional<RunHistory::Journal> RunHistory::LastRun()
{
    const std::string folder = Folder();
    if (folder.empty()) {
        return std::nullopt;
    }
    const auto files = JournalFiles(folder);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->ends_with(kJournalSetAside) || it->ends_with(kJournalUnreadable)) {
            continue;
        }
        Journal journal;
        journal.file = *it;
        // A run that missed a change cannot be taken back: its lines are not worth reading.
        if (it->ends_with(kJournalIncomplete)) {
            journal.state = Journal::State::Incomplete;
            return journal;
        }
        StateFileState opened = StateFileState::Failed;
        const std::shared_ptr<JournalReader> reader = JournalReader::Open(*it, opened);
        if (!reader) {
            if (opened == StateFileState::Missing) {
                continue;  // pruned or taken by another process meanwhile
            }
            journal.state = opened == StateFileState::InUse ? Journal::State::Running : Journal::State::Unreadable;
            return journal;
        }
        const auto header = reader->Header();
        if (!header) {
            if (reader->HeaderTorn()) {
                continue;  // killed before its header was written: it changed nothing
            }
            journal.state = Journal::State::Unreadable;
            return journal;
        }
        journal.header = *header;
        // A line whose previous times are the ones the run wrote is a second visit of a file (or
        // one that had them already): the run did not change it.
        const bool read = reader->ForEachLine([&journal](const FileRecord& record, std::uint64_t) {
            ++journal.lines;
            // A run that set the creation time changed the file unless it had that time already
            // (on Linux it stands inside the attribute: counted as changed).
            const bool creationSet = record.chosen.creation && record.writtenCreation &&
                                     record.previous.creation != record.writtenCreation;
            if (record.previous.lastAccess != record.written.lastAccess ||
                record.previous.lastWrite != record.written.lastWrite || creationSet) {
                ++journal.files;
            }
            return true;
        });
        if (!read) {
            journal.state = Journal::State::Unreadable;
        } else {
            journal.reader = reader;
        }
        return journal;
    }
    return std::nullopt;
}

void RunHistory::SetAside(const Journal& journal)
{
    StateStorage().Rename(journal.file, WithState(journal.file, kJournalSetAside));
}

void RunHistory::SetAsideAsUnreadable(const Journal& journal)
{
    StateStorage().Rename(journal.file, WithState(journal.file, kJournalUnreadable));
}

void RunHistory::Done(const Journal& journal, JournalReader& reader, std::uint64_t upTo,
                      const std::vector<std::uint64_t>& toRetry)
{
    if (upTo > 0 || !toRetry.empty()) {
        const std::string remainder = RemainderPath(journal.file);
        auto file = StateStorage().Create(remainder);
        const bool written = file && reader.CopyTo(*file, upTo, toRetry);
        file.reset();
        if (!written) {
            StateStorage().Remove(remainder);
            return;  // the whole journal stays: what was restored is found as it was before
        }
    }
    SetAside(journal);
}

void RunHistory::Prune(const std::string& folder)
{
    const auto files = JournalFiles(folder);
    for (std::size_t i = 0; i + kKept < files.size(); ++i) {
        StateStorage().Remove(files[i]);
    }
}

RunHistory& DefaultRunHistory()
{
    static RunHistory history;
    return history;
}

}  // namespace chronak
