// Reading what a stamp replaces, to the 100 ns a file time holds, and of which file; reaching,
// reading and writing that very file for the undo, whose decision is the portable one.
#include <windows.h>
#include <winternl.h>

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

void TakeTimes(const FILETIME& lastAccess, const FILETIME& lastWrite, const FILETIME& creation, SavedTimes& saved)
{
    saved.lastAccess = FromFileTime(lastAccess);
    saved.lastWrite = FromFileTime(lastWrite);
    saved.creation = FromFileTime(creation);
    saved.creationRecord.reset();
}

FILETIME FileTimeOf(const LARGE_INTEGER& time)
{
    return {static_cast<DWORD>(time.QuadPart & 0xFFFFFFFF), static_cast<DWORD>(time.QuadPart >> 32)};
}

// Which file a handle stands for, its times, and its attributes, all asked of the system: the
// volume's serial number with them.
bool AskedIdentityAndTimes(HANDLE file, FileIdentity& identity, SavedTimes& saved, DWORD* attributes)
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
    TakeTimes(info.ftLastAccessTime, info.ftLastWriteTime, info.ftCreationTime, saved);
    return true;
}

// The same where a run met the plain file's folder before: its times and attributes, and its
// index, the one GetFileInformationByHandle gives, without the look at the volume that call
// makes for every file (under Wine the dearest part of a stamp); the serial is the folder's.
// Anything else is asked whole, and the serial kept for the next file of that folder.
bool IdentityAndTimes(HANDLE file, const std::string& finalPath, win32::VolumeMemo* volumes, FileIdentity& identity,
                      SavedTimes& saved, DWORD* attributes = nullptr)
{
    if (volumes == nullptr) {
        return AskedIdentityAndTimes(file, identity, saved, attributes);
    }
    const std::string folder = win32::FolderOfFinalPath(finalPath);
    const auto serial = volumes->serials.find(folder);
    FILE_BASIC_INFO basic{};
    IO_STATUS_BLOCK status{};
    LARGE_INTEGER index{};
    if (serial != volumes->serials.end() && ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        NT_SUCCESS(::NtQueryInformationFile(file, &status, &index, sizeof index, FileInternalInformation))) {
        if (attributes != nullptr) {
            *attributes = basic.FileAttributes;
        }
        identity = {serial->second, static_cast<std::uint64_t>(index.QuadPart)};
        TakeTimes(FileTimeOf(basic.LastAccessTime), FileTimeOf(basic.LastWriteTime), FileTimeOf(basic.CreationTime),
                  saved);
        return true;
    }
    DWORD asked = 0;
    if (!AskedIdentityAndTimes(file, identity, saved, &asked)) {
        return false;
    }
    if (attributes != nullptr) {
        *attributes = asked;
    }
    // A folder's entries lie on the volume of the folder its handle stands for: a walk that looks
    // at a folder before its files asks no file.
    volumes->serials[(asked & FILE_ATTRIBUTE_DIRECTORY) != 0 ? finalPath : folder] = static_cast<DWORD>(identity.volume);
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

// The same, asked once a run for the folder of a plain file.
TimeGrain VolumeGrain(HANDLE file, const std::string& finalPath, DWORD attributes, win32::VolumeMemo* volumes)
{
    if (volumes == nullptr || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return VolumeGrain(file);
    }
    const std::string folder = win32::FolderOfFinalPath(finalPath);
    if (const auto known = volumes->grains.find(folder); known != volumes->grains.end()) {
        return known->second;
    }
    const TimeGrain grain = VolumeGrain(file);
    volumes->grains.emplace(folder, grain);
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
    // volumes: the undo's, which outlives the entry; none outside a run.
    Win32RecordedEntry(std::string path, std::wstring wide, HANDLE look, win32::VolumeMemo* volumes)
        : m_path(std::move(path)), m_wide(std::move(wide)), m_file(look), m_volumes(volumes)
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
        if (!FinalPath(m_file, reached) || !IdentityAndTimes(m_file, reached, m_volumes, now.identity, now.times, &attributes)) {
            return false;
        }
        // A folder on the way turned into a link or junction leads elsewhere, even to the same
        // file, which may be back once the folder is.
        now.throughALink = !SameText(reached, m_path);
        now.kind = IsLink(m_file, attributes)                         ? RecordedState::Kind::Link
                   : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RecordedState::Kind::Folder
                                                                    : RecordedState::Kind::File;
        now.grain = VolumeGrain(m_file, reached, attributes, m_volumes);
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
    win32::VolumeMemo* m_volumes;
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
    // The lookup of a listed file opened it so already.
    const auto* facts = win32::EntryFacts::Of(memo, this, path);
    const bool openedBefore = facts != nullptr && facts->Opened() != INVALID_HANDLE_VALUE;
    HANDLE file = openedBefore        ? facts->Opened()
                  : facts != nullptr ? win32::OpenAsTheStampOpens(wide)
                                     : INVALID_HANDLE_VALUE;
    const bool forTheStamp = file != INVALID_HANDLE_VALUE;
    if (!forTheStamp) {
        file = OpenWhatTheStampChanges(wide);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    const bool read = FinalPath(file, record.path) &&
                      IdentityAndTimes(file, record.path, m_volumes.get(), record.identity, record.previous);
    const DWORD error = ::GetLastError();
    if (forTheStamp) {
        if (!openedBefore) {
            facts->KeepOpened(file);
        }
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
    return std::make_unique<Win32RecordedEntry>(record.path, std::move(wide), look, m_volumes.get());
}

}  // namespace chronak
