#include "cli/help_text.h"

#include "cli/program.h"
#include "res/resource.h"
#include "res/string_table.h"

#ifndef CHRONAK_VERSION
#error "CHRONAK_VERSION is set by the build"
#endif

namespace chronak::cli {

std::string UsageText()
{
    return ResText(IDS_CLI_SYNOPSIS, {kProgramName}) + "\n" + ResText(IDS_CLI_SEE_HELP, {kProgramName}) + "\n";
}

std::string HelpText()
{
    return ResText(IDS_CLI_SYNOPSIS, {kProgramName}) + "\n\n" + ResText(IDS_CLI_HELP, {kProgramName}) + "\n";
}

std::string VersionText()
{
    return std::string(kProgramName) + " (Chronak) " + CHRONAK_VERSION + "\n";
}

}  // namespace chronak::cli
