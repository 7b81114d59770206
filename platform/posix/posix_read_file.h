// A regular file opened for reading only what a reader asks of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/win_types.h"

namespace chronak::posix {

// A regular file of the folder, opened for reading without following a link in the name, without
// waiting on a FIFO and without touching its last-access time (which a run may be told to keep);
// -1 for anything else. size is its size as it was opened.
int OpenRegularFile(HANDLE folder, const std::string& path, std::uint64_t& size);

}  // namespace chronak::posix
