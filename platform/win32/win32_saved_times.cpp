// Reading what a stamp replaces, to the 100 ns a file time holds, and of which file; reaching,
// reading and writing that very file for the undo, whose decision is the portable one.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/api/file_time.h"
#include "platform/api/recorded_entry.h"
#include "platform/api/time_grain.h"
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

namespace {

// Which file a handle stands for, its times, and its attributes.
bool IdentityAndTimes(HANDLE file, FileIdentity& identity, SavedTimes& saved, DWORD* attributes = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info)) {
        return false;
    }
    if (attributes != nullptr) {
        *attributes = info.dwFileAttributes;
    }
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    saved.lastAccess = FromFileTime(info.ftLastAccessTime);
    saved.lastWrite = FromFileTime(info.ftLastWriteTime);
    saved.creation = FromFileTime(info.ftCreationTime);
    saved.creationRecord.reset();
    return true;
}

// The path on which the system reached an open file, every link and junction on the way resolved,
// in the core's form: "C:/..." or "//server/share/...".
bool FinalPath(HANDLE file, std::string& path)
{
    std::wstring wide(MAX_PATH, L'\0');
    for (int attempt = 0;; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, wide.data(), static_cast<DWORD>(wide.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return false;
        }
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        // Too small: the answer is the size needed. A folder renamed meanwhile may need more.
        if (attempt == 2) {
            ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        wide.resize(length);
    }
    std::wstring_view view = wide;
    if (view.starts_with(L"\\\\?\\UNC\\")) {
        wide = L"\\\\" + std::wstring(view.substr(8));
    } else if (view.starts_with(L"\\\\?\\")) {
        wide = std::wstring(view.substr(4));
    }
    return win32::CorePath(wide.c_str(), path);
}

// The grain of the volume a file lies on, by the name of its file system.
TimeGrain NamedGrain(HANDLE file)
{
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) {
        return kUnknownGrain;
    }
    const std::wstring_view type = name;
    if (type == L"FAT" || type == L"FAT32") {
        return kFatGrain;
    }
    if (type == L"exFAT") {
        return kExFatGrain;
    }
    return kFileTimeGrain;
}

// Windows numbers a file of every medium by itself, one of FAT by where its entry lies, so the
// index stays while the medium is taken out and put in again.
TimeGrain VolumeGrain(HANDLE file)
{
    TimeGrain grain = NamedGrain(file);
    grain.keepsIdentity = true;
    return grain;
}

// A symbolic link or junction: a reparse point that stands for another name.
bool IsLink(HANDLE file, DWORD attributes)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           ::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
           IsReparseTagNameSurrogate(tag.ReparseTag);
}

