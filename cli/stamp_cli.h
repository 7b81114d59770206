// chronak-stamp: the stamping of the dialog's two commands from a shell. The arguments name the
// moment and the paths; the run uses the same moment rule, file stamping and folder walk as the
// dialog and asks nothing. Everything here works on explicit streams, so tests drive it directly.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stamp/time_value.h"

namespace chronak::cli {

inline constexpr char kProgramName[] = "chronak-stamp";

// Exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;  // a file could not be stamped: the run ended there
inline constexpr int kExitUsage = 2;      // bad arguments or a moment that cannot be stored

struct Options {
    bool recursive = false;  // -r: subfolders included (the dialog's "Ja")
    bool yes = false;        // -y: accepted for scripts; nothing is ever asked
    bool verbose = false;    // -v: one line per stamped file on standard output
    bool nullSeparated = false;  // -0: the paths of -v each ended by a NUL instead of a newline
    bool help = false;
    bool version = false;
    bool undo = false;       // --undo: take back the last run of either program
    std::optional<std::string> moment;  // the text after -m
    std::vector<std::string> paths;
};

// The arguments without the program name. error is empty when they could be read; else it names
// the problem in German.
struct ParsedArguments {
    Options options;
    std::string error;
};
ParsedArguments ParseArguments(std::span<const std::string> arguments);

// The moment of -m: "YYYY-MM-DD HH:MM:SS" (or with a T between day and time) as local time,
// composed exactly as the dialog composes its two pickers, or "@SECONDS". None when the text has
// neither form or names no calendar day and time; a moment outside the storable range comes back
// as a value that CheckMoment refuses.
std::optional<CTimeValue> ParseMoment(std::string_view text);

// A path as one line of text: a backslash and every control byte are written as C escapes
// ("\\", "\n", "\t", "\x1b"), so that a name with a newline cannot pass for two; every other
// byte stays as it is.
std::string EscapedPath(std::string_view path);

// The short usage text (German) and the --help text (German).
std::string UsageText();
std::string HelpText();
std::string VersionText();

// A progress line on standard error: drawn only on a terminal and only once the run has lasted
// kProgressDelay; redrawn at most every kProgressInterval; erased before other output and at
// the end.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kProgressDelay = std::chrono::seconds(1);
    static constexpr auto kProgressInterval = std::chrono::milliseconds(100);

    ProgressLine(std::ostream& err, bool terminal, std::function<Clock::time_point()> now = Clock::now);

    // One more file stamped.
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
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw{};
    unsigned long m_files = 0;
    bool m_shown = false;
};

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

// The whole program after start-up: parses, checks the moment, stamps every path in turn and
// answers the exit code. Installs its own message-box presenter and file-system observer for
// the run.
int Run(std::span<const std::string> arguments, const Streams& streams);

}  // namespace chronak::cli
