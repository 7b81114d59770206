// Chronak's own walk as both benchmarks time it: the folder command, nothing replaced but the
// person at the dialog.
#pragma once

#include <cstdint>
#include <string>

namespace chronak::bench {

// Chronak's folder command on the path, with Yes to both questions; false on a file error.
bool ChronakWalk(const std::string& path, std::int64_t moment);

}  // namespace chronak::bench
