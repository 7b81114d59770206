#include "stamp/photo_date_rule.h"

#include "platform/api/local_time.h"
#include "platform/api/photo_metadata.h"
#include "stamp/photo_date.h"

namespace chronak {

std::optional<FileTimes> PhotoDateRule::TargetFor(const RuleFile& file) const
{
    PhotoDateTags tags;
    if (!PhotoMetadata().ReadDateTags(file.folder, file.path, tags)) {
        return std::nullopt;
    }
    const auto moment = RecordedMomentOf(tags);
    if (!moment) {
        return std::nullopt;
    }
    std::int64_t instant = 0;
    if (moment->offsetMinutes) {
        instant = InstantWithOffset(*moment);
    } else if (!InstantFromLocalFields(moment->year, moment->month, moment->day, moment->hour, moment->minute,
                                       moment->second, -1, instant)) {
        // The zone has no reading of that day (before its rules begin, say): no instant to give.
        return std::nullopt;
    }
    const PreciseTime time{instant, 0};
    return FileTimes{time, time, time};
}

void PhotoDateRule::Describe(JournalHeader& header) const
{
    header.kind = TargetKind::PhotoDate;
    header.moment = CTimeValue(0);
    header.seconds = 0;
}

}  // namespace chronak
