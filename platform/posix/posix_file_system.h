#pragma once

#include "platform/api/file_system.h"

namespace chronak {

// The Windows file operations in their POSIX meaning: '/' is the only separator, text is UTF-8,
// a symbolic link in the last component is never followed, FIFOs, sockets and devices are
// never opened for I/O, times are set to the second with 0 ns. Linux has no call that sets a
// birth time: a creation time handed to SetFileTime goes to user.DOSATTRIB, where Samba looks
// for it, and FindEntry reads it from there before the birth time the file system keeps.
class PosixFileSystem final : public IFileSystem {
public:
    DWORD GetFullPathName(const std::string& path, std::string& fullPath) override;
    BOOL GetVolumeInformation(const std::string& rootPath) override;
    BOOL FindEntry(const std::string& path, WIN32_FIND_DATAA& entry) override;
    HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA& entry) override;
    BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA& entry) override;
    BOOL FindClose(HANDLE find) override;
    DWORD GetFileAttributes(const std::string& path) override;
    BOOL SetFileAttributes(const std::string& path, DWORD attributes) override;
    HANDLE CreateFileForTimes(const std::string& path) override;
    BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                     const FILETIME* lastWrite) override;
    BOOL CloseHandle(HANDLE handle) override;
    BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) override;
};

// The attribute word of an entry from its mode and its name.
DWORD AttributesFromMode(unsigned mode, const std::string& name);

// The last component of a path, trailing separators ignored.
std::string LastComponent(const std::string& path);

}  // namespace chronak
