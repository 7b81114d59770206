// The date tags of a photo through Exiv2, from the bytes of a handle this file opens itself by
// its UTF-16 path: Exiv2 is given bytes, never a path.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/api/photo_metadata.h"
#include "platform/exiv2/exiv2_date_tags.h"
#include "platform/win32/wide_text.h"

namespace chronak {

namespace {

// A regular file opened for reading, others may go on reading and writing it; a link (a reparse
// point) is opened as itself and refused, and so is anything but a file on a disk. The reads
// leave its last-access time as it was (a run may be told to keep it): the handle asks the
// system not to move it, and where the system moved it all the same it is put back at the end.
class PhotoFile {
public:
    explicit PhotoFile(const std::string& path)
    {
        std::wstring wide;
        if (!win32::WidePath(path, wide)) {
            return;
        }
        constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
        // Read where its structure leads, not from its start on.
        constexpr DWORD kFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_RANDOM_ACCESS;
        m_file = ::CreateFileW(wide.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, kShare, nullptr, OPEN_EXISTING,
                               kFlags, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_file = ::CreateFileW(wide.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
        } else {
            m_keepsAccessTime = ::GetFileTime(m_file, nullptr, &m_accessBefore, nullptr) != FALSE;
        }
        if (m_file == INVALID_HANDLE_VALUE) {
            return;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileType(m_file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(m_file, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            Close();
            return;
        }
        m_size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
        if (m_keepsAccessTime) {
            // All ones: the reads through this handle leave the last-access time as it is.
            const FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
            ::SetFileTime(m_file, nullptr, &keep, nullptr);
        }
    }
    ~PhotoFile() { Close(); }
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;

    HANDLE Get() const { return m_file; }
    std::uint64_t Size() const { return m_size; }

private:
    void Close()
    {
        if (m_file == INVALID_HANDLE_VALUE) {
            return;
        }
        FILETIME access{};
        if (m_keepsAccessTime && ::GetFileTime(m_file, nullptr, &access, nullptr) &&
            (access.dwLowDateTime != m_accessBefore.dwLowDateTime ||
             access.dwHighDateTime != m_accessBefore.dwHighDateTime)) {
            ::SetFileTime(m_file, nullptr, &m_accessBefore, nullptr);
        }
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::uint64_t m_size = 0;
    bool m_keepsAccessTime = false;
    FILETIME m_accessBefore{};
};

// The bytes of the open file, read at their offsets and mapped on request.
class HandleBytes final : public IPhotoFileBytes {
public:
    explicit HandleBytes(const PhotoFile& file) : m_file(file) {}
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
    const PhotoFile& m_file;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
};

class Exiv2PhotoMetadata final : public IPhotoMetadata {
public:
    // Windows reaches a file by its path alone: the folder's listing is not needed.
    bool ReadDateTags(HANDLE, const std::string& path, PhotoDateTags& tags) override
    {
        tags = {};
        const PhotoFile file(path);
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
