// Regular files opened for reading, for the photo reader and the readers of a file's moment.
#include "platform/posix/posix_read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/api/file_reading.h"
#include "platform/posix/posix_handle.h"

namespace chronak {

namespace posix {

// The look before the open keeps a device from being opened at all.
int OpenRegularFile(HANDLE folder, const std::string& path, std::uint64_t& size)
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
    size = static_cast<std::uint64_t>(opened.st_size);
    return fd;
}

}  // namespace posix

namespace {

class DescriptorFile final : public IByteSource {
public:
    explicit DescriptorFile(int fd) : m_fd(fd) {}

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override
    {
        std::size_t done = 0;
        // A read may come back short before the end; only 0 says the end is reached.
        while (done < buffer.size()) {
            const ssize_t got =
                ::pread(m_fd.get(), buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    posix::Descriptor m_fd;
};

class PosixFileReading final : public IFileReading {
public:
    std::unique_ptr<IByteSource> OpenRegular(HANDLE folder, const std::string& path) override
    {
        std::uint64_t size = 0;
        const int fd = posix::OpenRegularFile(folder, path, size);
        if (fd < 0) {
            return nullptr;
        }
        return std::make_unique<DescriptorFile>(fd);
    }
};

}  // namespace

IFileReading& DefaultFileReading()
{
    static PosixFileReading reading;
    return reading;
}

}  // namespace chronak
