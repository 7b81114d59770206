// chronak-stamp's progress on a terminal: one line on standard error, redrawn in place.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>

#include "res/resource.h"
#include "stamp/run.h"

namespace chronak::cli {

// A progress line on standard error: drawn only on a terminal and only once the run has lasted
// kProgressDelay; redrawn at most every kProgressInterval; erased before other output and at
// the end.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kProgressDelay = std::chrono::seconds(1);
    static constexpr auto kProgressInterval = std::chrono::milliseconds(100);

    // countText: the line's words for the count of files ("%1 gestempelt").
    ProgressLine(std::ostream& err, bool terminal, IRunClock& clock, unsigned countText = IDS_CLI_STAMPED_SO_FAR);

    // One more file counted.
    void Count();
    // Draws a line of the caller's (on a terminal only), in place of the one shown.
    void Draw(const std::string& text);
    // Removes the line if one is shown.
    void Erase();
    bool Shown() const { return m_shown; }
    unsigned long Files() const { return m_files; }

private:
    std::ostream& m_err;
    bool m_terminal;
    IRunClock& m_clock;
    unsigned m_countText;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw{};
    unsigned long m_files = 0;
    bool m_shown = false;
};

// Every line of a text, each with the program's name in front.
void WriteLines(std::ostream& stream, std::string_view text);

}  // namespace chronak::cli
