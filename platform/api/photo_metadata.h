// What a photo's own metadata says of the moment it was taken: the text of its date tags, read
// through Exiv2 on both systems, from a file each back-end opens its own way. The program reads
// the text itself (stamp/photo_date.h); this part only finds it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"

namespace chronak {

// The Exif tags of the moment a photo was taken and of its offset from UTC, as the file holds
// them; none where the file has no such tag.
struct PhotoDateTags {
    std::optional<std::string> original;         // DateTimeOriginal, "YYYY:MM:DD HH:MM:SS"
    std::optional<std::string> originalOffset;   // OffsetTimeOriginal, "+HH:MM"
    std::optional<std::string> digitized;        // DateTimeDigitized
    std::optional<std::string> digitizedOffset;  // OffsetTimeDigitized

    bool operator==(const PhotoDateTags&) const = default;
};

class IPhotoMetadata {
public:
    virtual ~IPhotoMetadata() = default;
    // The date tags of the regular file at path, reached as the file system's calls reach it:
    // through folder (the open listing of the folder it lies in, or nullptr) and the last
    // component of the path, never through a link in that component, never waiting on a FIFO or
    // a device. Reads only what holds the metadata, within the first kPhotoMostRead bytes. False
    // when the file cannot be read as a photo (not one, broken, a link, not reached); tags are
    // then all none.
    virtual bool ReadDateTags(HANDLE folder, const std::string& path, PhotoDateTags& tags) = 0;
};

// How much of a file a reader takes at most: the metadata of every format read lies well within
// it, and it bounds what a hostile file can make the process hold.
inline constexpr std::size_t kPhotoMostRead = std::size_t{64} << 20;

// The platform's own (chosen by the build).
IPhotoMetadata& DefaultPhotoMetadata();

using ScopedPhotoMetadata = ScopedReplacement<IPhotoMetadata, DefaultPhotoMetadata>;

inline IPhotoMetadata& PhotoMetadata()
{
    return ScopedPhotoMetadata::Current();
}

}  // namespace chronak
