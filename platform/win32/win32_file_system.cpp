#include "platform/win32/win32_file_system.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/api/file_time.h"
#include "platform/win32/wide_text.h"

namespace chronak {

using win32::SystemPath;

namespace {

// A lookup of one entry must not turn into a pattern.
bool HasWildcard(const std::string& path)
{
    return path.find_first_of("*?") != std::string::npos;
}

bool ToFindData(const WIN32_FIND_DATAW& found, FindData& entry)
{
    entry = FindData{};
    entry.dwFileAttributes = found.dwFileAttributes;
    entry.ftCreationTime = found.ftCreationTime;
    entry.ftLastAccessTime = found.ftLastAccessTime;
    entry.ftLastWriteTime = found.ftLastWriteTime;
    entry.nFileSizeHigh = found.nFileSizeHigh;
    entry.nFileSizeLow = found.nFileSizeLow;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        entry.reparseTag = found.dwReserved0;  // the tag, where the attribute says there is one
    }
    if (!win32::Utf8FromWide(found.cFileName, entry.fileName)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

// The listing of a folder: in large batches, without the short names nobody here reads.
HANDLE FindFirstBasic(const std::wstring& pattern, WIN32_FIND_DATAW& found)
{
    return ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
}

std::int64_t TicksApart(const FILETIME& a, const FILETIME& b)
{
    return static_cast<std::int64_t>(FileTimeTicks(a)) - static_cast<std::int64_t>(FileTimeTicks(b));
}

}  // namespace

DWORD Win32FileSystem::FullPathName(const std::string& path, std::string& fullPath)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return 0;
    }
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(wide.c_str(), MAX_PATH, buffer, nullptr);
    if (length == 0) {
        return 0;
    }
    std::string result;
    // The call answers the size it would need when the buffer is too small; UTF-8 may also
    // outgrow the limit the UTF-16 form keeps.
    if (length >= MAX_PATH || !win32::CorePath(buffer, result) || result.size() >= PathLimit()) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    fullPath = std::move(result);
    return static_cast<DWORD>(fullPath.size());
}

BOOL Win32FileSystem::QueryVolume(const std::string& rootPath)
{
    std::wstring wide;
    if (!SystemPath(rootPath, wide)) {
        return FALSE;
    }
    return ::GetVolumeInformationW(wide.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
}

BOOL Win32FileSystem::FindEntry(HANDLE, const std::string& path, FindData& entry)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return FALSE;
    }
    if (HasWildcard(path)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    ::FindClose(find);
    if (!ToFindData(found, entry)) {
        return FALSE;
    }
    entry.memo = win32::EntryFacts::Memo(this, path, found.dwFileAttributes);
    return TRUE;
}

