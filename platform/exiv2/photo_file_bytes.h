// The bytes of one open photo file as each system reads them, and a reader over them that takes
// only the bytes asked for: Exiv2 and the JPEG walk seek through a file by its own structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace chronak {

// An open file of a back-end's own opening.
class IPhotoFileBytes {
public:
    virtual ~IPhotoFileBytes() = default;
    // The file's size as it was opened.
    virtual std::uint64_t Size() const = 0;
    // Up to count bytes from offset into into: how many came (0 at the end), or -1 for a failure.
    virtual std::int64_t ReadAt(std::uint64_t offset, unsigned char* into, std::size_t count) = 0;
    // The file's first size bytes in memory, read-only, until Unmap or the object's end; nullptr
    // where the system cannot map them.
    virtual const unsigned char* Map(std::size_t size) = 0;
    virtual void Unmap() = 0;
};

// Reads of a view of the file's first size bytes, the short ones from a window of a page, so that
// seeking from one header to the next does not read what lies between. The window is never
// zero-filled.
class PhotoFileReader {
public:
    PhotoFileReader(IPhotoFileBytes& file, std::uint64_t size);

    std::uint64_t Size() const { return m_size; }
    // Up to count bytes from offset, fewer only where the view ends; -1 for a failure.
    std::int64_t Read(std::uint64_t offset, unsigned char* into, std::size_t count);

private:
    // count bytes of the file from offset (fewer at its end), read until they are there.
    std::int64_t ReadWhole(std::uint64_t offset, unsigned char* into, std::size_t count);

    IPhotoFileBytes& m_file;
    std::uint64_t m_size;
    std::unique_ptr<unsigned char[]> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
};

}  // namespace chronak
