#include "stamp/photo_date_rule.h"

#include "platform/api/local_time.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak {

namespace {

// A file time's step: what a file keeps of a fraction of a second on every system.
constexpr std::int32_t kFileTimeStep = 100;

std::optional<PreciseTime> LocalInstant(const CalendarDay& day, int hour, int minute, int second,
                                        std::int32_t nanoseconds)
{
    std::int64_t instant = 0;
    if (!InstantFromLocalFields(day.year, day.month, day.day, hour, minute, second, -1, instant)) {
        return std::nullopt;
    }
    return PreciseTime{instant, nanoseconds - nanoseconds % kFileTimeStep};
}

}  // namespace

std::optional<PreciseTime> InstantOfSourceMoment(const SourceMoment& moment, std::int32_t dayTime)
{
    if (const auto* instant = std::get_if<Instant>(&moment)) {
        return PreciseTime{instant->seconds, instant->nanoseconds - instant->nanoseconds % kFileTimeStep};
    }
    if (const auto* reading = std::get_if<WallClockReading>(&moment)) {
        return LocalInstant(reading->day, reading->hour, reading->minute, reading->second, reading->nanoseconds);
    }
    const auto& day = std::get<CalendarDay>(moment);
    return LocalInstant(day, dayTime / 3600, dayTime / 60 % 60, dayTime % 60, 0);
}

std::optional<RuleTarget> PhotoDateRule::TargetFor(const RuleFile& file) const
{
    SourceFile source(m_fs, file.folder, file.path, m_folderNames, m_userPattern ? &*m_userPattern : nullptr,
                      m_settings);
    for (const MomentSource which : m_settings.order) {
        const auto moment = SourceRow(which).read(source);
        if (!moment) {
            continue;
        }
        // A date the zone cannot name is no date: the next source may have one.
        if (const auto time = InstantOfSourceMoment(*moment, m_settings.dayTime)) {
            return RuleTarget{FileTimes{*time, *time, *time}, which};
        }
    }
    return std::nullopt;
}

std::string NamePatternRefusal(const std::string& pattern, PatternFault fault)
{
    unsigned why = IDS_PATTERN_EMPTY;
    switch (fault) {
    case PatternFault::Empty: why = IDS_PATTERN_EMPTY; break;
    case PatternFault::TooLong: why = IDS_PATTERN_TOO_LONG; break;
    case PatternFault::NoName: why = IDS_PATTERN_NO_NAME; break;
    case PatternFault::RepeatedPlaceholder: why = IDS_PATTERN_REPEATED; break;
    case PatternFault::NoYear: why = IDS_PATTERN_NO_YEAR; break;
    case PatternFault::NoMonth: why = IDS_PATTERN_NO_MONTH; break;
    case PatternFault::NoDay: why = IDS_PATTERN_NO_DAY; break;
    case PatternFault::IncompleteTime: why = IDS_PATTERN_INCOMPLETE_TIME; break;
    }
    return ResText(IDS_PATTERN_REFUSED, {pattern, ResText(why)});
}

void PhotoDateRule::Describe(JournalHeader& header) const
{
    header.kind = TargetKind::PhotoDate;
    header.moment = CTimeValue(0);
    header.seconds = 0;
}

}  // namespace chronak
