// How finely a medium keeps the two times a stamp sets, and whether a time read from it is what
// a stamp wrote there.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/api/file_system.h"

namespace chronak {

// Seconds since 1970 UTC from first to last.
struct SecondsSpan {
    std::int64_t first = INT64_MIN;
    std::int64_t last = INT64_MAX;

    constexpr bool Holds(std::int64_t seconds) const { return seconds >= first && seconds <= last; }
};

// What every file system keeps at the least, and ext4 with 128-byte inodes or xfs without bigtime
// at the most: signed 32-bit seconds, 1901-12-13 20:45:52 to 2038-01-19 03:14:07 UTC.
inline constexpr SecondsSpan kSigned32BitSeconds{INT32_MIN, INT32_MAX};

struct TimeGrain {
    std::int64_t lastWriteNanos = 1;
    std::int64_t lastAccessNanos = 1;
    // Whether a moment written can come back as another one (FAT before 1980, say), so that what
    // the medium made of it has to be read back.
    bool mayChangeWhatIsWritten = false;
    // Whether a file keeps its identity while the medium is taken out and put in again. FAT keeps
    // no inode numbers: the system numbers its files anew at each mount. There the identity
    // tells nothing, and a path without a link (FAT has none) and the run's times must do.
    bool keepsIdentity = true;
    // Whether the medium holds only moments of the years 1980 to 2107 in local time, and stores
    // any other as another one: FAT and exFAT.
    bool onlyYears1980To2107 = false;
    // The times a medium of the kind can hold in the format it has at best; another is refused
    // before it is written.
    SecondsSpan heldAtBest{};
    // The times it holds in every format it has. Where a format holds fewer (ext4's small inodes),
    // the kernel clamps a time beyond them to the format's limits without a word: a time outside
    // this span is read back after it is written.
    SecondsSpan heldInEveryFormat{};
};

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// btrfs, tmpfs and their kind: every moment to the nanosecond.
inline constexpr TimeGrain kExactGrain{1, 1, false, true};
// ext2, ext3 and ext4: to the nanosecond; up to 2446-05-10 22:38:55 UTC with inodes of 256
// bytes, 32-bit seconds with inodes of 128.
inline constexpr TimeGrain kExt4Grain{1, 1, false, true, false, {INT32_MIN, 15'032'385'535}, kSigned32BitSeconds};
// xfs: to the nanosecond; up to 2486-07-02 08:20:25 UTC with bigtime, 32-bit seconds without.
inline constexpr TimeGrain kXfsGrain{1, 1, false, true, false, {INT32_MIN, 16'299'260'425}, kSigned32BitSeconds};
// A file system to the nanosecond whose limits are not known here: beyond 32-bit seconds, read back.
inline constexpr TimeGrain kExactGrainOfUnknownSpan{1, 1, false, true, false, {}, kSigned32BitSeconds};
// NTFS and SMB shares: 100 ns steps. Through Linux, whose driver or server may clamp, a time
// beyond 32-bit seconds is read back.
inline constexpr TimeGrain kFileTimeGrain{100, 100, false, true};
inline constexpr TimeGrain kFileTimeGrainOfUnknownSpan{100, 100, false, true, false, {}, kSigned32BitSeconds};
// FAT: the last-write time in 2 s steps, the last-access time as a day only, 1980 to 2107.
inline constexpr TimeGrain kFatGrain{2 * kNanosPerSecond, 86'400 * kNanosPerSecond, true, false, true};
// exFAT: the last-write time in 10 ms steps, the last-access time in 2 s steps, 1980 to 2107.
inline constexpr TimeGrain kExFatGrain{10'000'000, 2 * kNanosPerSecond, true, false, true};
// A file system not known: as coarse as FAT, and read back, but not held to FAT's years.
inline constexpr TimeGrain kUnknownGrain{2 * kNanosPerSecond, 86'400 * kNanosPerSecond, true, false, false};

// Nanoseconds from one time to another, saturated far beyond any grain: a distance of more than
// 2^32 s (136 years) is taken as that, which still fits 64 bits in nanoseconds.
constexpr std::int64_t NanosApart(const PreciseTime& a, const PreciseTime& b)
{
    constexpr std::int64_t kFar = std::int64_t{1} << 32;
    const PreciseTime& later = a.seconds >= b.seconds ? a : b;
    const PreciseTime& earlier = a.seconds >= b.seconds ? b : a;
    // Compared without a subtraction that could overflow.
    if (earlier.seconds < INT64_MAX - kFar && earlier.seconds + kFar < later.seconds) {
        return kFar * kNanosPerSecond;
    }
    const std::int64_t nanos = (later.seconds - earlier.seconds) * kNanosPerSecond + (later.nanos - earlier.nanos);
    return nanos < 0 ? -nanos : nanos;
}

// Whether a file's times are those a stamp wrote, as a medium of this grain stores them.
constexpr bool StillWritten(const PreciseTime& lastAccess, const PreciseTime& lastWrite, const WrittenTimes& written,
                            const TimeGrain& grain)
{
    return NanosApart(lastWrite, written.lastWrite) < grain.lastWriteNanos &&
           NanosApart(lastAccess, written.lastAccess) < grain.lastAccessNanos;
}

// The same for the times a run chose: one it left alone may have changed since without a word.
constexpr bool StillWritten(const PreciseTime& lastAccess, const PreciseTime& lastWrite, const WrittenTimes& written,
                            const TimeGrain& grain, const TimeChoice& chosen)
{
    return StillWritten(chosen.lastAccess ? lastAccess : written.lastAccess,
                        chosen.lastWrite ? lastWrite : written.lastWrite, written, grain);
}

static_assert(StillWritten({5, 0}, {5, 0}, {{5, 0}, {5, 0}}, kExactGrain));
static_assert(StillWritten({9, 0}, {5, 0}, {{5, 0}, {5, 0}}, kExactGrain, TimeChoice{true, true, false}));
static_assert(!StillWritten({9, 0}, {5, 0}, {{5, 0}, {5, 0}}, kExactGrain, TimeChoice{true, false, true}));
static_assert(!StillWritten({5, 0}, {5, 1}, {{5, 0}, {5, 0}}, kExactGrain));
static_assert(StillWritten({0, 0}, {4, 0}, {{3600, 0}, {5, 0}}, kFatGrain));
static_assert(NanosApart({INT64_MAX / 2, 999'999'999}, {INT64_MIN / 2, 0}) > 4 * kNanosPerSecond);
static_assert(NanosApart({5 + 18'446'744'073LL, 709'551'616}, {5, 0}) > 4 * kNanosPerSecond);
static_assert(!StillWritten({5, 0}, {std::int64_t{1} << 41, 0}, {{5, 0}, {5, 0}}, kFatGrain));

}  // namespace chronak
