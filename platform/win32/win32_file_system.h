#pragma once

#include <string>
#include <utility>

#include "platform/api/file_system.h"

namespace chronak {

// The Windows file operations themselves, through the wide calls. Windows reaches an entry by
// its path alone, so the folder handle stays unused. The memo FindEntry writes carries the
// entry's attributes, and the handle on which ReadSavedTimes read the saved times, opened as the
// stamp opens: OpenForTimes takes it over, so a journaled file is opened once. Failures leave
// the system's last error, which is the core's.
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
    std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, RecordReach& reach) override;
};

namespace win32 {

// What FindEntry learnt of an entry, carried in its memo through the calls on the same path: the
// attributes, and a handle opened as the stamp opens that OpenForTimes takes over. A handle
// nobody took is closed with the last copy of the memo.
class EntryFacts {
public:
    EntryFacts(std::string path, DWORD entryAttributes) : attributes(entryAttributes), m_path(std::move(path)) {}
    ~EntryFacts();
    EntryFacts(const EntryFacts&) = delete;
    EntryFacts& operator=(const EntryFacts&) = delete;

    static EntryMemo Memo(const void* issuer, const std::string& path, DWORD attributes);
    // The facts of a memo the issuer wrote for this very path; nullptr for any other memo.
    static const EntryFacts* Of(const EntryMemo& memo, const void* issuer, const std::string& path);

    // Shared by the copies of one memo: the calls change them through any of them.
    void KeepOpened(HANDLE file) const;
    HANDLE TakeOpened() const;
    mutable DWORD attributes;

private:
    std::string m_path;
    mutable HANDLE m_opened = INVALID_HANDLE_VALUE;
};

// CreateFile as the stamp opens: read and write access, others may only read; no backup
// semantics, so a folder is refused with access denied.
HANDLE OpenAsTheStampOpens(const std::wstring& path);

}  // namespace win32

}  // namespace chronak
