// A path as chronak-stamp writes it among its lines of text.
#pragma once

#include <string>
#include <string_view>

namespace chronak::cli {

// A path as one line of text: a backslash and every control byte are written as C escapes
// ("\\", "\n", "\t", "\x1b"), so that a name with a newline cannot pass for two; every other
// byte stays as it is.
std::string EscapedPath(std::string_view path);

}  // namespace chronak::cli
