// The date tags of a photo through Exiv2, from the bytes of a handle this file opens itself by
// its UTF-16 path: Exiv2 is given bytes, never a path.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/api/photo_metadata.h"
#include "platform/exiv2/exiv2_date_tags.h"
#include "platform/win32/read_only_file.h"

namespace chronak {

namespace {

// The bytes of the open file, read at their offsets and mapped on request.
class HandleBytes final : public IPhotoFileBytes {
public:
    explicit HandleBytes(const win32::ReadOnlyFile& file) : m_file(file) {}
    ~HandleBytes() override { Unmap(); }
    HandleBytes(const HandleBytes&) = delete;
    HandleBytes& operator=(const HandleBytes&) = delete;

    std::uint64_t Size() const override { return m_file.Size(); }

    std::int64_t ReadAt(std::uint64_t offset, unsigned char* into, std::size_t count) override
    {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!::ReadFile(m_file.Get(), into, asked, &got, &at)) {
            return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        }
        return got;
    }

    const unsigned char* Map(std::size_t size) override
    {
        Unmap();
        if (size == 0) {
            return nullptr;
        }
        m_mapping = ::CreateFileMappingW(m_file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (m_mapping == nullptr) {
            return nullptr;
        }
        m_view = ::MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, size);
        if (m_view == nullptr) {
            Unmap();
            return nullptr;
        }
        return static_cast<const unsigned char*>(m_view);
    }

    void Unmap() override
    {
        if (m_view != nullptr) {
            ::UnmapViewOfFile(m_view);
            m_view = nullptr;
        }
        if (m_mapping != nullptr) {
            ::CloseHandle(m_mapping);
            m_mapping = nullptr;
        }
    }

private:
    const win32::ReadOnlyFile& m_file;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
};

class Exiv2PhotoMetadata final : public IPhotoMetadata {
public:
    // Windows reaches a file by its path alone: the folder's listing is not needed.
    bool ReadDateTags(HANDLE, const std::string& path, PhotoDateTags& tags) override
    {
        tags = {};
        const win32::ReadOnlyFile file(path);
        if (file.Get() == INVALID_HANDLE_VALUE) {
            return false;
        }
        HandleBytes bytes(file);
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
