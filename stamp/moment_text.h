// How a moment, an offset and the times a run sets read in the program's questions and reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/time_value.h"

namespace chronak {

// "16.06.2003, 14:30:15 Uhr" in local time; "?" where the moment has no local reading.
std::string DayAndTimeText(CTimeValue moment);
// "31.12.1969, 23:59:59 Uhr" in UTC, for any time a file may hold (fractions left out); beyond the
// years 1 to 9999, the seconds since 1970 as -m takes them ("@-99999999999999").
std::string UtcDayAndTimeText(const PreciseTime& time);
// "+1 Std. 00 Min.", "-2 Tage 0 Std. 30 Min. 05 Sek.": a signed offset in seconds.
std::string ShiftOffsetText(std::int64_t seconds);
// "Erstellt", "Geändert", "Letzter Zugriff": the names of the chosen times, in that order.
std::vector<std::string> ChosenTimeNames(const TimeChoice& chosen);

// What refuses a moment no stamp can carry: the first and the last moment that can, as local day
// and time in the zone in force. -1 has no local reading, and 0 stands for "no time": stamping
// with it would silently leave every file as it was. None for a moment that can be stored.
std::optional<std::string> MomentRefusal(CTimeValue moment);
// That text, for whichever moment.
std::string MomentRangeText();

}  // namespace chronak
