#pragma once

#include "platform/api/file_system.h"

namespace chronak {

// The Windows file operations themselves, through the wide calls. Windows reaches an entry by
// its path alone, so the folder handle and the entry memo are not needed and stay unused; no
// memo is ever written. Failures leave the system's last error, which is the core's.
class Win32FileSystem final : public IFileSystem {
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
    BOOL CloseHandle(HANDLE handle) override;
    BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) override;
    BOOL ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                        FileRecord& record) override;
    RestoreOutcome RestoreSavedTimes(const FileRecord& record) override;
};

}  // namespace chronak