HANDLE Win32FileSystem::FindFirst(HANDLE, const std::string& pattern, FindData& entry)
{
    std::wstring wide;
    if (!SystemPath(pattern, wide)) {
        return INVALID_HANDLE_VALUE;
    }
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstBasic(wide, found);
    if (find == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    if (!ToFindData(found, entry)) {
        ::FindClose(find);
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return find;
}

BOOL Win32FileSystem::FindNext(HANDLE find, FindData& entry)
{
    WIN32_FIND_DATAW found;
    if (!::FindNextFileW(find, &found)) {
        return FALSE;
    }
    return ToFindData(found, entry) ? TRUE : FALSE;
}

BOOL Win32FileSystem::FindClose(HANDLE find)
{
    return ::FindClose(find);
}

DWORD Win32FileSystem::GetAttributes(HANDLE, const std::string& path, EntryMemo& memo)
{
    // What the lookup just read is the answer; the stamp's open refuses what has become
    // read-only since.
    if (const auto* facts = win32::EntryFacts::Of(memo, this, path)) {
        return facts->attributes;
    }
    memo = {};
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return ::GetFileAttributesW(wide.c_str());
}

BOOL Win32FileSystem::SetAttributes(HANDLE, const std::string& path, DWORD attributes, EntryMemo& memo)
{
    std::wstring wide;
    if (!SystemPath(path, wide) || !::SetFileAttributesW(wide.c_str(), attributes)) {
        memo = {};
        return FALSE;
    }
    if (const auto* facts = win32::EntryFacts::Of(memo, this, path)) {
        facts->attributes = attributes;
    }
    return TRUE;
}

HANDLE Win32FileSystem::OpenForTimes(HANDLE, const std::string& path, const EntryMemo& memo)
{
    if (const auto* facts = win32::EntryFacts::Of(memo, this, path)) {
        if (const HANDLE opened = facts->TakeOpened(); opened != INVALID_HANDLE_VALUE) {
            return opened;
        }
    }
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return INVALID_HANDLE_VALUE;
    }
    return win32::OpenAsTheStampOpens(wide);
}

BOOL Win32FileSystem::SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                               const FILETIME* lastWrite)
{
    FILETIME before[3];
    const bool known = lastWrite != nullptr && ::GetFileTime(file, &before[0], &before[1], &before[2]);
    if (!::SetFileTime(file, creation, lastAccess, lastWrite)) {
        return FALSE;
    }
    if (!known) {
        return TRUE;
    }
    // FAT keeps last-write times in steps of 2 s; anything further off means the medium could
    // not keep the time at all, and a file half stamped is worse than one left as it was.
    FILETIME kept;
    constexpr std::int64_t kFatStep = 2 * static_cast<std::int64_t>(kFileTimeTicksPerSecond);
    if (::GetFileTime(file, nullptr, nullptr, &kept)) {
        const std::int64_t apart = TicksApart(kept, *lastWrite);
        if (apart > kFatStep || apart < -kFatStep) {
            ::SetFileTime(file, &before[0], &before[1], &before[2]);
            ::SetLastError(ERROR_INVALID_TIME);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL Win32FileSystem::CloseHandle(HANDLE handle)
{
    return ::CloseHandle(handle);
}

BOOL Win32FileSystem::SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime)
{
    return ::SystemTimeToFileTime(&fields, &fileTime);
}

namespace win32 {

EntryFacts::~EntryFacts()
{
    if (m_opened != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_opened);
    }
}

EntryMemo EntryFacts::Memo(const void* issuer, const std::string& path, DWORD attributes)
{
    return EntryMemo{issuer, std::make_shared<const EntryFacts>(path, attributes)};
}

const EntryFacts* EntryFacts::Of(const EntryMemo& memo, const void* issuer, const std::string& path)
{
    if (!memo || memo.issuer != issuer) {
        return nullptr;
    }
    const auto* facts = static_cast<const EntryFacts*>(memo.facts.get());
    return facts->m_path == path ? facts : nullptr;
}

void EntryFacts::KeepOpened(HANDLE file) const
{
    if (m_opened != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_opened);
    }
    m_opened = file;
}

HANDLE EntryFacts::TakeOpened() const
{
    return std::exchange(m_opened, INVALID_HANDLE_VALUE);
}

HANDLE OpenAsTheStampOpens(const std::wstring& path)
{
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace win32

bool AbsoluteGivenPath(const std::string& path, std::string& absolute)
{
    return Win32FileSystem().FullPathName(path, absolute) != 0;
}

DWORD PathLimit()
{
    return MAX_PATH;
}

bool RecordPathFits(std::string_view path)
{
    // The units of its UTF-16 form: one for each byte that begins a character, two for one of
    // four bytes; a path that is no UTF-8 fails where the undo converts it.
    std::size_t units = 0;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
    }
    return units <= 32767;
}

std::string ShownPath(const std::string& path)
{
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

void RaiseOpenFileLimit()
{
    // Windows has no per-process limit on open handles to raise.
}

IFileSystem& DefaultFileSystem()
{
    static Win32FileSystem win32;
    return win32;
}

}  // namespace chronak
