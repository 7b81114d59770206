// The Windows vocabulary the logic is written in. On Windows the names are <windows.h>'s own;
// elsewhere windows_names.h defines them with the same values. Never both.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/api/windows_names.h"
#endif

namespace chronak {

inline constexpr std::uint64_t kFileTimeTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kFileTimeUnixEpochSeconds = 11'644'473'600;

// A rectangle whose right and bottom edges lie just outside it, and a point.
struct WinRect {
    int left, top, right, bottom;
};

struct WinPoint {
    int x, y;
};

}  // namespace chronak
