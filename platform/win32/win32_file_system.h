#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/api/file_system.h"
#include "platform/api/time_grain.h"

namespace chronak {

namespace win32 {
struct VolumeMemo;
}

// The Windows file operations themselves, through the wide calls. Windows reaches an entry by
// its path alone; the folder handle is the listing of the folder, whose last entries answer a
// lookup of a plain file in it without a second look. The memo FindEntry writes carries the
// entry's attributes, and the handle opened as the stamp opens, on which ReadSavedTimes reads the
// saved times: OpenForTimes takes it over, so a file is opened once. One made for a run keeps
// what it learns of the volumes it meets until the run ends. Failures leave the system's last
// error, which is the core's.
class Win32FileSystem final : public IFileSystem {
public:
    Win32FileSystem();
    ~Win32FileSystem() override;
    Win32FileSystem(const Win32FileSystem&) = delete;
    Win32FileSystem& operator=(const Win32FileSystem&) = delete;

    std::unique_ptr<IFileSystem> ForOneRun() override;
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

private:
    explicit Win32FileSystem(std::unique_ptr<win32::VolumeMemo> volumes);

    // A run's; none outside one, where every call asks the system.
    std::unique_ptr<win32::VolumeMemo> m_volumes;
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

    static EntryMemo Memo(const void* issuer, const std::string& path, DWORD attributes,
                          HANDLE opened = INVALID_HANDLE_VALUE);
    // The facts of a memo the issuer wrote for this very path; nullptr for any other memo.
    static const EntryFacts* Of(const EntryMemo& memo, const void* issuer, const std::string& path);

    // Shared by the copies of one memo: the calls change them through any of them.
    void KeepOpened(HANDLE file) const;
    HANDLE Opened() const { return m_opened; }
    HANDLE TakeOpened() const;
    mutable DWORD attributes;

private:
    std::string m_path;
    mutable HANDLE m_opened = INVALID_HANDLE_VALUE;
};

// CreateFile as the stamp opens: read and write access, others may only read; no backup
// semantics, so a folder is refused with access denied.
HANDLE OpenAsTheStampOpens(const std::wstring& path);

// What a run learnt of the volumes it met: whether a root answered, and per folder (a plain file
// lies on the volume of its folder) the volume's serial number and medium. A volume swapped
// between two runs is asked anew by the next.
struct VolumeMemo {
    std::set<std::wstring> answered;         // the roots that answered
    std::map<std::string, DWORD> serials;   // by folder, as the system's final path names it
    std::map<std::string, TimeGrain> grains;
};

// The folder part of a final path, which names the volume a plain file in it lies on.
std::string FolderOfFinalPath(const std::string& path);

}  // namespace win32

}  // namespace chronak
