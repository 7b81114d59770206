#pragma once

#include <string_view>

namespace chronak {

// The German string table entry with this number; empty when there is none.
std::string_view LoadResString(unsigned id);

}  // namespace chronak
