// What a source found of a file's moment: an instant, a wall-clock reading without a zone, or a
// day alone. Which one matters to the caller, who decides the zone and the time of day, so the
// kinds stay apart in the type.
#pragma once

#include <cstdint>
#include <variant>

#include "platform/api/file_time.h"

namespace chronak {

// UTC seconds since 1970 (negative before it) and nanoseconds (0 to 999,999,999) that add to them.
struct Instant {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    bool operator==(const Instant&) const = default;
};

// A day of the proleptic Gregorian calendar, year 1 to 9999.
struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const CalendarDay&) const = default;
};

// A clock's reading on a day, in no known zone.
struct WallClockReading {
    CalendarDay day;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int32_t nanoseconds = 0;

    bool operator==(const WallClockReading&) const = default;
};

using SourceMoment = std::variant<Instant, WallClockReading, CalendarDay>;

// A source's answer: the moment it found, or why it found none (an enum of the source's own).
template <typename Why>
class SourceReading {
public:
    SourceReading(const SourceMoment& moment) : m_answer(moment) {}
    SourceReading(Why why) : m_answer(why) {}

    bool Found() const { return std::holds_alternative<SourceMoment>(m_answer); }
    // Only where Found().
    const SourceMoment& Moment() const { return std::get<SourceMoment>(m_answer); }
    // Only where !Found().
    Why WhyNone() const { return std::get<Why>(m_answer); }

    bool operator==(const SourceReading&) const = default;

private:
    std::variant<SourceMoment, Why> m_answer;
};

// The seconds of 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: every source keeps to the years
// a calendar day can name.
inline constexpr std::int64_t kEarliestSourceSecond = DaysFromCivil(1, 1, 1) * 86400;
inline constexpr std::int64_t kLatestSourceSecond = DaysFromCivil(10000, 1, 1) * 86400 - 1;

constexpr bool IsSourceDay(const CalendarDay& day)
{
    return day.year >= 1 && day.year <= 9999 && day.month >= 1 && day.month <= 12 && day.day >= 1 &&
           day.day <= static_cast<int>(DaysInMonth(static_cast<unsigned>(day.year), static_cast<unsigned>(day.month)));
}

constexpr bool IsSourceReading(const WallClockReading& reading)
{
    return IsSourceDay(reading.day) && reading.hour >= 0 && reading.hour <= 23 && reading.minute >= 0 &&
           reading.minute <= 59 && reading.second >= 0 && reading.second <= 59 && reading.nanoseconds >= 0 &&
           reading.nanoseconds <= 999'999'999;
}

// The reading's seconds as if it were UTC; offsetMinutes east of UTC is taken off.
constexpr std::int64_t SecondsOfReading(const WallClockReading& reading, int offsetMinutes = 0)
{
    return DaysFromCivil(reading.day.year, static_cast<unsigned>(reading.day.month),
                         static_cast<unsigned>(reading.day.day)) * 86400 +
           reading.hour * 3600 + reading.minute * 60 + reading.second - std::int64_t{offsetMinutes} * 60;
}

// The UTC reading of seconds between kEarliestSourceSecond and kLatestSourceSecond.
constexpr WallClockReading ReadingOfSeconds(std::int64_t seconds)
{
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const auto ofDay = static_cast<int>(seconds - days * 86400);
    const CivilDate date = CivilFromDays(days);
    return WallClockReading{CalendarDay{static_cast<int>(date.year), static_cast<int>(date.month), static_cast<int>(date.day)},
                            ofDay / 3600, ofDay / 60 % 60, ofDay % 60, 0};
}

static_assert(ReadingOfSeconds(kEarliestSourceSecond) == WallClockReading{{1, 1, 1}, 0, 0, 0, 0});
static_assert(ReadingOfSeconds(kLatestSourceSecond) == WallClockReading{{9999, 12, 31}, 23, 59, 59, 0});
static_assert(ReadingOfSeconds(-1) == WallClockReading{{1969, 12, 31}, 23, 59, 59, 0});
static_assert(SecondsOfReading(WallClockReading{{2023, 6, 15}, 14, 30, 15, 0}, 120) == 1686832215);

}  // namespace chronak
