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

// A listing as the folder handle of the entries in it: the system's search, and the two entries
// it gave last, one of which the walk has in hand while it reads the next ahead.
struct Listing {
    HANDLE search;
    FindData listed[2];
    int next = 0;

    void Remember(const FindData& entry)
    {
        listed[next] = entry;
        next = 1 - next;
    }
    // The entry of that name it gave last, when it is a plain file: no folder, no link.
    const FindData* PlainFile(const std::string& name) const
    {
        for (const FindData& entry : listed) {
            if (entry.fileName == name && !entry.fileName.empty() &&
                (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
                return &entry;
            }
        }
        return nullptr;
    }
};

Listing* ListingOf(HANDLE folder)
{
    return folder == nullptr || folder == INVALID_HANDLE_VALUE ? nullptr : static_cast<Listing*>(folder);
}

std::string LastComponent(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::int64_t TicksApart(const FILETIME& a, const FILETIME& b)
{
    // Both sides are made signed before subtracting, so the result is negative when a is the
    // earlier time.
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
    // Written only once every check has passed, so a failure leaves the caller's string as it was.
    fullPath = std::move(result);
    return static_cast<DWORD>(fullPath.size());
}

Win32FileSystem::Win32FileSystem() = default;

Win32FileSystem::Win32FileSystem(std::unique_ptr<win32::VolumeMemo> volumes) : m_volumes(std::move(volumes)) {}

Win32FileSystem::~Win32FileSystem() = default;

std::unique_ptr<IFileSystem> Win32FileSystem::ForOneRun()
{
    return std::unique_ptr<IFileSystem>(new Win32FileSystem(std::make_unique<win32::VolumeMemo>()));
}

BOOL Win32FileSystem::QueryVolume(const std::string& rootPath)
{
    std::wstring wide;
    if (!SystemPath(rootPath, wide)) {
        return FALSE;
    }
    if (m_volumes != nullptr && m_volumes->answered.contains(wide)) {
        return TRUE;
    }
    // One that did not answer is asked again for the next file: each is passed over on its own.
    if (!::GetVolumeInformationW(wide.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        return FALSE;
    }
    if (m_volumes != nullptr) {
        m_volumes->answered.insert(std::move(wide));
    }
    return TRUE;
}

BOOL Win32FileSystem::FindEntry(HANDLE folder, const std::string& path, FindData& entry)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return FALSE;
    }
    if (HasWildcard(path)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // A plain file the listing gave just now is what a look would find; the open the stamp makes
    // anyway tells whether it is still there, and is kept for the stamp.
    if (const Listing* listing = ListingOf(folder)) {
        if (const FindData* listed = listing->PlainFile(LastComponent(path))) {
            const HANDLE opened = win32::OpenAsTheStampOpens(wide);
            const DWORD error = ::GetLastError();
            if (opened == INVALID_HANDLE_VALUE && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
                return FALSE;
            }
            entry = *listed;
            entry.memo = win32::EntryFacts::Memo(this, path, listed->dwFileAttributes, opened);
            return TRUE;
        }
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
    const HANDLE search = FindFirstBasic(wide, found);
    if (search == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    if (!ToFindData(found, entry)) {
        ::FindClose(search);
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    auto* listing = new Listing{search, {}, 0};
    listing->Remember(entry);
    return listing;
}

BOOL Win32FileSystem::FindNext(HANDLE find, FindData& entry)
{
    Listing* listing = ListingOf(find);
    if (listing == nullptr) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    WIN32_FIND_DATAW found;
    if (!::FindNextFileW(listing->search, &found) || !ToFindData(found, entry)) {
        return FALSE;
    }
    listing->Remember(entry);
    return TRUE;
}

BOOL Win32FileSystem::FindClose(HANDLE find)
{
    Listing* listing = ListingOf(find);
    if (listing == nullptr) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BOOL closed = ::FindClose(listing->search);
    delete listing;
    return closed;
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
        // After a failure the remembered attributes are dropped, so the next GetAttributes with
        // this memo asks the system.
        memo = {};
        return FALSE;
    }
    // Without this, GetAttributes would go on reporting the old attributes, such as a read-only
    // flag just cleared.
    if (const auto* facts = win32::EntryFacts::Of(memo, this, path)) {
        facts->attributes = attributes;
    }
    return TRUE;
}

HANDLE Win32FileSystem::OpenForTimes(HANDLE, const std::string& path, const EntryMemo& memo)
{
    if (const auto* facts = win32::EntryFacts::Of(memo, this, path)) {
        // A kept handle is given out once and then belongs to the caller; a second call with the
        // same memo opens the file anew.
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
    // The old times are needed to undo the stamp, so they are read before it. Without them, or
    // without a last-write time to compare, the stamp stands unchecked.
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
        // A time that reads back 1 s off passes, as does one exactly 2 s off; 3 s off in either
        // direction restores all three old times.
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

EntryMemo EntryFacts::Memo(const void* issuer, const std::string& path, DWORD attributes, HANDLE opened)
{
    auto facts = std::make_shared<const EntryFacts>(path, attributes);
    if (opened != INVALID_HANDLE_VALUE) {
        facts->KeepOpened(opened);
    }
    return EntryMemo{issuer, std::move(facts)};
}

const EntryFacts* EntryFacts::Of(const EntryMemo& memo, const void* issuer, const std::string& path)
{
    if (!memo || memo.issuer != issuer) {
        return nullptr;
    }
    // The cast relies on the issuer check above, since another back-end's memo may carry facts of
    // a different type.
    const auto* facts = static_cast<const EntryFacts*>(memo.facts.get());
    // Compared byte for byte: "A.txt" and "a.txt" do not match, even where Windows finds the same
    // file, and the caller then goes to the system.
    return facts->m_path == path ? facts : nullptr;
}

void EntryFacts::KeepOpened(HANDLE file) const
{
    // The facts own one handle at most, so an earlier one is closed before it is replaced.
    if (m_opened != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_opened);
    }
    m_opened = file;
}

HANDLE EntryFacts::TakeOpened() const
{
    // Leaves the invalid value behind, so the destructor does not close a handle the caller now
    // owns.
    return std::exchange(m_opened, INVALID_HANDLE_VALUE);
}

HANDLE OpenAsTheStampOpens(const std::wstring& path)
{
    // Read access lets GetFileTime work on this handle and write access lets SetFileTime. The open
    // fails while another process holds the file open for writing.
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string FolderOfFinalPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace win32

bool AbsoluteGivenPath(const std::string& path, std::string& absolute)
{
    return Win32FileSystem().FullPathName(path, absolute) != 0;
}

DWORD PathLimit()
{
    // This counts the terminator, so FullPathName accepts results of at most MAX_PATH - 1 bytes.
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
    // One instance for the whole process; its address is the issuer in its memos, so they match
    // wherever this object is used.
    static Win32FileSystem win32;
    return win32;
}

}  // namespace chronak
