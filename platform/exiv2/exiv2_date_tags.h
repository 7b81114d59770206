// The date tags of an open photo file through Exiv2, the same on both systems: each back-end
// opens the file its own way and hands its bytes here, never a path.
#pragma once

#include "platform/api/photo_metadata.h"
#include "platform/exiv2/photo_file_bytes.h"

namespace chronak {

// The tags of the file's first kPhotoMostRead bytes, read by the file's own structure: a JPEG's
// segments by their lengths up to its Exif block, every other format Exiv2 reads (TIFF and the raw
// formats on it, PNG, WebP, and the ISO-media formats HEIC, HEIF, AVIF and CR3) through Exiv2's
// own seeks. False when the file is no photo Exiv2 reads, or a broken one; tags are then all none.
bool ReadExiv2DateTags(IPhotoFileBytes& file, PhotoDateTags& tags);

}  // namespace chronak
