// chronak-stamp: the stamping of the dialog's two commands from a shell. The arguments name the
// moment and the paths; the run uses the same moment rule, file stamping and folder walk as the
// dialog and asks nothing. Everything here works on explicit streams, so tests drive it directly.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/program.h"

namespace chronak::cli {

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
