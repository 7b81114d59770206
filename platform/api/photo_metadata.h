// What a photo's own metadata says of the moment it was taken: the text of its date tags, read by
// the system's metadata library (Exiv2 on Linux, the Windows Imaging Component on Windows). The
// program reads the text itself (stamp/photo_date.h); this part only finds it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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
    // a device. Reads at most the first tens of MiB of the file. False when the file cannot be
    // read as a photo (not one, broken, a link, not reached); tags are then all none.
    virtual bool ReadDateTags(HANDLE folder, const std::string& path, PhotoDateTags& tags) = 0;
};

// How much of a file a reader takes. A JPEG's Exif lies in its first 64 KiB; a first look of 1 MiB
// finds it, and most TIFF-based raw files' too. Where it finds no date, the file is read on up to
// the bound, which also bounds what a hostile file can make the process hold.
inline constexpr std::size_t kPhotoFirstLook = std::size_t{1} << 20;
inline constexpr std::size_t kPhotoMostRead = std::size_t{64} << 20;

// The tags of a file read in those two steps: readUpTo(bytes, limit) reads on until bytes holds
// limit or the whole file, known(bytes) says whether the first look is an image format the library
// reads, tagsOf(bytes, tags) finds the tags. A first look that found a date, or held the whole
// file, is the answer; a file of no known format is never read past it.
template <typename ReadUpTo, typename Known, typename TagsOf>
bool ReadTagsInTwoLooks(ReadUpTo&& readUpTo, Known&& known, TagsOf&& tagsOf, PhotoDateTags& tags)
{
    tags = {};
    std::vector<unsigned char> bytes;
    if (!readUpTo(bytes, kPhotoFirstLook) || !known(bytes)) {
        return false;
    }
    const bool read = tagsOf(bytes, tags);
    if ((read && (tags.original || tags.digitized)) || bytes.size() < kPhotoFirstLook) {
        return read;
    }
    if (!readUpTo(bytes, kPhotoMostRead)) {
        tags = {};
        return false;
    }
    return tagsOf(bytes, tags);
}

// The platform's own (chosen by the build).
IPhotoMetadata& DefaultPhotoMetadata();

using ScopedPhotoMetadata = ScopedReplacement<IPhotoMetadata, DefaultPhotoMetadata>;

inline IPhotoMetadata& PhotoMetadata()
{
    return ScopedPhotoMetadata::Current();
}

}  // namespace chronak
