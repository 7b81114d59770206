// How a test names a source's answer when it differs from the one expected.
#pragma once

#include <iomanip>
#include <ostream>

#include "sources/source_moment.h"

namespace chronak {

// Writes days, readings and instants as text for GoogleTest's failure messages. GoogleTest finds
// PrintTo through the namespace of the printed type, so these overloads must stay in chronak. The
// one for SourceReading passes the moment it holds to the overload for its kind.
inline void PrintTo(const CalendarDay& day, std::ostream* out)
{
    *out << std::setfill('0') << std::setw(4) << day.year << '-' << std::setw(2) << day.month << '-' << std::setw(2)
         << day.day;
}

inline void PrintTo(const WallClockReading& reading, std::ostream* out)
{
    // Must come first: it also sets the fill to '0', which stays on the stream and pads the fields
    // below.
    PrintTo(reading.day, out);
    *out << ' ' << std::setw(2) << reading.hour << ':' << std::setw(2) << reading.minute << ':' << std::setw(2)
         << reading.second << '.' << std::setw(9) << reading.nanoseconds << " (no zone)";
}

inline void PrintTo(const Instant& instant, std::ostream* out)
{
    *out << "@" << instant.seconds << '.' << std::setfill('0') << std::setw(9) << instant.nanoseconds << " UTC";
}

template <typename Why>
void PrintTo(const SourceReading<Why>& reading, std::ostream* out)
{
    if (!reading.Found()) {
        *out << "none, why " << static_cast<int>(reading.WhyNone());
        return;
    }
    std::visit([out](const auto& moment) { PrintTo(moment, out); }, reading.Moment());
}

}  // namespace chronak
