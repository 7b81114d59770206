// Moments the tests share, on every system.
#pragma once

#include <cstdint>

namespace chronak::test {

// The times a test's files have before a run: 2001-09-09 01:46:40 UTC, an even second that FAT
// keeps whole.
inline constexpr std::int64_t kOld = 1000000000;
// The moment a run sets: 2003-06-16 12:30:15 UTC, 14:30:15 in Berlin, an odd second of summer time.
inline constexpr std::int32_t kJune = 1055766615;

}  // namespace chronak::test
