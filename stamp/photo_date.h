// The moment a photo's metadata records, read from the text of its Exif tags: the date and time
// "YYYY:MM:DD HH:MM:SS" and the offset from UTC "+HH:MM". The text is the file's, so hostile:
// every field is checked against its range, and a text of any other shape is no moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/api/photo_metadata.h"

namespace chronak {

// A camera's wall-clock reading, and where the file says so its offset from UTC.
struct RecordedMoment {
    int year = 0;  // 1 to 9999
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::optional<int> offsetMinutes;  // east of UTC positive; none: read as local time

    bool operator==(const RecordedMoment&) const = default;
};

// "2019:07:14 09:30:05", as Exif writes it; trailing NULs and blanks are allowed, as some cameras
// pad the field. None for any other text, for a day the calendar does not have, and for the
// "0000:00:00 00:00:00" and blank fields cameras write for no date.
std::optional<RecordedMoment> ParseExifDateTime(std::string_view text);

// What an offset tag says: "+02:00" or "-05:30" (at most 18 hours either way, minutes 0 to 59),
// trailing NULs and blanks allowed.
enum class OffsetReading {
    Given,    // minutes holds the offset
    Unknown,  // empty, or blanks and a colon, as Exif writes an offset not known: the time is local
    Broken,   // anything else
};
OffsetReading ParseExifOffset(std::string_view text, int& minutes);

// The moment the tags record: DateTimeOriginal with its offset, else DateTimeDigitized with its
// own. A date with an offset that cannot be read names no instant, and is none.
std::optional<RecordedMoment> RecordedMomentOf(const PhotoDateTags& tags);

// Seconds since 1970 UTC for a moment with an offset, from the calendar alone.
std::int64_t InstantWithOffset(const RecordedMoment& moment);

}  // namespace chronak
