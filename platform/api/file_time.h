// Pure conversions between file times, Unix seconds and calendar fields (no zone involved).
#pragma once

#include <climits>
#include <cstdint>

#include "platform/api/calendar.h"
#include "platform/api/win_types.h"

namespace chronak {

// Packs and unpacks the two-word file time and carries instants between Unix seconds, day counts
// and calendar fields, in integer arithmetic alone. CalendarToFileTime checks its fields, then
// goes through DaysFromCivil to seconds and through FileTimeFromUnix to ticks; UtcFieldsFromUnix
// goes the other way, splitting off the time of day before CivilFromDays. Both date functions
// start the year on 1 March, so that the leap day comes last and one linear formula gives the
// month starts.
constexpr std::uint64_t FileTimeTicks(const FILETIME& fileTime)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

constexpr FILETIME FileTimeFromTicks(std::uint64_t ticks)
{
    FILETIME fileTime{};
    fileTime.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return fileTime;
}

// The instants a file time holds, in whole seconds since 1970 UTC: from the first second after
// its zero, which stands for no time, to the last second whose every tick its signed count holds
// (1601-01-01 00:00:01 to 30828-09-14 02:48:04 UTC).
inline constexpr std::int64_t kFirstFileTimeSecond = 1 - kFileTimeUnixEpochSeconds;
inline constexpr std::int64_t kLastFileTimeSecond =
    static_cast<std::int64_t>(static_cast<std::uint64_t>(INT64_MAX) / kFileTimeTicksPerSecond) -
    kFileTimeUnixEpochSeconds - 1;

// An instant before 1601 has no file time; it reads as the zero file time.
constexpr FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds)
{
    // Keeps the sum below from going negative, which the unsigned cast would turn into a huge tick
    // count.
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
    // Dividing while the count is still unsigned makes truncation round down before 1970 too.
    return static_cast<std::int64_t>(FileTimeTicks(fileTime) / kFileTimeTicksPerSecond) -
           kFileTimeUnixEpochSeconds;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // January and February belong to the year that began the previous March.
    year -= month <= 2 ? 1 : 0;
    // Floor division: year -1 gives era -1 and year 399 of it, where plain division would give era
    // 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 counts as year 1969, day 306: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The proleptic Gregorian date of a count of days since 1970-01-01.
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing: the era's last day, 146096, becomes 145999 and
    // stays in year 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    return CivilDate{static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The UTC calendar fields of an instant (day of week 0 = Sunday).
constexpr SYSTEMTIME UtcFieldsFromUnix(std::int64_t seconds)
{
    // Rounds down, so second -1 is day -1 at 23:59:59.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t ofDay = seconds - days * 86400;
    const CivilDate date = CivilFromDays(days);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(date.year);
    st.wMonth = static_cast<WORD>(date.month);
    // Adding 11 keeps the sum positive for days before 1970, where % yields -6 to 0.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st.wDay = static_cast<WORD>(date.day);
    st.wHour = static_cast<WORD>(ofDay / 3600);
    st.wMinute = static_cast<WORD>(ofDay / 60 % 60);
    st.wSecond = static_cast<WORD>(ofDay % 60);
    return st;
}

static_assert(UtcFieldsFromUnix(1055766615).wHour == 12 && UtcFieldsFromUnix(1055766615).wDay == 16 &&
              UtcFieldsFromUnix(1055766615).wDayOfWeek == 1);
static_assert(UtcFieldsFromUnix(2147483647).wYear == 2038 && UtcFieldsFromUnix(0).wDayOfWeek == 4);
static_assert(UtcFieldsFromUnix(kFirstFileTimeSecond).wYear == 1601 && UtcFieldsFromUnix(kFirstFileTimeSecond).wSecond == 1);
static_assert(UtcFieldsFromUnix(kLastFileTimeSecond).wYear == 30828 && UtcFieldsFromUnix(kLastFileTimeSecond).wMonth == 9 &&
              UtcFieldsFromUnix(kLastFileTimeSecond).wDay == 14 && UtcFieldsFromUnix(kLastFileTimeSecond).wHour == 2 &&
              UtcFieldsFromUnix(kLastFileTimeSecond).wMinute == 48 && UtcFieldsFromUnix(kLastFileTimeSecond).wSecond == 4);
static_assert(FileTimeTicks(FileTimeFromUnix(kLastFileTimeSecond, 999'999'999)) <= static_cast<std::uint64_t>(INT64_MAX));

// SystemTimeToFileTime: false for fields outside the calendar or outside 1601..30827.
constexpr bool CalendarToFileTime(const SYSTEMTIME& st, FILETIME& fileTime)
{
    // The month is tested before DaysInMonth uses it as an index. wDayOfWeek is not looked at, and
    // a refusal leaves fileTime as it was.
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
