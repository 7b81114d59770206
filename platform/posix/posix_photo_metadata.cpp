// The date tags of a photo through Exiv2, from the bytes of a descriptor this file opens itself.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/api/photo_metadata.h"
#include "platform/exiv2/exiv2_date_tags.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_read_file.h"

namespace chronak {

namespace {

// The bytes of a descriptor, read where they lie and mapped on request.
class DescriptorBytes final : public IPhotoFileBytes {
public:
    DescriptorBytes(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~DescriptorBytes() override { Unmap(); }
    DescriptorBytes(const DescriptorBytes&) = delete;
    DescriptorBytes& operator=(const DescriptorBytes&) = delete;

    std::uint64_t Size() const override { return m_size; }

    std::int64_t ReadAt(std::uint64_t offset, unsigned char* into, std::size_t count) override
    {
        for (;;) {
            const ssize_t got = ::pread(m_fd, into, count, static_cast<off_t>(offset));
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

    const unsigned char* Map(std::size_t size) override
    {
        Unmap();
        if (size == 0) {
            return nullptr;
        }
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        m_mapped = mapped;
        m_mappedLength = size;
        return static_cast<const unsigned char*>(mapped);
    }

    void Unmap() override
    {
        if (m_mapped != nullptr) {
            ::munmap(m_mapped, m_mappedLength);
            m_mapped = nullptr;
        }
    }

private:
    int m_fd;
    std::uint64_t m_size;
    void* m_mapped = nullptr;
    std::size_t m_mappedLength = 0;
};

class Exiv2PhotoMetadata final : public IPhotoMetadata {
public:
    bool ReadDateTags(HANDLE folder, const std::string& path, PhotoDateTags& tags) override
    {
        tags = {};
        std::uint64_t size = 0;
        const posix::Descriptor file(posix::OpenRegularFile(folder, path, size));
        if (file.get() < 0) {
            return false;
        }
        DescriptorBytes bytes(file.get(), size);
        return ReadExiv2DateTags(bytes, tags);
    }
};

}  // namespace

IPhotoMetadata& DefaultPhotoMetadata()
{
    static Exiv2PhotoMetadata metadata;
    return metadata;
}

}  // namespace chronak
