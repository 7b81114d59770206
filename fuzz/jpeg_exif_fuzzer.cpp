// The walk of a JPEG's segments to its Exif block over arbitrary files, read in pieces as a file
// system may answer: the first input byte is the most a read answers (0: all asked for), the
// second how much of the file the view takes (0: all of it), the rest is the file. The walk must
// find what a plain walk over the whole view finds, and every read must give the view's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/exiv2/jpeg_exif.h"

using namespace chronak;

namespace {

class MemoryBytes final : public IPhotoFileBytes {
public:
    MemoryBytes(const std::string& file, std::size_t most) : m_file(file), m_most(most) {}
    std::uint64_t Size() const override { return m_file.size(); }
    std::int64_t ReadAt(std::uint64_t offset, unsigned char* into, std::size_t count) override
    {
        if (offset >= m_file.size()) {
            return 0;
        }
        std::size_t got = std::min<std::size_t>(count, m_file.size() - static_cast<std::size_t>(offset));
        if (m_most != 0) {
            got = std::min(got, m_most);
        }
        std::memcpy(into, m_file.data() + offset, got);
        return static_cast<std::int64_t>(got);
    }
    const unsigned char* Map(std::size_t) override { return nullptr; }
    void Unmap() override {}

private:
    const std::string& m_file;
    std::size_t m_most;
};

// The rule written plainly over the whole view at once.
JpegExif PlainWalk(const std::string& file)
{
    JpegExif result;
    const auto byte = [&file](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    if (file.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8) {
        return result;
    }
    std::size_t i = 2;
    const auto nextMarker = [&]() -> int {
        while (i < file.size() && byte(i) != 0xFF) {
            ++i;
        }
        while (i < file.size() && byte(i) == 0xFF) {
            ++i;
        }
        return i < file.size() ? byte(i++) : -1;
    };
    int marker = nextMarker();
    if (marker < 0) {
        result.found = JpegExif::Found::Broken;
        return result;
    }
    result.found = JpegExif::Found::None;
    while (marker >= 0 && marker != 0xDA && marker != 0xD9) {
        const bool hasLength = (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xE0 && marker <= 0xEF) ||
                               marker == 0xDB || marker == 0xDD || marker == 0xFE;
        if (hasLength) {
            if (i + 2 > file.size()) {
                result.found = JpegExif::Found::Broken;
                return result;
            }
            const std::size_t size = std::size_t{byte(i)} << 8 | byte(i + 1);
            if (size < 2 || i + size > file.size()) {
                result.found = JpegExif::Found::Broken;
                return result;
            }
            if (marker == 0xE1 && size >= 8 && file.compare(i + 2, 6, std::string("Exif\0\0", 6)) == 0) {
                result.found = JpegExif::Found::Block;
                result.offset = i + 8;
                result.length = size - 8;
                return result;
            }
            i += size;
        }
        marker = nextMarker();
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t most = data[0];
    const std::string whole(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t view = data[1] == 0 ? whole.size() : std::min<std::size_t>(whole.size(), data[1] * 16u);

    MemoryBytes bytes(whole, most);
    PhotoFileReader reader(bytes, view);
    const JpegExif found = FindJpegExif(reader);
    const JpegExif expected = PlainWalk(whole.substr(0, view));
    FUZZ_CHECK(found.found == expected.found);
    if (found.found == JpegExif::Found::Block) {
        FUZZ_CHECK(found.offset == expected.offset && found.length == expected.length);
        FUZZ_CHECK(found.offset + found.length <= view);
    }

    // Reads anywhere, of any length, give the view's bytes and stop at its end.
    for (std::size_t at = 0; at < view + 3; at += 1 + at / 2) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{5}, std::size_t{4096}, std::size_t{70000}}) {
            std::string got(count, '\0');
            const std::int64_t read = reader.Read(at, reinterpret_cast<unsigned char*>(got.data()), count);
            const std::size_t there = at < view ? std::min(count, view - at) : 0;
            FUZZ_CHECK(read == static_cast<std::int64_t>(there));
            FUZZ_CHECK(got.compare(0, there, whole, std::min(at, whole.size()), there) == 0);
        }
    }
    return 0;
}
