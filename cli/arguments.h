// chronak-stamp's command line: the options it names, read into what a run is to do.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/modes.h"

namespace chronak::cli {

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
    TargetKind mode = TargetKind::Moment;  // named by its option (--shift, --step, ...); else -m's moment
    std::int64_t seconds = 0;           // --shift's signed offset, --step's stride
    std::string referencePath;          // --reference: the file whose times every file gets
    TimeChoice times;                   // --times: which of the three times are set
    // --sources, --camera-local-time, --name-pattern, --day-time: how --from-photo reads each file
    SourceSettings sources;
    std::vector<std::string> paths;
};

// The arguments without the program name. error is empty when they could be read; else it names
// the problem in German.
struct ParsedArguments {
    Options options;
    std::string error;
};
ParsedArguments ParseArguments(std::span<const std::string> arguments);

}  // namespace chronak::cli
