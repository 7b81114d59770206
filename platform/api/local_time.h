// Local wall-clock time: the one place the zone rules of the machine come in. Each back-end
// answers by its own system's rules for the date in question, not the offset in force today.
#pragma once

#include <cstdint>

#include "platform/api/seam.h"

namespace chronak {

// The local wall-clock fields of a moment: full year, month 1-12, day of week 0 = Sunday,
// daylight flag positive in daylight-saving time.
struct LocalReading {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 0;
    int daylightFlag = 0;
};

class ILocalTime {
public:
    virtual ~ILocalTime() = default;
    // The instant (seconds since 1970, UTC) that local fields name; fields out of their range
    // carry over as mktime's do. A negative daylightFlag lets the zone's rules decide. False when
    // the system cannot form one.
    virtual bool InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                        int daylightFlag, std::int64_t& instant) = 0;
    // The local reading of an instant; false when the system has none for it.
    virtual bool LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading) = 0;
};

// The platform's own (chosen by the build), by the zone of the process.
ILocalTime& DefaultLocalTime();

using ScopedLocalTime = ScopedReplacement<ILocalTime, DefaultLocalTime>;

inline ILocalTime& LocalTime()
{
    return ScopedLocalTime::Current();
}

inline bool InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                   int daylightFlag, std::int64_t& instant)
{
    return LocalTime().InstantFromLocalFields(year, month, day, hour, minute, second, daylightFlag, instant);
}

inline bool LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading)
{
    return LocalTime().LocalFieldsFromInstant(instant, reading);
}

}  // namespace chronak
