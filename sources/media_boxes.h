// The moment an ISO base media or QuickTime file (MP4, MOV, 3GP, M4V) says it was recorded: Apple's
// com.apple.quicktime.creationdate in moov/meta (or moov/udta/meta, where ffmpeg writes it), which
// carries its zone, else the creation time of the movie header moov/mvhd (seconds since
// 1904-01-01 UTC). Only the boxes' headers and the few
// boxes that hold these are read, never the media data, and never more than a bound in all.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sources/byte_source.h"
#include "sources/source_moment.h"

namespace chronak {

enum class NoMediaMoment {
    NotMovieFile,    // the file does not begin with a box a movie file begins with
    NoMovieBox,      // its top-level boxes end without a moov
    NoMovieHeader,   // the moov holds no mvhd
    NoCreationTime,  // the mvhd's creation time is 0, and no Apple date stands beside it
    OutOfRange,      // a creation time after the year 9999
    Broken,          // a box whose size cannot be: below its header, past the box it lies in, past 2^64
    BoundReached,    // the bound on reading ended the search before an answer
    ReadFailed,      // the file could not be read
};

// Bytes read of a file in all: the headers of its boxes and the small boxes that hold a date.
inline constexpr std::uint64_t kMediaMostRead = std::uint64_t{1} << 20;

struct MediaReadOptions {
    // "Kamera speicherte Ortszeit": the camera wrote its local time where the movie header holds
    // UTC, so the header's value is a wall-clock reading, not an instant. Apple's date, which
    // names its zone, stays an instant.
    bool headerInLocalTime = false;
    // Bytes asked of the file in all reads together.
    std::uint64_t mostBytes = kMediaMostRead;
};

// An Instant (or a WallClockReading with headerInLocalTime), or why none.
SourceReading<NoMediaMoment> ReadMediaCreation(IByteSource& file, const MediaReadOptions& options = {});

// Apple's creation date as the key's text holds it: "2023-06-15T14:30:15+0200" (the offset also
// as "+02:00" or "Z", a fraction of the second after a dot allowed); none for any other text.
std::optional<Instant> ParseAppleCreationDate(std::string_view text);

}  // namespace chronak