bool SameText(const std::string& a, const std::string& b)
{
    std::wstring wideA, wideB;
    return win32::WideFromUtf8(a, wideA) && win32::WideFromUtf8(b, wideB) &&
           ::CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

// A path FinalPath gives: on a drive ("C:/...") or a share ("//server/share/..."). A journal from
// elsewhere could name a device or a pipe ("//./...") or a path relative to the current folder.
bool IsFinalPath(const std::string& path)
{
    const auto letter = static_cast<unsigned char>(path.empty() ? '\0' : path[0]);
    if (path.size() >= 3 && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') && path[1] == ':' && path[2] == '/') {
        return true;
    }
    return path.size() > 2 && path.starts_with("//") && path[2] != '.' && path[2] != '?' && path[2] != '/' &&
           path[2] != '\\';
}

// The file a stamp of the entry changes: the stamp's open follows a link in the last component,
// so the journal names what it leads to; a link that leads nowhere is named as itself, which the
// stamp then cannot change. Backup semantics reach a folder too.
HANDLE OpenWhatTheStampChanges(const std::wstring& path)
{
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShare, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD error = ::GetLastError();
    if (file != INVALID_HANDLE_VALUE || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) {
        return file;
    }
    const HANDLE entry = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShare, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (entry == INVALID_HANDLE_VALUE) {
        ::SetLastError(error);
    }
    return entry;
}

// An entry a journal line names, held by the handle of the look that needs no write access, and
// once taken for writing by the stamp's own open of the recorded path.
class Win32RecordedEntry final : public IRecordedEntry {
public:
    Win32RecordedEntry(std::string path, std::wstring wide, HANDLE look)
        : m_path(std::move(path)), m_wide(std::move(wide)), m_file(look)
    {
    }
    ~Win32RecordedEntry() override
    {
        const DWORD error = ::GetLastError();
        ::CloseHandle(m_file);
        ::SetLastError(error);
    }
    Win32RecordedEntry(const Win32RecordedEntry&) = delete;
    Win32RecordedEntry& operator=(const Win32RecordedEntry&) = delete;

    bool Look(RecordedState& now) override
    {
        DWORD attributes = 0;
        std::string reached;
        if (!IdentityAndTimes(m_file, now.identity, now.times, &attributes) || !FinalPath(m_file, reached)) {
            return false;
        }
        // A folder on the way turned into a link or junction leads elsewhere, even to the same
        // file, which may be back once the folder is.
        now.throughALink = !SameText(reached, m_path);
        now.kind = IsLink(m_file, attributes)                         ? RecordedState::Kind::Link
                   : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RecordedState::Kind::Folder
                                                                    : RecordedState::Kind::File;
        now.grain = VolumeGrain(m_file);
        return true;
    }

    RecordReach Hold() override
    {
        return RecordReach::Reached;  // the look's handle holds it already
    }

    bool TakeForWriting() override
    {
        // The stamp's open: a read-only file or a folder is refused, and while the times change
        // others may only read the file. A second open by the path, which the next look checks.
        const HANDLE file = ::CreateFileW(m_wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        ::CloseHandle(m_file);
        m_file = file;
        return true;
    }

    bool Write(const SavedTimes& times, const TimeChoice& which) override
    {
        FILETIME lastAccess{}, lastWrite{}, creation{};
        const bool withCreation = which.creation && times.creation;
        if ((which.lastAccess && !ToFileTime(times.lastAccess, lastAccess)) ||
            (which.lastWrite && !ToFileTime(times.lastWrite, lastWrite)) ||
            (withCreation && !ToFileTime(*times.creation, creation))) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // All three at once, as the stamp sets them.
        return ::SetFileTime(m_file, withCreation ? &creation : nullptr, which.lastAccess ? &lastAccess : nullptr,
                             which.lastWrite ? &lastWrite : nullptr) != FALSE;
    }

    // A time of its own, to the 100 ns of a file time.
    CreationState Creation(const RecordedState& now, const SavedTimes& previous,
                           const PreciseTime& written) const override
    {
        if (!previous.creation || now.times.creation == previous.creation) {
            return CreationState::AsBefore;
        }
        return now.times.creation && NanosApart(*now.times.creation, written) < kFileTimeGrain.lastWriteNanos
                   ? CreationState::Written
                   : CreationState::Other;
    }

private:
    std::string m_path;
    std::wstring m_wide;
    HANDLE m_file;
};

}  // namespace

BOOL Win32FileSystem::ReadSavedTimes(HANDLE, const std::string& path, const EntryMemo& memo, FileRecord& record)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return FALSE;
    }
    // Asked of the file and not taken from the listing: NTFS updates a folder's entries lazily, so
    // a listing may hold times older than the file's own, and the undo would put back the wrong
    // ones. Before a stamp the file is opened as the stamp opens it and the stamp goes on with that
    // handle: one open per file, and what the line says is what that handle then changes. Where
    // that open is refused, the line is still written from a look that needs no write access,
    // and the stamp's own open then fails as it would have.
    const auto* facts = win32::EntryFacts::Of(memo, this, path);
    HANDLE file = facts != nullptr ? win32::OpenAsTheStampOpens(wide) : INVALID_HANDLE_VALUE;
    const bool forTheStamp = file != INVALID_HANDLE_VALUE;
    if (!forTheStamp) {
        file = OpenWhatTheStampChanges(wide);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    const bool read = IdentityAndTimes(file, record.identity, record.previous) && FinalPath(file, record.path);
    const DWORD error = ::GetLastError();
    if (forTheStamp) {
        facts->KeepOpened(file);
    } else {
        ::CloseHandle(file);
    }
    ::SetLastError(error);
    return read ? TRUE : FALSE;
}

std::unique_ptr<IRecordedEntry> Win32FileSystem::ReachRecorded(const FileRecord& record, RecordReach& reach)
{
    reach = RecordReach::Failed;
    std::wstring wide;
    if (!IsFinalPath(record.path)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (!SystemPath(record.path, wide)) {
        return nullptr;
    }
    const SavedTimes& saved = record.previous;
    FILETIME unused;
    if (!ToFileTime(saved.lastAccess, unused) || !ToFileTime(saved.lastWrite, unused) ||
        (saved.creation && !ToFileTime(*saved.creation, unused))) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A look needs no write access: a file the stamp refused is judged before it is refused again.
    const HANDLE look = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (look == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    reach = RecordReach::Reached;
    return std::make_unique<Win32RecordedEntry>(record.path, std::move(wide), look);
}

}  // namespace chronak
