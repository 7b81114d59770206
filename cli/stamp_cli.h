// chronak-stamp: the stamping of the dialog's two commands from a shell. The arguments name the
// moment and the paths; the run uses the same moment rule, file stamping and folder walk as the
// dialog and asks nothing. Everything here works on explicit streams, so tests drive it directly.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/program.h"
#include "stamp/run.h"

namespace chronak::cli {

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

// The whole program after start-up: parses, checks the moment, stamps every path in turn through
// the engine's run on fs and answers the exit code. The clock is the progress line's.
int Run(std::span<const std::string> arguments, const Streams& streams, IFileSystem& fs = DefaultFileSystem(),
        IRunClock& clock = SteadyRunClock());

}  // namespace chronak::cli
