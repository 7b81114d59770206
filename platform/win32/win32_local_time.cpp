// Windows' own year-specific zone rules. The CRT's mktime is not used: msvcrt reads TZ in an old
// format of its own and applies one set of rules to every year, so a moment of 2006 in New York
// would come out by the rules of today.
#include "platform/api/local_time.h"

#include <windows.h>

#include "platform/api/file_time.h"

namespace chronak {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    return value >= 0 ? value / divisor : (value - divisor + 1) / divisor;
}

bool RulesOfYear(int year, TIME_ZONE_INFORMATION& rules)
{
    return year >= 1601 && year <= 30827 &&
           ::GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &rules);
}

// Whether the zone keeps daylight-saving time at all in the year of the rules.
bool HasDaylight(const TIME_ZONE_INFORMATION& rules)
{
    return rules.DaylightDate.wMonth != 0 && rules.DaylightBias != 0;
}

class Win32LocalTime final : public ILocalTime {
public:
    bool InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                int daylightFlag, std::int64_t& instant) override;
    bool LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading) override;
};

}  // namespace

bool Win32LocalTime::InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                            int daylightFlag, std::int64_t& instant)
{
    // Fields out of range carry over into the next larger one first, as with mktime.
    const std::int64_t monthIndex = std::int64_t{year} * 12 + (month - 1);
    const std::int64_t fullYear = FloorDiv(monthIndex, 12);
    const auto monthOfYear = static_cast<unsigned>(monthIndex - fullYear * 12 + 1);
    const std::int64_t localSeconds = (DaysFromCivil(fullYear, monthOfYear, 1) + (day - 1)) * kSecondsPerDay +
                                      std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    if (localSeconds < -kFileTimeUnixEpochSeconds) {
        return false;
    }
    const SYSTEMTIME local = UtcFieldsFromUnix(localSeconds);
    TIME_ZONE_INFORMATION rules;
    if (!RulesOfYear(local.wYear, rules)) {
        return false;
    }
    if (daylightFlag >= 0) {
        const LONG bias = rules.Bias + (daylightFlag > 0 ? rules.DaylightBias : rules.StandardBias);
        instant = localSeconds + std::int64_t{bias} * 60;
        return true;
    }
    SYSTEMTIME utc;
    FILETIME fileTime;
    if (!::TzSpecificLocalTimeToSystemTime(&rules, &local, &utc) || !::SystemTimeToFileTime(&utc, &fileTime)) {
        return false;
    }
    instant = UnixSecondsFromFileTime(fileTime);
    return true;
}

bool Win32LocalTime::LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading)
{
    if (instant < -kFileTimeUnixEpochSeconds) {
        return false;
    }
    const SYSTEMTIME utc = UtcFieldsFromUnix(instant);
    TIME_ZONE_INFORMATION rules;
    SYSTEMTIME local;
    if (!RulesOfYear(utc.wYear, rules) || !::SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) {
        return false;
    }
    // Around New Year the local date may lie in the other year, whose rules are its own.
    if (local.wYear != utc.wYear) {
        TIME_ZONE_INFORMATION ofLocalYear;
        if (RulesOfYear(local.wYear, ofLocalYear) &&
            ::SystemTimeToTzSpecificLocalTime(&ofLocalYear, &utc, &local)) {
            rules = ofLocalYear;
        }
    }
    FILETIME localTicks;
    if (!::SystemTimeToFileTime(&local, &localTicks)) {
        return false;
    }
    const std::int64_t minutesWest = (instant - UnixSecondsFromFileTime(localTicks)) / 60;
    reading = LocalReading{local.wYear,   local.wMonth,  local.wDay,       local.wHour,
                           local.wMinute, local.wSecond, local.wDayOfWeek, 0};
    reading.daylightFlag =
        HasDaylight(rules) && minutesWest == std::int64_t{rules.Bias} + rules.DaylightBias ? 1 : 0;
    return true;
}

ILocalTime& DefaultLocalTime()
{
    static Win32LocalTime localTime;
    return localTime;
}

}  // namespace chronak
