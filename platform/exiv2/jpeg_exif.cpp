#include "platform/exiv2/jpeg_exif.h"

#include <cstring>

namespace chronak {

namespace {

constexpr int kStartOfScan = 0xDA;
constexpr int kEndOfImage = 0xD9;
constexpr int kApp1 = 0xE1;

// The markers Exiv2 reads a length after; the others stand alone.
bool HasLength(int marker)
{
    return (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB ||
           marker == 0xDD || marker == 0xFE || marker == kStartOfScan;
}

class Bytes {
public:
    explicit Bytes(PhotoFileReader& reader) : m_reader(reader) {}

    // The byte at the position, moving on; -1 at the end or for a failed read.
    int Next()
    {
        unsigned char byte = 0;
        if (m_reader.Read(m_position, &byte, 1) != 1) {
            return -1;
        }
        ++m_position;
        return byte;
    }

    // Anything up to the next 0xFF, then its fill bytes: the marker, or -1 where the file ends.
    int NextMarker()
    {
        int c = Next();
        while (c != 0xFF) {
            if (c < 0) {
                return -1;
            }
            c = Next();
        }
        while (c == 0xFF) {
            c = Next();
        }
        return c;
    }

    bool Take(unsigned char* into, std::size_t count)
    {
        if (m_reader.Read(m_position, into, count) != static_cast<std::int64_t>(count)) {
            return false;
        }
        m_position += count;
        return true;
    }

    std::uint64_t Position() const { return m_position; }
    std::uint64_t Left() const { return m_reader.Size() - m_position; }
    void MoveTo(std::uint64_t position) { m_position = position; }

private:
    PhotoFileReader& m_reader;
    std::uint64_t m_position = 0;
};

}  // namespace

JpegExif FindJpegExif(PhotoFileReader& reader)
{
    JpegExif result;
    Bytes bytes(reader);
    unsigned char start[2] = {};
    if (!bytes.Take(start, 2) || start[0] != 0xFF || start[1] != 0xD8) {
        return result;
    }
    int marker = bytes.NextMarker();
    if (marker < 0) {
        result.found = JpegExif::Found::Broken;
        return result;
    }
    result.found = JpegExif::Found::None;
    while (marker >= 0 && marker != kStartOfScan && marker != kEndOfImage) {
        if (HasLength(marker)) {
            unsigned char field[2] = {};
            if (!bytes.Take(field, 2)) {
                result.found = JpegExif::Found::Broken;
                return result;
            }
            // The length counts its own two bytes.
            const std::uint64_t size = std::uint64_t{field[0]} << 8 | field[1];
            if (size < 2 || size - 2 > bytes.Left()) {
                result.found = JpegExif::Found::Broken;
                return result;
            }
            const std::uint64_t body = bytes.Position();
            static const unsigned char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
            unsigned char signature[6] = {};
            if (marker == kApp1 && size >= 8 && bytes.Take(signature, 6) &&
                std::memcmp(signature, kExif, sizeof kExif) == 0) {
                result.found = JpegExif::Found::Block;
                result.offset = bytes.Position();
                result.length = size - 8;
                return result;
            }
            bytes.MoveTo(body + size - 2);
        }
        marker = bytes.NextMarker();
    }
    return result;
}

}  // namespace chronak
