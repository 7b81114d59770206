// chronak-stamp: the stamping of Chronak from a shell, without a display and without the toolkit.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/stamp_cli.h"
#include "ui/stamp_app.h"

int main(int argc, char** argv)
{
    chronak::AfxGetApp().SetModulePath(argc > 0 && argv[0] ? argv[0] : chronak::cli::kProgramName);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = chronak::cli::Run(arguments, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
    std::cout.flush();
    return code;
}
