#include "platform/exiv2/photo_file_bytes.h"

#include <algorithm>
#include <cstring>

namespace chronak {

namespace {

// A page: the headers of a file's first parts, and a small Exif block with them, in one read;
// anything larger is read where it lies, straight into its own buffer.
constexpr std::size_t kFill = std::size_t{4} << 10;

}  // namespace

PhotoFileReader::PhotoFileReader(IPhotoFileBytes& file, std::uint64_t size) : m_file(file), m_size(size) {}

std::int64_t PhotoFileReader::ReadWhole(std::uint64_t offset, unsigned char* into, std::size_t count)
{
    std::size_t had = 0;
    while (had < count) {
        const std::int64_t got = m_file.ReadAt(offset + had, into + had, count - had);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        had += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(had);
}

std::int64_t PhotoFileReader::Read(std::uint64_t offset, unsigned char* into, std::size_t count)
{
    if (offset >= m_size || count == 0) {
        return 0;
    }
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset));
    const bool inWindow = m_window != nullptr && offset >= m_windowStart &&
                          offset - m_windowStart + count <= m_windowLength;
    if (!inWindow) {
        if (count >= kFill) {
            return ReadWhole(offset, into, count);
        }
        if (m_window == nullptr) {
            m_window.reset(new unsigned char[kFill]);
        }
        const std::size_t fill = static_cast<std::size_t>(std::min<std::uint64_t>(kFill, m_size - offset));
        const std::int64_t got = ReadWhole(offset, m_window.get(), fill);
        if (got < 0) {
            m_windowLength = 0;
            return -1;
        }
        m_windowStart = offset;
        m_windowLength = static_cast<std::size_t>(got);
        count = std::min(count, m_windowLength);
    }
    std::memcpy(into, m_window.get() + (offset - m_windowStart), count);
    return static_cast<std::int64_t>(count);
}

}  // namespace chronak
