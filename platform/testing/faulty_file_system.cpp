#include "platform/testing/faulty_file_system.h"

namespace chronak::testing {

const char* FsOpName(FsOp op)
{
    static constexpr const char* kNames[] = {
        "GetFullPathName", "GetVolumeInformation", "FindEntry",         "FindFirstFile",
        "FindNextFile",    "FindClose",            "GetFileAttributes", "SetFileAttributes",
        "CreateFileForTimes", "SetFileTime",       "CloseHandle",       "SystemTimeToFileTime",
    };
    static_assert(std::size(kNames) == static_cast<std::size_t>(FsOp::Count));
    return kNames[static_cast<std::size_t>(op)];
}

FaultyFileSystem::FaultyFileSystem(IFileSystem& inner) : m_inner(inner) {}

void FaultyFileSystem::FailAt(FsOp op, unsigned nthCall, DWORD code)
{
    m_faults[Index(op)] = Fault{true, nthCall == 0 ? 0 : m_calls[Index(op)] + nthCall, code};
}

void FaultyFileSystem::Clear()
{
    m_faults = {};
}

bool FaultyFileSystem::Fails(FsOp op, const std::string& path)
{
    if (beforeCall) {
        beforeCall(op, path);
    }
    const unsigned call = ++m_calls[Index(op)];
    const Fault& fault = m_faults[Index(op)];
    if (!fault.armed || (fault.nth != 0 && fault.nth != call)) {
        return false;
    }
    SetLastError(fault.code);
    return true;
}

DWORD FaultyFileSystem::GetFullPathName(const std::string& path, std::string& fullPath)
{
    return Fails(FsOp::GetFullPathName, path) ? 0 : m_inner.GetFullPathName(path, fullPath);
}

BOOL FaultyFileSystem::GetVolumeInformation(const std::string& rootPath)
{
    return Fails(FsOp::GetVolumeInformation, rootPath) ? FALSE : m_inner.GetVolumeInformation(rootPath);
}

BOOL FaultyFileSystem::FindEntry(const std::string& path, WIN32_FIND_DATAA& entry)
{
    return Fails(FsOp::FindEntry, path) ? FALSE : m_inner.FindEntry(path, entry);
}

HANDLE FaultyFileSystem::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA& entry)
{
    return Fails(FsOp::FindFirstFile, pattern) ? INVALID_HANDLE_VALUE
                                                : m_inner.FindFirstFile(pattern, entry);
}

BOOL FaultyFileSystem::FindNextFile(HANDLE find, WIN32_FIND_DATAA& entry)
{
    return Fails(FsOp::FindNextFile, {}) ? FALSE : m_inner.FindNextFile(find, entry);
}

BOOL FaultyFileSystem::FindClose(HANDLE find)
{
    if (Fails(FsOp::FindClose, {})) {
        const DWORD code = GetLastError();
        m_inner.FindClose(find);
        SetLastError(code);
        return FALSE;
    }
    return m_inner.FindClose(find);
}

DWORD FaultyFileSystem::GetFileAttributes(const std::string& path)
{
    return Fails(FsOp::GetFileAttributes, path) ? INVALID_FILE_ATTRIBUTES
                                                 : m_inner.GetFileAttributes(path);
}

BOOL FaultyFileSystem::SetFileAttributes(const std::string& path, DWORD attributes)
{
    return Fails(FsOp::SetFileAttributes, path) ? FALSE : m_inner.SetFileAttributes(path, attributes);
}

HANDLE FaultyFileSystem::CreateFileForTimes(const std::string& path)
{
    return Fails(FsOp::CreateFileForTimes, path) ? INVALID_HANDLE_VALUE
                                                  : m_inner.CreateFileForTimes(path);
}

BOOL FaultyFileSystem::SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite)
{
    return Fails(FsOp::SetFileTime, {}) ? FALSE
                                        : m_inner.SetFileTime(file, creation, lastAccess, lastWrite);
}

BOOL FaultyFileSystem::CloseHandle(HANDLE handle)
{
    if (Fails(FsOp::CloseHandle, {})) {
        const DWORD code = GetLastError();
        m_inner.CloseHandle(handle);
        SetLastError(code);
        return FALSE;
    }
    return m_inner.CloseHandle(handle);
}

BOOL FaultyFileSystem::SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime)
{
    return Fails(FsOp::SystemTimeToFileTime, {}) ? FALSE : m_inner.SystemTimeToFileTime(fields, fileTime);
}

}  // namespace chronak::testing
