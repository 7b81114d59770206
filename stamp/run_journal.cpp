#include "stamp/run_journal.h"

#include <chrono>
#include <utility>

#include "stamp/run_history.h"

namespace chronak {

namespace {

class NoJournal final : public IChangeJournal {
public:
    void AboutToChange(HANDLE, const std::string&, const EntryMemo&, const WrittenTimes&) override {}
};

}  // namespace

IChangeJournal& NoChangeJournal()
{
    static NoJournal none;
    return none;
}

RunJournal::RunJournal(std::string folder, CTimeValue moment)
    : m_folder(std::move(folder)), m_moment(moment)
{
}

RunJournal::~RunJournal()
{
    Finish();
}

struct RunJournal::Shared {
    std::string path;
    std::unique_ptr<IAppendOnlyFile> file;
};

void RunJournal::Fail()
{
    m_broken = true;
    if (m_shared) {
        m_shared->file.reset();
    }
}

void RunJournal::AboutToChange(HANDLE folder, const std::string& path, const EntryMemo& memo,
                               const WrittenTimes& written)
{
    if (m_broken || m_finished) {
        return;
    }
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
        if (!m_shared->file || !m_shared->file->Append(JournalHeaderLine({started, m_moment}))) {
            Fail();
            return;
        }
        RunHistory::Prune(m_folder);
    }
    // The line and the times are kept between files: their storage is reused, not made anew.
    if (!FileSystem().ReadSavedTimes(folder, path, memo, m_record)) {
        Fail();
        return;
    }
    m_record.written = written;
    m_line.clear();
    AppendJournalEntryLine(m_line, m_record);
    if (!m_shared->file->Append(m_line)) {
        Fail();
        return;
    }
    ++m_entries;
}

void RunJournal::Finish()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_shared) {
        m_shared->file.reset();
    }
    if (m_broken && m_shared && !m_shared->path.empty()) {
        SetJournalAsideAsIncomplete(m_shared->path);
    }
}

RecordedRun::RecordedRun(CTimeValue moment) : m_journal(History().Folder(), moment), m_scope(m_journal) {}

RecordedRun::~RecordedRun()
{
    m_journal.Finish();
    History().RunEnded(m_journal);
}

}  // namespace chronak