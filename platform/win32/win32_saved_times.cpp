// Reading what a stamp replaces, to the 100 ns a file time holds, and putting it back.
#include <windows.h>

#include <cstdint>

#include "platform/api/file_time.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_system.h"

namespace chronak {

using win32::SystemPath;

namespace {

constexpr std::int64_t kNanosPerTick = 100;

PreciseTime FromFileTime(const FILETIME& time)
{
    const auto ticks = static_cast<std::int64_t>(FileTimeTicks(time) % kFileTimeTicksPerSecond);
    return {UnixSecondsFromFileTime(time), static_cast<std::int32_t>(ticks * kNanosPerTick)};
}

// The last second a file time holds: the system takes counts up to the largest signed one.
constexpr std::int64_t kLatestSeconds =
    static_cast<std::int64_t>(INT64_MAX / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds - 1;

// False for a time no file time can hold, which a journal line may still spell.
bool ToFileTime(const PreciseTime& time, FILETIME& fileTime)
{
    if (time.seconds < -kFileTimeUnixEpochSeconds || time.seconds > kLatestSeconds || time.nanos < 0 ||
        time.nanos > 999'999'999) {
        return false;
    }
    fileTime = FileTimeFromUnix(time.seconds, time.nanos);
    return true;
}

}  // namespace

BOOL Win32FileSystem::ReadSavedTimes(HANDLE, const std::string& path, const EntryMemo&, SavedTimes& saved)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return FALSE;
    }
    // Reports the entry itself, a link included, as the stamp's lookup does. Asked of the file
    // and not taken from the listing: NTFS updates a folder's entries lazily, so a listing may
    // hold times older than the file's own, and the undo would put back the wrong ones.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return FALSE;
    }
    saved.lastAccess = FromFileTime(data.ftLastAccessTime);
    saved.lastWrite = FromFileTime(data.ftLastWriteTime);
    saved.creation = FromFileTime(data.ftCreationTime);
    saved.creationRecord.reset();
    return TRUE;
}

BOOL Win32FileSystem::RestoreSavedTimes(const std::string& path, const SavedTimes& saved)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return FALSE;
    }
    FILETIME lastAccess, lastWrite, creation;
    if (!ToFileTime(saved.lastAccess, lastAccess) || !ToFileTime(saved.lastWrite, lastWrite) ||
        (saved.creation && !ToFileTime(*saved.creation, creation))) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The stamp's open: a read-only file or a folder is refused, and while the times change
    // others may only read the file. The entry itself, not what a link points to, as it was read.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    if (!::SetFileTime(file, saved.creation ? &creation : nullptr, &lastAccess, &lastWrite)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::SetLastError(error);
        return FALSE;
    }
    return ::CloseHandle(file);
}

}  // namespace chronak
