// chronak-stamp's command line: its options, the moment of -m, and its German usage and help.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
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
    bool dryRun = false;     // -n: print what each file would get, change nothing
    std::optional<std::string> moment;  // the text after -m
    std::optional<std::int64_t> shift;  // --shift: seconds, signed
    std::optional<std::int64_t> step;   // --step: seconds from one file to the next (with -m)
    std::optional<std::string> reference;  // --reference: the file whose times every file gets
    bool fromPhoto = false;             // --from-photo: each photo its recorded date
    TimeChoice times;                   // --times: which of the three times are set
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

// The offset of --shift: "[+-][Nd]HH:MM:SS" in seconds; none for any other text.
std::optional<std::int64_t> ParseShift(std::string_view text);
// The stride of --step: whole seconds, 1 to 2147483647.
std::optional<std::int64_t> ParseStep(std::string_view text);
// The times of --times: "c", "m" and "a" separated by commas, each at most once, at least one.
std::optional<TimeChoice> ParseTimes(std::string_view text);

// A path as one line of text: a backslash and every control byte are written as C escapes
// ("\\", "\n", "\t", "\x1b"), so that a name with a newline cannot pass for two; every other
// byte stays as it is.
std::string EscapedPath(std::string_view path);

// The short usage text (German) and the --help text (German).
std::string UsageText();
std::string HelpText();
std::string VersionText();

}  // namespace chronak::cli
