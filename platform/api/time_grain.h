// How finely a medium keeps the two times a stamp sets, and whether a time read from it is what
// a stamp wrote there.
#pragma once

#include <cstdint>

#include "platform/api/file_system.h"

namespace chronak {

struct TimeGrain {
    std::int64_t lastWriteNanos = 1;
    std::int64_t lastAccessNanos = 1;
    // Whether a moment written can come back as another one (FAT before 1980, say), so that what
    // the medium made of it has to be read back.
    bool mayChangeWhatIsWritten = false;
};

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// ext4, xfs, btrfs, tmpfs and their kind: every moment to the nanosecond.
inline constexpr TimeGrain kExactGrain{1, 1, false};
// NTFS and SMB shares: 100 ns steps.
inline constexpr TimeGrain kFileTimeGrain{100, 100, false};
// FAT: the last-write time in 2 s steps, the last-access time as a day only, 1980 to 2107.
inline constexpr TimeGrain kFatGrain{2 * kNanosPerSecond, 86'400 * kNanosPerSecond, true};
// exFAT: the last-write time in 10 ms steps, the last-access time in 2 s steps, 1980 to 2107.
inline constexpr TimeGrain kExFatGrain{10'000'000, 2 * kNanosPerSecond, true};
// A file system not known: as coarse as FAT, and read back.
inline constexpr TimeGrain kUnknownGrain = kFatGrain;

// Nanoseconds from one time to another, saturated far beyond any grain.
constexpr std::int64_t NanosApart(const PreciseTime& a, const PreciseTime& b)
{
    const std::int64_t seconds = a.seconds - b.seconds;
    // Its nanoseconds still fit the type.
    constexpr std::int64_t kFar = std::int64_t{1} << 32;
    if (seconds > kFar || seconds < -kFar) {
        return kFar * kNanosPerSecond;
    }
    const std::int64_t nanos = seconds * kNanosPerSecond + (a.nanos - b.nanos);
    return nanos < 0 ? -nanos : nanos;
}

// Whether a file's times are those a stamp wrote, as a medium of this grain stores them.
constexpr bool StillWritten(const PreciseTime& lastAccess, const PreciseTime& lastWrite, const WrittenTimes& written,
                            const TimeGrain& grain)
{
    return NanosApart(lastWrite, written.lastWrite) < grain.lastWriteNanos &&
           NanosApart(lastAccess, written.lastAccess) < grain.lastAccessNanos;
}

static_assert(StillWritten({5, 0}, {5, 0}, {{5, 0}, {5, 0}}, kExactGrain));
static_assert(!StillWritten({5, 0}, {5, 1}, {{5, 0}, {5, 0}}, kExactGrain));
static_assert(StillWritten({0, 0}, {4, 0}, {{3600, 0}, {5, 0}}, kFatGrain));
static_assert(!StillWritten({5, 0}, {std::int64_t{1} << 41, 0}, {{5, 0}, {5, 0}}, kFatGrain));

}  // namespace chronak
