// A file system that hands every call to another one unchanged: the base of a wrapper that
// changes or watches only some calls, so that a call the wrapper does not name still reaches the
// system.
#pragma once

#include <string>

#include "platform/api/file_system.h"
#include "platform/api/recorded_entry.h"

namespace chronak {

class ForwardingFileSystem : public IFileSystem {
public:
    // Keeps a reference and owns nothing: the inner system must outlive this object.
    explicit ForwardingFileSystem(IFileSystem& inner) : m_inner(inner) {}

    DWORD FullPathName(const std::string& path, std::string& fullPath) override
    {
        return m_inner.FullPathName(path, fullPath);
    }
    BOOL QueryVolume(const std::string& rootPath) override { return m_inner.QueryVolume(rootPath); }
    BOOL FindEntry(HANDLE folder, const std::string& path, FindData& entry) override
    {
        return m_inner.FindEntry(folder, path, entry);
    }
    HANDLE FindFirst(HANDLE folder, const std::string& pattern, FindData& entry) override
    {
        return m_inner.FindFirst(folder, pattern, entry);
    }
    BOOL FindNext(HANDLE find, FindData& entry) override { return m_inner.FindNext(find, entry); }
    BOOL FindClose(HANDLE find) override { return m_inner.FindClose(find); }
    DWORD GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo) override
    {
        return m_inner.GetAttributes(folder, path, memo);
    }
    BOOL SetAttributes(HANDLE folder, const std::string& path, DWORD attributes, EntryMemo& memo) override
    {
        return m_inner.SetAttributes(folder, path, attributes, memo);
    }
    HANDLE OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo) override
    {
        return m_inner.OpenForTimes(folder, path, memo);
    }
    BOOL SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                  const FILETIME* lastWrite) override
    {
        return m_inner.SetTimes(file, creation, lastAccess, lastWrite);
    }
    BOOL SetPreciseTimes(HANDLE file, const FILETIME* creation, const PreciseTime* lastAccess,
                         const PreciseTime* lastWrite) override
    {
        return m_inner.SetPreciseTimes(file, creation, lastAccess, lastWrite);
    }
    BOOL CloseHandle(HANDLE handle) override { return m_inner.CloseHandle(handle); }
    BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) override
    {
        return m_inner.SystemTimeToFileTime(fields, fileTime);
    }
    BOOL ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                        FileRecord& record) override
    {
        return m_inner.ReadSavedTimes(folder, path, memo, record);
    }
    std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, RecordReach& reach) override
    {
        return m_inner.ReachRecorded(record, reach);
    }
    std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, EntryMemo& folder,
                                                  RecordReach& reach) override
    {
        return m_inner.ReachRecorded(record, folder, reach);
    }
    using IFileSystem::RestoreSavedTimes;
    RestoreOutcome RestoreSavedTimes(const FileRecord& record, EntryMemo& folder) override
    {
        return m_inner.RestoreSavedTimes(record, folder);
    }

private:
    IFileSystem& m_inner;
};

}  // namespace chronak
