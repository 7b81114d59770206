// Where a JPEG keeps its Exif block, found by walking its segments by their lengths, as Exiv2's
// JPEG reader walks them, but reading only each segment's marker and length: Exiv2 0.27 reads
// every segment before the one it needs whole. The file is hostile: every length is checked
// against the view.
#pragma once

#include <cstdint>

#include "platform/exiv2/photo_file_bytes.h"

namespace chronak {

struct JpegExif {
    enum class Found {
        NotAJpeg,  // no start-of-image marker at the beginning
        Broken,    // a segment runs past the end, or its length is less than its own field
        None,      // the image data or the end came first
        Block,     // offset and length name the TIFF structure after "Exif\0\0"
    };
    Found found = Found::NotAJpeg;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The first APP1 segment that begins with "Exif\0\0", before the start of scan.
JpegExif FindJpegExif(PhotoFileReader& reader);

}  // namespace chronak
