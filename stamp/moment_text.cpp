#include "stamp/moment_text.h"

#include <cstdio>
#include <utility>

#include "platform/api/file_time.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak {

namespace {

std::string TwoDigits(std::uint64_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string DayAndTimeText(CTimeValue moment)
{
    const auto fields = moment.LocalFields();
    if (!fields) {
        return "?";
    }
    char day[16];
    char time[16];
    std::snprintf(day, sizeof day, "%02d.%02d.%04d", fields->day, fields->month, fields->year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", fields->hour, fields->minute, fields->second);
    return ResText(IDS_DAY_AND_TIME, {day, time});
}

std::string UtcDayAndTimeText(const PreciseTime& time)
{
    constexpr std::int64_t kFirstOfYear1 = -62135596800;
    constexpr std::int64_t kLastOfYear9999 = 253402300799;
    if (time.seconds < kFirstOfYear1 || time.seconds > kLastOfYear9999) {
        return "@" + std::to_string(time.seconds);
    }
    const std::int64_t days = (time.seconds - kFirstOfYear1) / 86400 + kFirstOfYear1 / 86400;
    const std::int64_t ofDay = time.seconds - days * 86400;
    const CivilDate date = CivilFromDays(days);
    char day[32];
    char clock[32];
    std::snprintf(day, sizeof day, "%02u.%02u.%04d", date.day, date.month, static_cast<int>(date.year));
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                  static_cast<int>(ofDay % 60));
    return ResText(IDS_DAY_AND_TIME, {day, clock});
}

std::string ShiftOffsetText(std::int64_t seconds)
{
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    const std::uint64_t days = magnitude / 86400;
    const std::string hours = std::to_string(magnitude % 86400 / 3600);
    const unsigned daysId = ByCount(days, IDS_ADV_OFFSET_DAYS_ONE, IDS_ADV_OFFSET_DAYS_MANY);
    const std::string upToHours = days == 0 ? hours : ResText(daysId, {GermanNumber(days), hours});
    std::string text = ResText(IDS_ADV_OFFSET, {seconds < 0 ? "-" : "+", upToHours, TwoDigits(magnitude % 3600 / 60)});
    if (magnitude % 60 != 0) {
        text = ResText(IDS_ADV_OFFSET_SECONDS, {text, TwoDigits(magnitude % 60)});
    }
    return text;
}

std::vector<std::string> ChosenTimeNames(const TimeChoice& chosen)
{
    std::vector<std::string> names;
    const std::pair<bool, unsigned> times[] = {
        {chosen.creation, IDS_TIME_CREATED}, {chosen.lastWrite, IDS_TIME_MODIFIED}, {chosen.lastAccess, IDS_TIME_ACCESSED}};
    for (const auto& [isChosen, name] : times) {
        if (isChosen) {
            names.push_back(ResText(name));
        }
    }
    return names;
}

std::string MomentRangeText()
{
    const auto text = [](CTimeValue moment, bool day) {
        const auto fields = moment.LocalFields();
        char buffer[16] = "?";
        if (fields && day) {
            std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", fields->day, fields->month, fields->year);
        } else if (fields) {
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", fields->hour, fields->minute, fields->second);
        }
        return std::string(buffer);
    };
    return ResText(IDS_NO_STAMP_MOMENT,
                   {text(kFirstStorableMoment, true), text(kFirstStorableMoment, false),
                    text(kLastStorableMoment, true), text(kLastStorableMoment, false)});
}

std::optional<std::string> MomentRefusal(CTimeValue moment)
{
    if (moment.GetTime() > 0) {
        return std::nullopt;
    }
    return MomentRangeText();
}

}  // namespace chronak
