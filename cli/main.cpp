// chronak-stamp: the stamping of Chronak from a shell, without a display and without the toolkit.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/stamp_cli.h"
#include "platform/api/file_system.h"

int main(int argc, char** argv)
{
    // A reader of -v that goes away is a failed write, which ends the run after the file in
    // hand; the signal would end it in the middle of one.
    ::signal(SIGPIPE, SIG_IGN);
    // A deep tree holds one listing open per level.
    chronak::RaiseOpenFileLimit();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = chronak::cli::Run(arguments, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
    std::cout.flush();
    return code;
}
