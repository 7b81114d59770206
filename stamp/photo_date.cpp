#include "stamp/photo_date.h"

#include "platform/api/file_time.h"
#include "platform/api/calendar.h"

namespace chronak {

namespace {

constexpr int kMostOffsetMinutes = 18 * 60;

// The text without the NULs and blanks a field may be padded with.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

// count digits from text at position; false for any other byte.
bool Digits(std::string_view text, std::size_t position, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<RecordedMoment> ParseExifDateTime(std::string_view text)
{
    text = Trimmed(text);
    constexpr std::string_view kShape = "dddd:dd:dd dd:dd:dd";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] != 'd' && text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    RecordedMoment moment;
    if (!Digits(text, 0, 4, moment.year) || !Digits(text, 5, 2, moment.month) || !Digits(text, 8, 2, moment.day) ||
        !Digits(text, 11, 2, moment.hour) || !Digits(text, 14, 2, moment.minute) ||
        !Digits(text, 17, 2, moment.second)) {
        return std::nullopt;
    }
    if (!IsCalendarDay(moment.year, moment.month, moment.day) ||
        !IsTimeOfDay(moment.hour, moment.minute, moment.second)) {
        return std::nullopt;
    }
    return moment;
}

OffsetReading ParseExifOffset(std::string_view text, int& minutes)
{
    minutes = 0;
    text = Trimmed(text);
    // Exif writes an offset not known as blanks around its colon.
    if (text.find_first_not_of(" :") == std::string_view::npos) {
        return OffsetReading::Unknown;
    }
    int hours = 0;
    int rest = 0;
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' || !Digits(text, 1, 2, hours) ||
        !Digits(text, 4, 2, rest) || rest > 59 || hours * 60 + rest > kMostOffsetMinutes) {
        return OffsetReading::Broken;
    }
    minutes = (text[0] == '-' ? -1 : 1) * (hours * 60 + rest);
    return OffsetReading::Given;
}

std::optional<RecordedMoment> RecordedMomentOf(const PhotoDateTags& tags)
{
    const auto read = [](const std::optional<std::string>& date,
                         const std::optional<std::string>& offset) -> std::optional<RecordedMoment> {
        if (!date) {
            return std::nullopt;
        }
        auto moment = ParseExifDateTime(*date);
        if (!moment || !offset) {
            return moment;
        }
        int minutes = 0;
        switch (ParseExifOffset(*offset, minutes)) {
        case OffsetReading::Given: moment->offsetMinutes = minutes; break;
        case OffsetReading::Unknown: break;
        case OffsetReading::Broken: return std::nullopt;
        }
        return moment;
    };
    if (auto original = read(tags.original, tags.originalOffset)) {
        return original;
    }
    return read(tags.digitized, tags.digitizedOffset);
}

std::int64_t InstantWithOffset(const RecordedMoment& moment)
{
    return DaysFromCivil(moment.year, static_cast<unsigned>(moment.month), static_cast<unsigned>(moment.day)) * 86400 + moment.hour * 3600 + moment.minute * 60 +
           moment.second - std::int64_t{moment.offsetMinutes.value_or(0)} * 60;
}

}  // namespace chronak
