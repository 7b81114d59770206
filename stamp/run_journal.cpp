#include "stamp/run_journal.h"

#include <chrono>
#include <utility>

#include "stamp/journal_names.h"
#include "stamp/run_history.h"

namespace chronak {

namespace {

class NoJournal final : public IChangeJournal {
public:
    void AboutToChange(HANDLE, const std::string&, const EntryMemo&, const WrittenTimes&,
                       const std::optional<PreciseTime>&, const FileRecord*) override
    {
    }
    void Changed() override {}
    bool IsOwnState(HANDLE, const std::string&, const EntryMemo&) override { return false; }
};

}  // namespace

IChangeJournal& NoChangeJournal()
{
    static NoJournal none;
    return none;
}

RunJournal::RunJournal(IFileSystem& fs, std::string folder, CTimeValue moment)
    : RunJournal(fs, std::move(folder), MomentHeader(moment))
{
}

RunJournal::RunJournal(IFileSystem& fs, std::string folder, const JournalHeader& header)
    : m_fileSystem(fs), m_folder(std::move(folder)), m_header(header), m_lines(header.Extended())
{
    FileIdentity identity;
    if (!m_folder.empty() && StateStorage().FolderIdentity(m_folder, identity)) {
        m_stateFolder = identity;
    }
}

bool RunJournal::IsOwnState(HANDLE folder, const std::string& path, const EntryMemo& memo)
{
    FileRecord entry;
    return m_stateFolder && m_fileSystem.ReadSavedTimes(folder, path, memo, entry) &&
           entry.identity.SameFileAs(*m_stateFolder);
}

RunJournal::~RunJournal()
{
    Finish();
}

// Made at the first file, so a run that reaches none leaves no journal.
struct RunJournal::Shared {
    std::string path;
    std::unique_ptr<IAppendOnlyFile> file;
};

// Closes the file but keeps its path, which Finish needs to rename the journal.
void RunJournal::Fail()
{
    m_broken = true;
    if (m_shared) {
        m_shared->file.reset();
    }
}

void RunJournal::SettleRefusal()
{
    if (!std::exchange(m_lineInHand, false) || !m_shared || !m_shared->file) {
        return;
    }
    FileRecord now;
    if (m_fileSystem.ReadSavedTimes(nullptr, m_record.path, EntryMemo{}, now) &&
        now.identity.SameFileAs(m_record.identity) && now.previous == m_record.previous &&
        m_shared->file->Append(JournalUnchangedLine(m_record.identity))) {
        ++m_unchanged;
    }
    // Without the mark the undo finds the file as it was and leaves it so; no change is missed.
}

void RunJournal::Changed()
{
    m_lineInHand = false;
}

void RunJournal::AboutToChange(HANDLE folder, const std::string& path, const EntryMemo& memo,
                               const WrittenTimes& written, const std::optional<PreciseTime>& creation,
                               const FileRecord* read)
{
    if (m_broken || m_finished) {
        return;
    }
    SettleRefusal();
    if (!m_shared) {
        m_shared = std::make_shared<Shared>();
        if (m_folder.empty()) {
            Fail();
            return;
        }
        const auto now = std::chrono::system_clock::now();
        for (int attempt = 0; attempt < 3 && !m_shared->file; ++attempt) {
            m_shared->path = NewJournalPath(m_folder, now, attempt);
            m_shared->file = StateStorage().Create(m_shared->path);
        }
        const auto started = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
        m_header.started = started;
        if (!m_shared->file || !m_shared->file->Append(JournalHeaderLine(m_header))) {
            Fail();
            return;
        }
        RunHistory::Prune(m_folder);
    }
    // The line and the times are kept between files: their storage is reused, not made anew. The
    // stamp's own read, where it made one, is the one its times were found from.
    if (read != nullptr) {
        m_record = *read;
    } else if (!m_fileSystem.ReadSavedTimes(folder, path, memo, m_record)) {
        Fail();
        return;
    }
    m_record.written = written;
    const TimeChoice& chosen = m_header.chosen;
    m_record.chosen = chosen;
    // A time the run leaves is written as the file has it, to the nanosecond.
    if (!chosen.lastAccess) {
        m_record.written.lastAccess = m_record.previous.lastAccess;
    }
    if (!chosen.lastWrite) {
        m_record.written.lastWrite = m_record.previous.lastWrite;
    }
    m_record.writtenCreation.reset();
    if (chosen.creation && m_header.Extended()) {
        m_record.writtenCreation = creation.value_or(written.lastWrite);
    }
    if (!m_shared->file->Append(m_lines.Line(m_record))) {
        Fail();
        return;
    }
    ++m_entries;
    m_lineInHand = true;
}

void RunJournal::Finish()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    SettleRefusal();
    if (m_shared) {
        m_shared->file.reset();
    }
    if (m_broken && m_shared && !m_shared->path.empty()) {
        SetJournalAsideAsIncomplete(m_shared->path);
        return;
    }
    // The run ended at its first file, refused: a journal of a run that changed nothing would be
    // offered by the undo in place of the run before.
    if (m_shared && m_entries > 0 && m_unchanged == m_entries) {
        StateStorage().Remove(m_shared->path);
        m_entries = 0;
    }
}

RecordedRun::RecordedRun(IFileSystem& fs, CTimeValue moment) : m_journal(fs, History().Folder(), moment) {}

RecordedRun::RecordedRun(IFileSystem& fs, const JournalHeader& header) : m_journal(fs, History().Folder(), header) {}

RecordedRun::~RecordedRun()
{
    End();
}

bool RecordedRun::End()
{
    if (!std::exchange(m_ended, true)) {
        // Must precede RunEnded, since Finish can still set the entry count back to zero.
        m_journal.Finish();
        History().RunEnded(m_journal);
    }
    return m_journal.Complete();
}

}  // namespace chronak