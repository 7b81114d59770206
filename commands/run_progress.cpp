#include "commands/run_progress.h"

namespace chronak {

RunProgress::RunProgress(IProgressWindow& window, IRunClock& clock, ProgressKind kind)
    : m_window(window), m_clock(clock), m_kind(kind), m_start(clock.Now()), m_nextUpdate(m_start + kShowAfter)
{
}

RunProgress::~RunProgress()
{
    if (m_open) {
        m_window.Close();
    }
}

void RunProgress::QuestionAnswered()
{
    if (!m_open) {
        m_start = m_clock.Now();
        m_nextUpdate = m_start + kShowAfter;
    }
}

bool RunProgress::StopRequested(std::uint64_t filesStamped)
{
    const auto now = m_clock.Now();
    if (now < m_nextUpdate) {
        return false;
    }
    m_nextUpdate = now + kUpdateEvery;
    if (!m_open) {
        m_window.Open(m_kind);
        m_open = true;
    }
    m_window.Update(filesStamped, m_folder);
    return m_window.CancelRequested();
}

}  // namespace chronak
