// The date tags of a photo through Exiv2, from the bytes of a descriptor this file opens itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "platform/api/photo_metadata.h"
#include "platform/posix/posix_handle.h"

namespace chronak {

namespace {

// A regular file of the folder, opened for reading without following a link in the name, without
// waiting on a FIFO and without touching its last-access time (which a run may be told to keep);
// -1 for anything else. The look before the open keeps a device from being opened at all.
int OpenRegularFile(HANDLE folder, const std::string& path)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        return -1;
    }
    struct stat looked {};
    if (fstatat(at.folderFd, at.name, &looked, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(looked.st_mode)) {
        return -1;
    }
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(at.folderFd, at.name, kFlags | O_NOATIME);
    // O_NOATIME is only for the owner; a file of another user cannot have its times set anyway.
    if (fd < 0 && errno == EPERM) {
        fd = ::openat(at.folderFd, at.name, kFlags);
    }
    if (fd < 0) {
        return -1;
    }
    struct stat opened {};
    // Swapped between the look and the open: not the file that was looked at.
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads on from where bytes ends until it holds up to limit bytes or the file ends; false on a failure.
bool ReadUpTo(int fd, std::vector<unsigned char>& bytes, std::size_t limit)
{
    while (bytes.size() < limit) {
        const std::size_t had = bytes.size();
        // Grown a first look at a time: a small file never costs the whole bound.
        bytes.resize(std::min(limit, had + kPhotoFirstLook));
        const ssize_t got = ::pread(fd, bytes.data() + had, bytes.size() - had, static_cast<off_t>(had));
        if (got < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (got <= 0) {
            bytes.resize(had);
            return got == 0;
        }
        bytes.resize(had + static_cast<std::size_t>(got));
    }
    return true;
}

std::optional<std::string> TagText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end()) {
        return std::nullopt;
    }
    return found->toString();
}

// Whether Exiv2 knows the bytes' beginning as an image format it reads.
bool LooksLikeAnImage(const std::vector<unsigned char>& bytes)
{
    try {
        return Exiv2::ImageFactory::getType(bytes.data(), static_cast<long>(bytes.size())) != Exiv2::ImageType::none;
    } catch (...) {
        return false;
    }
}

// The tags in bytes; false when Exiv2 cannot read them as a photo. Every failure of the library,
// an exception of any kind, is a photo without a date: its input is the file's.
bool TagsOf(const std::vector<unsigned char>& bytes, PhotoDateTags& tags)
{
    tags = {};
    try {
        // The library reads the bytes in place, never copying them.
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        if (image.get() == nullptr) {
            return false;
        }
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        tags.original = TagText(exif, "Exif.Photo.DateTimeOriginal");
        tags.originalOffset = TagText(exif, "Exif.Photo.OffsetTimeOriginal");
        tags.digitized = TagText(exif, "Exif.Photo.DateTimeDigitized");
        tags.digitizedOffset = TagText(exif, "Exif.Photo.OffsetTimeDigitized");
        return true;
    } catch (...) {
        tags = {};
        return false;
    }
}

class Exiv2PhotoMetadata final : public IPhotoMetadata {
public:
    // Exiv2 writes its warnings about a broken file to standard error; a broken photo is only a
    // photo without a date here.
    Exiv2PhotoMetadata() { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); }

    bool ReadDateTags(HANDLE folder, const std::string& path, PhotoDateTags& tags) override
    {
        tags = {};
        const posix::Descriptor file(OpenRegularFile(folder, path));
        if (file.get() < 0) {
            return false;
        }
        return ReadTagsInTwoLooks(
            [&file](std::vector<unsigned char>& bytes, std::size_t limit) { return ReadUpTo(file.get(), bytes, limit); },
            LooksLikeAnImage, TagsOf, tags);
    }
};

}  // namespace

IPhotoMetadata& DefaultPhotoMetadata()
{
    static Exiv2PhotoMetadata metadata;
    return metadata;
}

}  // namespace chronak
