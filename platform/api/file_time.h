// Pure conversions between file times, Unix seconds and calendar fields (no zone involved).
#pragma once

#include <cstdint>

#include "platform/api/win_types.h"

namespace chronak {

constexpr std::uint64_t FileTimeTicks(const FILETIME& fileTime)
{
    return (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

constexpr FILETIME FileTimeFromTicks(std::uint64_t ticks)
{
    FILETIME fileTime{};
    fileTime.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return fileTime;
}

// An instant before 1601 has no file time; it reads as the zero file time.
constexpr FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds)
{
    if (seconds < -kFileTimeUnixEpochSeconds) {
        return FILETIME{};
    }
    const auto ticks = static_cast<std::uint64_t>(seconds + kFileTimeUnixEpochSeconds) *
                           kFileTimeTicksPerSecond +
                       static_cast<std::uint64_t>(nanoseconds / 100);
    return FileTimeFromTicks(ticks);
}

// Whole seconds since 1970, rounded down.
constexpr std::int64_t UnixSecondsFromFileTime(const FILETIME& fileTime)
{
    return static_cast<std::int64_t>(FileTimeTicks(fileTime) / kFileTimeTicksPerSecond) -
           kFileTimeUnixEpochSeconds;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

constexpr unsigned DaysInMonth(unsigned year, unsigned month)
{
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// SystemTimeToFileTime: false for fields outside the calendar or outside 1601..30827.
constexpr bool CalendarToFileTime(const SYSTEMTIME& st, FILETIME& fileTime)
{
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999) {
        return false;
    }
    const std::int64_t seconds = DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 +
                                 st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    fileTime = FileTimeFromUnix(seconds, std::int64_t{st.wMilliseconds} * 1'000'000);
    return true;
}

}  // namespace chronak
