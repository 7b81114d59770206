// What chronak-stamp says of itself: its usage after a usage error, --help and --version.
#pragma once

#include <string>

namespace chronak::cli {

std::string UsageText();
std::string HelpText();
std::string VersionText();

}  // namespace chronak::cli
