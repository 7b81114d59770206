#pragma once

#include "platform/api/file_system.h"
#include "platform/posix/posix_medium.h"

namespace chronak {

// The Windows file operations in their POSIX meaning: '/' is the only separator, text is UTF-8,
// a symbolic link in the last component is never followed, FIFOs, sockets and devices are
// never opened for I/O, times are set to the second with 0 ns. Linux has no call that sets a
// birth time: a creation time handed to SetTimes goes to user.DOSATTRIB, where Samba looks
// for it, and FindEntry reads it from there before the birth time the file system keeps.
class PosixFileSystem final : public IFileSystem {
public:
    DWORD FullPathName(const std::string& path, std::string& fullPath) override;
    BOOL QueryVolume(const std::string& rootPath) override;
    BOOL FindEntry(HANDLE folder, const std::string& path, FindData& entry) override;
    HANDLE FindFirst(HANDLE folder, const std::string& pattern, FindData& entry) override;
    BOOL FindNext(HANDLE find, FindData& entry) override;
    BOOL FindClose(HANDLE find) override;
    DWORD GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo) override;
    BOOL SetAttributes(HANDLE folder, const std::string& path, DWORD attributes, EntryMemo& memo) override;
    HANDLE OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo) override;
    BOOL SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                     const FILETIME* lastWrite) override;
    BOOL SetPreciseTimes(HANDLE file, const FILETIME* creation, const PreciseTime* lastAccess,
                         const PreciseTime* lastWrite) override;
    BOOL CloseHandle(HANDLE handle) override;
    BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) override;
    BOOL ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                        FileRecord& record) override;
    std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, RecordReach& reach) override;
    std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, EntryMemo& folder,
                                                  RecordReach& reach) override;

private:
    // Whether a medium may store another moment than the one written is asked once per mount.
    posix::MountGrains m_mountGrains;
};

// The attribute word of an entry from its mode and its name.
DWORD AttributesFromMode(unsigned mode, const std::string& name);

// The last component of a path, trailing separators ignored.
std::string LastComponent(const std::string& path);

}  // namespace chronak
