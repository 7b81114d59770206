// Google Takeout's JSON file beside an exported photo: which file of the folder belongs to a
// photo, and the moment it records, photoTakenTime (UTC seconds), else creationTime.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sources/byte_source.h"
#include "sources/source_moment.h"

namespace chronak {

// The names Takeout may have given photoName's sidecar, the likeliest first: NAME.supplemental-
// metadata.json and NAME.json, each cut to 51 characters in all where longer (NAME.suppl.json);
// for NAME(1).jpg those of NAME.jpg with the counter before .json (NAME.jpg(1).json); and for an
// edited photo (NAME-edited.jpg, NAME-bearbeitet.jpg where Takeout speaks German) those of its
// original after its own. A character is a UTF-8 sequence, any other byte one.
std::vector<std::string> TakeoutSidecarCandidates(std::string_view photoName);

// The first of those candidates that folderNames, sorted as std::ranges::sort sorts, holds.
std::optional<std::string> FindTakeoutSidecar(std::string_view photoName, std::span<const std::string> folderNames);

enum class NoSidecarMoment {
    TooLarge,     // longer than the bound
    NotJson,      // no JSON text, cut short, or nested deeper than a sidecar is
    NotAnObject,  // a JSON text, but no object
    NoTimestamp,  // neither photoTakenTime.timestamp nor creationTime.timestamp
    WrongType,    // a timestamp that is no string or number
    NotSeconds,   // a timestamp that is no whole count of seconds (other text, a fraction)
    OutOfRange,   // seconds outside the years 1 to 9999
    ReadFailed,   // the file could not be read
};

// A sidecar holds a few kilobytes; the bound keeps a hostile one from making the process hold more.
inline constexpr std::size_t kSidecarMostBytes = std::size_t{1} << 20;

// An Instant, or why none.
SourceReading<NoSidecarMoment> ReadTakeoutSidecar(std::string_view json);
// The same for the file's bytes, of which at most mostBytes are taken.
SourceReading<NoSidecarMoment> ReadTakeoutSidecar(IByteSource& file, std::size_t mostBytes = kSidecarMostBytes);

}  // namespace chronak
