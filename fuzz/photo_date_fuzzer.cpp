// The reading of a photo's date tags over arbitrary tag texts, as a hostile file may hold them:
// the input is the four tags, separated by newlines (DateTimeOriginal, its offset,
// DateTimeDigitized, its offset); a tag not there is one the file lacks.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "stamp/photo_date.h"

using namespace chronak;

namespace {

// The calendar day of a count of days since 1970-01-01, to check the instant against.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void CheckMoment(const RecordedMoment& moment)
{
    FUZZ_CHECK(moment.year >= 1 && moment.year <= 9999);
    FUZZ_CHECK(moment.month >= 1 && moment.month <= 12 && moment.day >= 1 && moment.day <= 31);
    FUZZ_CHECK(moment.hour >= 0 && moment.hour <= 23 && moment.minute >= 0 && moment.minute <= 59);
    FUZZ_CHECK(moment.second >= 0 && moment.second <= 59);
    // Written out again, the fields read back as they are.
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", moment.year, moment.month, moment.day,
                  moment.hour, moment.minute, moment.second);
    auto again = ParseExifDateTime(text);
    FUZZ_CHECK(again);
    again->offsetMinutes = moment.offsetMinutes;
    FUZZ_CHECK(*again == moment);
    // The instant is the day and time less the offset: a day the calendar has.
    const std::int64_t local = InstantWithOffset(moment) + std::int64_t{moment.offsetMinutes.value_or(0)} * 60;
    const std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    FUZZ_CHECK(year == moment.year && month == moment.month && day == moment.day);
    FUZZ_CHECK(local - days * 86400 == moment.hour * 3600 + moment.minute * 60 + moment.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> fields[4];
    for (auto& field : fields) {
        if (input.empty()) {
            break;
        }
        const std::size_t end = input.find('\n');
        field = std::string(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    for (const auto& field : fields) {
        if (!field) {
            continue;
        }
        if (const auto moment = ParseExifDateTime(*field)) {
            FUZZ_CHECK(!moment->offsetMinutes);
            CheckMoment(*moment);
        }
        int minutes = -1;
        const OffsetReading reading = ParseExifOffset(*field, minutes);
        FUZZ_CHECK(reading == OffsetReading::Given ? minutes >= -18 * 60 && minutes <= 18 * 60 : minutes == 0);
    }
    const PhotoDateTags tags{fields[0], fields[1], fields[2], fields[3]};
    const auto moment = RecordedMomentOf(tags);
    if (moment) {
        CheckMoment(*moment);
        // It is one of the two dates, read as the tag holds it.
        auto bare = *moment;
        bare.offsetMinutes.reset();
        FUZZ_CHECK((fields[0] && ParseExifDateTime(*fields[0]) == bare) ||
                   (fields[2] && ParseExifDateTime(*fields[2]) == bare));
    }
    return 0;
}
