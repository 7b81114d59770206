/*
 * Turns a FILETIME into a timespec of Unix seconds and nanoseconds.
 */
#pragma once

#include <ctime>

#include "platform/api/file_time.h"

namespace chronak::posix {

using chronak::CalendarToFileTime;
using chronak::FileTimeFromUnix;

inline timespec TimespecFromFileTime(const FILETIME& fileTime)
{
    // A tick is 100 ns, so 5 ticks past the second give 500 ns.
    const std::uint64_t ticks = FileTimeTicks(fileTime);
    return timespec{static_cast<time_t>(UnixSecondsFromFileTime(fileTime)),
                    static_cast<long>((ticks % kFileTimeTicksPerSecond) * 100)};
}

}  // namespace chronak::posix
