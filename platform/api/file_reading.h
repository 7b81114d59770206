// A regular file's bytes for a reader that looks into it (a movie's boxes, a sidecar): opened as
// the photo reader opens a photo, through the folder's listing and never through a link, never
// waiting on a FIFO or a device, and without moving its last-access time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"

namespace chronak {

// A file's bytes as a reader asks for them: so many bytes at an offset. An open file is one,
// closed with the object; so are bytes in memory (sources/byte_source.h).
class IByteSource {
public:
    virtual ~IByteSource() = default;
    // Up to buffer.size() bytes from offset on; the count read, less only where the file ends
    // first (0 at or past its end); none where the read failed.
    virtual std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) = 0;
};

class IFileReading {
public:
    virtual ~IFileReading() = default;
    // The regular file at path, reached as the file system's calls reach it: through folder (the
    // open listing of the folder it lies in, or nullptr) and the last component of the path.
    // nullptr for anything else (a link, a folder, a FIFO, a device, not there, not readable).
    virtual std::unique_ptr<IByteSource> OpenRegular(HANDLE folder, const std::string& path) = 0;
};

// The platform's own (chosen by the build).
IFileReading& DefaultFileReading();

using ScopedFileReading = ScopedReplacement<IFileReading, DefaultFileReading>;

inline IFileReading& FileReading()
{
    return ScopedFileReading::Current();
}

}  // namespace chronak
