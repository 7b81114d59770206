#include "platform/api/local_time.h"

#include <ctime>

namespace chronak {

namespace {

class PosixLocalTime final : public ILocalTime {
public:
    bool InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                int daylightFlag, std::int64_t& instant) override;
    bool LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading) override;
};

}  // namespace

bool PosixLocalTime::InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                            int daylightFlag, std::int64_t& instant)
{
    std::tm fields{};
    fields.tm_sec = second;
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    fields.tm_year = year - 1900;
    fields.tm_isdst = daylightFlag;
    // mktime answers -1 for a failure and for the second before 1970 in UTC alike; only a success
    // fills in the day of the year.
    fields.tm_yday = -1;
    const std::time_t result = std::mktime(&fields);
    if (result == static_cast<std::time_t>(-1) && fields.tm_yday < 0) {
        return false;
    }
    instant = result;
    return true;
}

bool PosixLocalTime::LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading)
{
    const std::time_t value = static_cast<std::time_t>(instant);
    std::tm fields{};
    // Null when the year does not fit tm's int; reading then stays untouched.
    if (localtime_r(&value, &fields) == nullptr) {
        return false;
    }
    reading = LocalReading{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                           fields.tm_min,         fields.tm_sec,     fields.tm_wday, fields.tm_isdst};
    return true;
}

ILocalTime& DefaultLocalTime()
{
    // Built at the first call, once even when threads race.
    static PosixLocalTime localTime;
    return localTime;
}

}  // namespace chronak
