#include "stamp/file_status.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/api/file_system.h"
#include "platform/api/file_time.h"
#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "stamp/run_journal.h"
#include "stamp/target_rule.h"

namespace chronak {

namespace {

constexpr DWORD kLowSevenBits = 0x7F;

// A step that failed must never pass as success, even when the platform left no code.
[[noreturn]] void RaiseFailure(DWORD code)
{
    RaiseFileError(code != 0 ? code : ERROR_GEN_FAILURE);
    std::abort();  // not reached: a code other than 0 always raises
}

[[noreturn]] void RaiseLastError()
{
    RaiseFailure(GetLastError());
}

CTimeValue FromFileTime(const FILETIME& fileTime)
{
    // The instant itself, so that what is read back is what was written.
    const std::int64_t seconds = UnixSecondsFromFileTime(fileTime);
    if (FileTimeTicks(fileTime) == 0 || seconds < 0 || seconds > INT32_MAX) {
        return CTimeValue(0);
    }
    return CTimeValue(static_cast<std::int32_t>(seconds));
}

void WriteAttributes(IFileSystem& fs, HANDLE folder, const std::string& path, DWORD current, BYTE wanted, EntryMemo& memo)
{
    // Only the low seven bits are the record's; every other bit keeps its value.
    if (!fs.SetAttributes(folder, path, (current & ~kLowSevenBits) | wanted, memo)) {
        RaiseLastError();
    }
}

PreciseTime PreciseFromFileTime(const FILETIME& fileTime)
{
    const std::uint64_t ticks = FileTimeTicks(fileTime);
    return {UnixSecondsFromFileTime(fileTime), static_cast<std::int32_t>(ticks % kFileTimeTicksPerSecond * 100)};
}

FILETIME Converted(IFileSystem& fs, CTimeValue value)
{
    DWORD error = 0;
    const auto fileTime = value.ToFileTime(fs, error);
    if (!fileTime) {
        RaiseFailure(error);
    }
    return *fileTime;
}

}  // namespace

std::string VolumeRoot(const std::string& fullPath)
{
    // "//server/share/..." names a share; on Linux the lexical absolute form never begins so,
    // but the rule stays whole for paths that do.
    if (fullPath.size() >= 2 && fullPath[0] == '/' && fullPath[1] == '/') {
        const auto server = fullPath.find('/', 2);
        if (server == std::string::npos) {
            return fullPath;
        }
        const auto share = fullPath.find('/', server + 1);
        return share == std::string::npos ? fullPath : fullPath.substr(0, share + 1);
    }
    const auto first = fullPath.find('/');
    return first == std::string::npos ? fullPath : fullPath.substr(0, first + 1);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool ReadFileStatus(IFileSystem& fs, const std::string& path, FileStatus& status, HANDLE folder, const FindData* found)
{
    if (fs.FullPathName(path, status.m_fullName) == 0) {
        status.m_fullName.clear();
        return false;
    }
    if (!fs.QueryVolume(VolumeRoot(status.m_fullName))) {
        status.m_fullName.clear();
        return false;
    }
    FindData looked;
    if (found == nullptr) {
        if (!fs.FindEntry(folder, path, looked)) {
            return false;
        }
        found = &looked;
    }
    const FindData& entry = *found;
    status.m_entryMemo = entry.memo;
    status.m_attribute = static_cast<BYTE>(entry.dwFileAttributes & kLowSevenBits);
    status.m_size = static_cast<std::int32_t>(entry.nFileSizeLow);
    status.m_creationTime = entry.ftCreationTime;
    status.m_lastWriteTime = entry.ftLastWriteTime;
    status.m_lastAccessTime = entry.ftLastAccessTime;
    status.m_ctime = FromFileTime(entry.ftCreationTime);
    status.m_atime = FromFileTime(entry.ftLastAccessTime);
    status.m_mtime = FromFileTime(entry.ftLastWriteTime);
    if (status.m_ctime.GetTime() == 0) {
        status.m_ctime = status.m_mtime;
    }
    if (status.m_atime.GetTime() == 0) {
        status.m_atime = status.m_mtime;
    }
    return true;
}

namespace {

// The times a write sets, or none for a time left as it is.
struct TimesToSet {
    std::optional<FILETIME> creation;
    std::optional<FILETIME> lastAccess;
    std::optional<FILETIME> lastWrite;
};

const FILETIME* Pointer(const std::optional<FILETIME>& time)
{
    return time ? &*time : nullptr;
}

// Writes the times: times() gives the call that sets them on the open file (none: no time is
// written), and where they changed the record's attributes; a read-only file loses its bit before
// them.
template <typename Times>
void WriteTimesAndAttributes(IFileSystem& fs, const std::string& path, const FileStatus& status, HANDLE folder,
                             Times&& times)
{
    EntryMemo memo = status.m_entryMemo;
    const DWORD current = fs.GetAttributes(folder, path, memo);
    if (current == INVALID_FILE_ATTRIBUTES) {
        RaiseLastError();
    }
    const bool attributesDiffer = status.m_attribute != (current & kLowSevenBits);
    const bool readOnly = (current & FILE_ATTRIBUTE_READONLY) != 0;
    // A read-only file must lose the bit before its times can be written.
    if (attributesDiffer && readOnly) {
        WriteAttributes(fs, folder, path, current, status.m_attribute, memo);
    }

    const auto set = times();
    if (set) {
        const HANDLE file = fs.OpenForTimes(folder, path, memo);
        if (file == INVALID_HANDLE_VALUE) {
            RaiseLastError();
        }
        if (!(*set)(fs, file)) {
            const DWORD error = GetLastError();
            fs.CloseHandle(file);
            RaiseFailure(error);
        }
        if (!fs.CloseHandle(file)) {
            RaiseLastError();
        }
    }

    if (attributesDiffer && !readOnly) {
        WriteAttributes(fs, folder, path, current, status.m_attribute, memo);
    }
}

}  // namespace

void WriteFileStatus(IFileSystem& fs, const std::string& path, const FileStatus& status, HANDLE folder)
{
    using Setter = std::function<BOOL(IFileSystem&, HANDLE)>;
    WriteTimesAndAttributes(fs, path, status, folder, [&fs, &status]() -> std::optional<Setter> {
        if (status.m_mtime.GetTime() == 0) {
            return std::nullopt;
        }
        // A stamp gives all three times one value: it is converted once.
        TimesToSet set;
        set.lastWrite = Converted(fs, status.m_mtime);
        if (status.m_atime.GetTime() != 0) {
            set.lastAccess = status.m_atime == status.m_mtime ? *set.lastWrite : Converted(fs, status.m_atime);
        }
        if (status.m_ctime.GetTime() != 0) {
            set.creation = status.m_ctime == status.m_mtime ? *set.lastWrite : Converted(fs, status.m_ctime);
        }
        return Setter([set](IFileSystem& fs, HANDLE file) {
            return fs.SetTimes(file, Pointer(set.creation), Pointer(set.lastAccess), Pointer(set.lastWrite));
        });
    });
}

FileTimes TimesOf(const FindData& entry)
{
    FileTimes times;
    times.lastWrite = PreciseFromFileTime(entry.ftLastWriteTime);
    times.lastAccess = FileTimeTicks(entry.ftLastAccessTime) == 0 ? times.lastWrite
                                                                  : PreciseFromFileTime(entry.ftLastAccessTime);
    times.creation = FileTimeTicks(entry.ftCreationTime) == 0 ? times.lastWrite
                                                              : PreciseFromFileTime(entry.ftCreationTime);
    return times;
}

bool IsGoneError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
}

StampOutcome StampFile(const StampContext& context, const std::string& path, CTimeValue moment, HANDLE folder,
                       const FindData* found)
{
    FileStatus status;
    if (!ReadFileStatus(context.fileSystem, path, status, folder, found)) {
        return IsGoneError(GetLastError()) ? StampOutcome::Gone : StampOutcome::Unreached;
    }
    status.m_ctime = moment;
    status.m_mtime = moment;
    status.m_atime = moment;
    const PreciseTime written{moment.GetTime(), 0};
    context.journal.AboutToChange(folder, path, status.m_entryMemo, WrittenTimes{written, written});
    WriteFileStatus(context.fileSystem, path, status, folder);
    context.journal.Changed();
    return StampOutcome::Stamped;
}

StampOutcome StampFile(const StampContext& context, const std::string& path, StampPlan& plan, HANDLE folder,
                       const FindData* found)
{
    if (const auto moment = plan.PlainMoment(); moment && !plan.Previewing()) {
        return StampFile(context, path, *moment, folder, found);
    }
    IFileSystem& fs = context.fileSystem;
    FileStatus status;
    if (!ReadFileStatus(fs, path, status, folder, found)) {
        return IsGoneError(GetLastError()) ? StampOutcome::Gone : StampOutcome::Unreached;
    }
    FindData read;
    read.ftCreationTime = status.m_creationTime;
    read.ftLastWriteTime = status.m_lastWriteTime;
    read.ftLastAccessTime = status.m_lastAccessTime;
    FileTimes current = TimesOf(read);
    // The two times as the system keeps them, to the nanosecond where it does: a shift keeps them.
    FileRecord exact;
    const bool readExactly = fs.ReadSavedTimes(folder, path, status.m_entryMemo, exact);
    if (readExactly) {
        current.lastAccess = exact.previous.lastAccess;
        current.lastWrite = exact.previous.lastWrite;
    }
    const auto next = plan.NextTarget(current, folder, path);
    if (!next) {
        return StampOutcome::NoPhotoDate;
    }
    const FileTimes& target = *next;
    const TimeChoice& chosen = plan.Chosen();
    if (FirstUnstorableTime(target, chosen)) {
        RaiseFailure(ERROR_ARITHMETIC_OVERFLOW);
    }
    if (plan.Previewing()) {
        plan.Show(path, target);
        return StampOutcome::Stamped;
    }
    const auto fileTime = [](const PreciseTime& time) { return FileTimeFromUnix(time.seconds, time.nanos); };
    // The creation time is kept as a file time: the journal keeps what the file holds.
    const auto held = [&fileTime](const PreciseTime& time) { return PreciseFromFileTime(fileTime(time)); };
    // The journal keeps the times the shift moved, not a second read another program may have
    // changed meanwhile.
    context.journal.AboutToChange(folder, path, status.m_entryMemo, WrittenTimes{target.lastAccess, target.lastWrite},
                                  chosen.creation ? std::optional<PreciseTime>(held(target.creation)) : std::nullopt,
                                  readExactly ? &exact : nullptr);
    WriteTimesAndAttributes(fs, path, status, folder, [&]() {
        return std::optional([&](IFileSystem& fs, HANDLE file) {
            const FILETIME creation = fileTime(target.creation);
            return fs.SetPreciseTimes(file, chosen.creation ? &creation : nullptr,
                                      chosen.lastAccess ? &target.lastAccess : nullptr,
                                      chosen.lastWrite ? &target.lastWrite : nullptr);
        });
    });
    context.journal.Changed();
    return StampOutcome::Stamped;
}

}  // namespace chronak
