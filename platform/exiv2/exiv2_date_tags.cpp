#include "platform/exiv2/exiv2_date_tags.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <exiv2/exiv2.hpp>

#include "platform/exiv2/jpeg_exif.h"

namespace chronak {

namespace {

// Once, before the first read: Exiv2 reads the ISO-media formats only when told so, and writes
// its warnings about a broken file to standard error, where a broken photo is only one without a
// date here.
void PrepareLibrary()
{
    static const bool prepared = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::enableBMFF(true);
        return true;
    }();
    static_cast<void>(prepared);
}

// Exiv2's reads and seeks over the view, as its own memory reader answers them; it writes nothing.
// A format Exiv2 reads in place (TIFF and the raw formats on it) gets the view mapped, or where
// the system cannot map it, a copy.
class PhotoFileIo final : public Exiv2::BasicIo {
public:
    PhotoFileIo(PhotoFileReader& reader, IPhotoFileBytes& file) : m_reader(reader), m_file(file) {}
    ~PhotoFileIo() override { munmap(); }

    int open() override
    {
        m_position = 0;
        m_eof = false;
        return 0;
    }
    int close() override { return munmap(); }

    long write(const Exiv2::byte*, long) override { return 0; }
    long write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    void transfer(Exiv2::BasicIo&) override { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer"); }

    Exiv2::DataBuf read(long count) override
    {
        Exiv2::DataBuf buffer(std::clamp<long>(count, 0, static_cast<long>(size()) - m_position));
        buffer.size_ = read(buffer.pData_, buffer.size_);
        return buffer;
    }

    long read(Exiv2::byte* into, long count) override
    {
        const long left = static_cast<long>(size()) - m_position;
        const long allowed = std::clamp<long>(count, 0, left);
        if (allowed > 0) {
            const std::int64_t got =
                m_reader.Read(static_cast<std::uint64_t>(m_position), into, static_cast<std::size_t>(allowed));
            if (got != allowed) {
                m_failed = true;
                m_eof = true;
                return got < 0 ? 0 : static_cast<long>(got);
            }
            m_position += allowed;
        }
        if (count > left) {
            m_eof = true;
        }
        return allowed;
    }

    int getb() override
    {
        Exiv2::byte byte = 0;
        if (m_position >= static_cast<long>(size()) || read(&byte, 1) != 1) {
            m_eof = true;
            return EOF;
        }
        return byte;
    }

    int seek(long offset, Position from) override
    {
        long target = offset;
        if (from == BasicIo::cur) {
            target += m_position;
        } else if (from == BasicIo::end) {
            target += static_cast<long>(size());
        }
        if (target < 0) {
            return 1;
        }
        if (target > static_cast<long>(size())) {
            m_eof = true;
            return 1;
        }
        m_position = target;
        m_eof = false;
        return 0;
    }

    Exiv2::byte* mmap(bool writeable) override
    {
        if (writeable) {
            throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "mmap");
        }
        if (m_view == nullptr) {
            const auto length = static_cast<std::size_t>(size());
            m_view = m_file.Map(length);
            if (m_view == nullptr) {
                m_copy.reset(new unsigned char[length]);
                if (m_reader.Read(0, m_copy.get(), length) != static_cast<std::int64_t>(length)) {
                    m_copy.reset();
                    throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
                }
                m_view = m_copy.get();
            }
        }
        // Exiv2 asks for a writable pointer even to read; the mapping is read-only.
        return const_cast<Exiv2::byte*>(m_view);
    }

    int munmap() override
    {
        if (m_view != nullptr && m_copy == nullptr) {
            m_file.Unmap();
        }
        m_copy.reset();
        m_view = nullptr;
        return 0;
    }

    long tell() const override { return m_position; }
    size_t size() const override { return static_cast<size_t>(m_reader.Size()); }
    bool isopen() const override { return true; }
    int error() const override { return m_failed ? 1 : 0; }
    bool eof() const override { return m_eof; }
    std::string path() const override { return "photo"; }
#ifdef EXV_UNICODE_PATH
    std::wstring wpath() const override { return L"photo"; }
#endif

private:
    PhotoFileReader& m_reader;
    IPhotoFileBytes& m_file;
    long m_position = 0;
    bool m_eof = false;
    bool m_failed = false;
    const unsigned char* m_view = nullptr;
    std::unique_ptr<unsigned char[]> m_copy;
};

// The four tags, found in one pass by their IFD and number: building a key from its name for
// each look costs as much as decoding the whole block. The first of each counts, as Exiv2's
// own look by key finds it.
void TagsOf(const Exiv2::ExifData& exif, PhotoDateTags& tags)
{
    static const int photoIfd = Exiv2::ExifKey("Exif.Photo.DateTimeOriginal").ifdId();
    const auto take = [](std::optional<std::string>& tag, const Exiv2::Exifdatum& datum) {
        if (!tag) {
            tag = datum.toString();
        }
    };
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.ifdId() != photoIfd) {
            continue;
        }
        switch (datum.tag()) {
        case 0x9003: take(tags.original, datum); break;
        case 0x9004: take(tags.digitized, datum); break;
        case 0x9011: take(tags.originalOffset, datum); break;
        case 0x9012: take(tags.digitizedOffset, datum); break;
        default: break;
        }
    }
}

// The Exif block of a JPEG, decoded as Exiv2's JPEG reader decodes it.
bool TagsOfJpegBlock(PhotoFileReader& reader, const JpegExif& found, PhotoDateTags& tags)
{
    // A segment's length field bounds the block to less than 64 KiB.
    const auto length = static_cast<std::size_t>(found.length);
    std::unique_ptr<unsigned char[]> block(new unsigned char[length]);
    if (reader.Read(found.offset, block.get(), length) != static_cast<std::int64_t>(length)) {
        return false;
    }
    Exiv2::ExifData exif;
    if (Exiv2::ExifParser::decode(exif, block.get(), static_cast<std::uint32_t>(length)) == Exiv2::invalidByteOrder) {
        exif.clear();
    }
    TagsOf(exif, tags);
    return true;
}

}  // namespace

bool ReadExiv2DateTags(IPhotoFileBytes& file, PhotoDateTags& tags)
{
    tags = {};
    PrepareLibrary();
    PhotoFileReader reader(file, std::min<std::uint64_t>(file.Size(), kPhotoMostRead));
    // Every failure of the library, an exception of any kind, is a photo without a date: its
    // input is the file's.
    try {
        const JpegExif jpeg = FindJpegExif(reader);
        switch (jpeg.found) {
        case JpegExif::Found::Block:
            if (!TagsOfJpegBlock(reader, jpeg, tags)) {
                tags = {};
                return false;
            }
            return true;
        case JpegExif::Found::None: return true;
        case JpegExif::Found::Broken: return false;
        case JpegExif::Found::NotAJpeg: break;
        }
        Exiv2::BasicIo::AutoPtr io(new PhotoFileIo(reader, file));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
        if (image.get() == nullptr) {
            return false;
        }
        image->readMetadata();
        TagsOf(image->exifData(), tags);
        return true;
    } catch (...) {
        tags = {};
        return false;
    }
}

}  // namespace chronak
