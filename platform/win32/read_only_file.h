// A regular file opened by its UTF-16 path for reading only what a reader asks of it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32/wide_text.h"

namespace chronak::win32 {

// A regular file opened for reading, others may go on reading and writing it; a link (a reparse
// point) is opened as itself and refused, and so is anything but a file on a disk. The reads
// leave its last-access time as it was (a run may be told to keep it): the handle asks the
// system not to move it, and where the system moved it all the same it is put back at the end.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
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
    ~ReadOnlyFile() { Close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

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

}  // namespace chronak::win32
