#include "platform/testing/faulty_file_system.h"

namespace chronak::faults {

const char* FsOpName(FsOp op)
{
    // Same order as FsOp, whose value is the index here; the assertion below compares the number
    // of names, not their order.
    static constexpr const char* kNames[] = {
        "FullPathName", "QueryVolume", "FindEntry",         "FindFirst",
        "FindNext",    "FindClose",            "GetAttributes", "SetAttributes",
        "OpenForTimes", "SetTimes",       "CloseHandle",       "SystemTimeToFileTime",
        "ReadSavedTimes", "RestoreSavedTimes",
    };
    static_assert(std::size(kNames) == static_cast<std::size_t>(FsOp::Count));
    return kNames[static_cast<std::size_t>(op)];
}

FaultyFileSystem::FaultyFileSystem(IFileSystem& inner) : ForwardingFileSystem(inner) {}

void FaultyFileSystem::FailAt(FsOp op, unsigned nthCall, DWORD code)
{
    // Stored as an absolute call number: after 3 calls, nthCall 2 is kept as 5, so the fifth call
    // fails. Zero stays zero and matches every call. A new fault replaces the one armed before for
    // the same operation.
    m_faults[Index(op)] = Fault{true, nthCall == 0 ? 0 : m_calls[Index(op)] + nthCall, code};
}

void FaultyFileSystem::Clear()
{
    // Disarms the faults but keeps the counts, so Calls goes on from where it was.
    m_faults = {};
}

bool FaultyFileSystem::Fails(FsOp op, const std::string& path)
{
    // The hook runs before the count goes up, so Calls does not yet include this call, and a
    // FailAt(op, 1) made inside the hook hits this very call.
    if (beforeCall) {
        beforeCall(op, path);
    }
    const unsigned call = ++m_calls[Index(op)];
    const Fault& fault = m_faults[Index(op)];
    if (!fault.armed || (fault.nth != 0 && fault.nth != call)) {
        return false;
    }
    // Set last, so that nothing the hook did can replace the code the caller reads.
    SetLastError(fault.code);
    return true;
}

DWORD FaultyFileSystem::FullPathName(const std::string& path, std::string& fullPath)
{
    return Fails(FsOp::FullPathName, path) ? 0 : ForwardingFileSystem::FullPathName(path, fullPath);
}

BOOL FaultyFileSystem::QueryVolume(const std::string& rootPath)
{
    return Fails(FsOp::QueryVolume, rootPath) ? FALSE : ForwardingFileSystem::QueryVolume(rootPath);
}

BOOL FaultyFileSystem::FindEntry(HANDLE folder, const std::string& path, FindData& entry)
{
    return Fails(FsOp::FindEntry, path) ? FALSE : ForwardingFileSystem::FindEntry(folder, path, entry);
}

HANDLE FaultyFileSystem::FindFirst(HANDLE folder, const std::string& pattern, FindData& entry)
{
    return Fails(FsOp::FindFirst, pattern) ? INVALID_HANDLE_VALUE
                                                : ForwardingFileSystem::FindFirst(folder, pattern, entry);
}

BOOL FaultyFileSystem::FindNext(HANDLE find, FindData& entry)
{
    return Fails(FsOp::FindNext, {}) ? FALSE : ForwardingFileSystem::FindNext(find, entry);
}

BOOL FaultyFileSystem::FindClose(HANDLE find)
{
    if (Fails(FsOp::FindClose, {})) {
        // The real close may overwrite the last error, so the injected code is saved first and put
        // back after it. The handle is gone although FALSE is returned; the caller must not close
        // it again.
        const DWORD code = GetLastError();
        ForwardingFileSystem::FindClose(find);
        SetLastError(code);
        return FALSE;
    }
    return ForwardingFileSystem::FindClose(find);
}

DWORD FaultyFileSystem::GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo)
{
    if (Fails(FsOp::GetAttributes, path)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    // The memo is the caller's own, so emptying it also makes later calls that are given it do
    // without the facts of the earlier lookup.
    if (attributesLookAgain) {
        memo = {};
    }
    return ForwardingFileSystem::GetAttributes(folder, path, memo);
}

BOOL FaultyFileSystem::SetAttributes(HANDLE folder, const std::string& path, DWORD attributes, EntryMemo& memo)
{
    return Fails(FsOp::SetAttributes, path) ? FALSE : ForwardingFileSystem::SetAttributes(folder, path, attributes, memo);
}

HANDLE FaultyFileSystem::OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo)
{
    return Fails(FsOp::OpenForTimes, path) ? INVALID_HANDLE_VALUE
                                                  : ForwardingFileSystem::OpenForTimes(folder, path, memo);
}

BOOL FaultyFileSystem::SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite)
{
    return Fails(FsOp::SetTimes, {}) ? FALSE
                                        : ForwardingFileSystem::SetTimes(file, creation, lastAccess, lastWrite);
}

BOOL FaultyFileSystem::SetPreciseTimes(HANDLE file, const FILETIME* creation, const PreciseTime* lastAccess,
                                       const PreciseTime* lastWrite)
{
    // Shares the count of SetTimes: with one call to each method, a fault armed for the second
    // call hits whichever comes second.
    return Fails(FsOp::SetTimes, {}) ? FALSE
                                     : ForwardingFileSystem::SetPreciseTimes(file, creation, lastAccess, lastWrite);
}

BOOL FaultyFileSystem::CloseHandle(HANDLE handle)
{
    if (Fails(FsOp::CloseHandle, {})) {
        const DWORD code = GetLastError();
        ForwardingFileSystem::CloseHandle(handle);
        SetLastError(code);
        return FALSE;
    }
    return ForwardingFileSystem::CloseHandle(handle);
}

BOOL FaultyFileSystem::SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime)
{
    return Fails(FsOp::SystemTimeToFileTime, {}) ? FALSE : ForwardingFileSystem::SystemTimeToFileTime(fields, fileTime);
}

BOOL FaultyFileSystem::ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                                      FileRecord& record)
{
    return Fails(FsOp::ReadSavedTimes, path) ? FALSE : ForwardingFileSystem::ReadSavedTimes(folder, path, memo, record);
}

RestoreOutcome FaultyFileSystem::RestoreSavedTimes(const FileRecord& record, EntryMemo& folder)
{
    return Fails(FsOp::RestoreSavedTimes, record.path) ? RestoreOutcome::Failed
                                                       : ForwardingFileSystem::RestoreSavedTimes(record, folder);
}

}  // namespace chronak::faults
