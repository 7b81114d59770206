#include "cli/progress_line.h"

#include "cli/program.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak::cli {

void WriteLines(std::ostream& stream, std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        stream << kProgramName << ": " << text.substr(0, end) << '\n';
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

ProgressLine::ProgressLine(std::ostream& err, bool terminal, IRunClock& clock, unsigned countText)
    : m_err(err), m_terminal(terminal), m_clock(clock), m_countText(countText), m_start(clock.Now())
{
}

void ProgressLine::Count()
{
    ++m_files;
    if (!m_terminal) {
        return;
    }
    const Clock::time_point now = m_clock.Now();
    if (now - m_start < kProgressDelay || (m_shown && now - m_lastDraw < kProgressInterval)) {
        return;
    }
    m_lastDraw = now;
    Draw(ResText(m_countText, {FilesText(m_files)}));
}

void ProgressLine::Draw(const std::string& text)
{
    if (m_terminal) {
        m_shown = true;
        m_err << '\r' << kProgramName << ": " << text << " ...\x1b[K" << std::flush;
    }
}

void ProgressLine::Erase()
{
    if (m_shown) {
        m_err << "\r\x1b[K" << std::flush;
        m_shown = false;
    }
}

}  // namespace chronak::cli
