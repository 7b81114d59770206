#include "cli/option_values.h"

#include <charconv>
#include <cstdint>

#include "platform/api/file_time.h"
#include "platform/api/win_types.h"
#include "stamp/modes.h"
#include "stamp/time_value.h"

namespace chronak::cli {

namespace {

// Digits only, as an unsigned number; none when there is anything else or nothing.
std::optional<std::uint64_t> Digits(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        return UINT64_MAX;
    }
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A field of exactly width digits.
std::optional<int> Field(std::string_view text, std::size_t at, std::size_t width)
{
    if (at + width > text.size()) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(at, width);
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return static_cast<int>(*Digits(digits));
}

}  // namespace

std::optional<CTimeValue> ParseMoment(std::string_view text)
{
    if (text.starts_with('@')) {
        const auto seconds = Digits(text.substr(1));
        if (!seconds) {
            return std::nullopt;
        }
        // A count beyond the range is refused like a picked moment beyond it.
        return *seconds > static_cast<std::uint64_t>(INT32_MAX) ? CTimeValue(CTimeValue::kInvalid)
                                                                 : CTimeValue(static_cast<std::int32_t>(*seconds));
    }
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = Field(text, 0, 4);
    const auto month = Field(text, 5, 2);
    const auto day = Field(text, 8, 2);
    const auto hour = Field(text, 11, 2);
    const auto minute = Field(text, 14, 2);
    const auto second = Field(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // The dialog's pickers offer no day before 1970; the rule that turns a picked year before
    // 1900 into 1970 must not reach a typed one.
    if (*year < 1970) {
        return CTimeValue(CTimeValue::kInvalid);
    }
    // Both pickers hold the typed day and time of day; the moment is composed from them as the
    // dialog composes it.
    SYSTEMTIME picked;
    picked.wYear = static_cast<WORD>(*year);
    picked.wMonth = static_cast<WORD>(*month);
    picked.wDay = static_cast<WORD>(*day);
    picked.wHour = static_cast<WORD>(*hour);
    picked.wMinute = static_cast<WORD>(*minute);
    picked.wSecond = static_cast<WORD>(*second);
    const CTimeValue date = CTimeValue::FromSystemTime(picked);
    const CTimeValue time = CTimeValue::FromSystemTime(picked);
    return MakeStampMoment(date, time);
}

std::optional<std::int64_t> ParseShift(std::string_view text)
{
    std::int64_t sign = 1;
    if (text.starts_with('+') || text.starts_with('-')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    std::int64_t days = 0;
    if (const auto d = text.find('d'); d != std::string_view::npos) {
        const auto count = Digits(text.substr(0, d));
        if (!count || *count > static_cast<std::uint64_t>(kLongestShiftDays)) {
            return std::nullopt;
        }
        days = static_cast<std::int64_t>(*count);
        text.remove_prefix(d + 1);
    }
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    const auto hours = Field(text, 0, 2);
    const auto minutes = Field(text, 3, 2);
    const auto seconds = Field(text, 6, 2);
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return sign * (((days * 24 + *hours) * 60 + *minutes) * 60 + *seconds);
}

std::optional<std::int32_t> ParseDayTime(std::string_view text)
{
    // A shift of hours, minutes and seconds alone: no sign, no days.
    if (text.size() != 8) {
        return std::nullopt;
    }
    const auto seconds = ParseShift(text);
    if (!seconds) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*seconds);
}

std::optional<std::int64_t> ParseStep(std::string_view text)
{
    const auto seconds = Digits(text);
    if (!seconds || *seconds < 1 || *seconds > static_cast<std::uint64_t>(kLongestStride)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*seconds);
}

std::optional<TimeChoice> ParseTimes(std::string_view text)
{
    TimeChoice chosen{false, false, false};
    while (true) {
        const auto comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        bool* const flag = name == "c" ? &chosen.creation
                           : name == "m" ? &chosen.lastWrite
                           : name == "a" ? &chosen.lastAccess
                                         : nullptr;
        if (flag == nullptr || *flag) {
            return std::nullopt;
        }
        *flag = true;
        if (comma == std::string_view::npos) {
            return chosen;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace chronak::cli
