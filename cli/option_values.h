// The values chronak-stamp's options take: the moment of -m, the offset of --shift, the stride of
// --step and the times of --times, each read from its text alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/api/file_system.h"
#include "stamp/time_value.h"

namespace chronak::cli {

// The moment of -m: "YYYY-MM-DD HH:MM:SS" (or with a T between day and time) as local time,
// composed exactly as the dialog composes its two pickers, or "@SECONDS". None when the text has
// neither form or names no calendar day and time; a moment outside the storable range comes back
// as a value that CheckMoment refuses.
std::optional<CTimeValue> ParseMoment(std::string_view text);

// The offset of --shift: "[+-][Nd]HH:MM:SS" in seconds; none for any other text.
std::optional<std::int64_t> ParseShift(std::string_view text);
// The stride of --step: whole seconds, 1 to 2147483647.
std::optional<std::int64_t> ParseStep(std::string_view text);
// The time of day of --day-time: "HH:MM:SS", in seconds after midnight.
std::optional<std::int32_t> ParseDayTime(std::string_view text);
// The times of --times: "c", "m" and "a" separated by commas, each at most once, at least one.
std::optional<TimeChoice> ParseTimes(std::string_view text);

}  // namespace chronak::cli
