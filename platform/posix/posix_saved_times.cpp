// Reading what a stamp replaces, exactly, and of which file, and putting it back on that very file.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/posix/dos_attrib.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_medium.h"
#include "platform/api/file_time.h"
#include "platform/api/time_grain.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

bool Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// A stamp writes the attribute on regular files only. A folder is never stamped: the walk asks
// only which one it is (the program's own state folder?), once per folder, and its attribute is
// left unread.
bool CarriesCreationRecord(mode_t mode)
{
    return S_ISREG(mode);
}

// The value of user.DOSATTRIB of an entry, read by get(buffer, size) as lgetxattr or fgetxattr
// read it; false with errno on a failure other than "no value" (which leaves value empty).
template <typename Get>
bool ReadRecordWith(Get get, std::optional<std::string>& value)
{
    value.reset();
    // A value may grow between asking for its size and reading it: ask again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return errno == ENODATA || Unsupported(errno);
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t length = get(bytes.data(), bytes.size());
        if (length >= 0) {
            bytes.resize(static_cast<std::size_t>(length));
            value = std::move(bytes);
            return true;
        }
        if (errno == ENODATA || Unsupported(errno)) {
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    errno = ERANGE;
    return false;
}

bool ReadRecord(const char* path, std::optional<std::string>& value)
{
    return ReadRecordWith(
        [path](void* buffer, std::size_t size) { return lgetxattr(path, posix::kDosAttribName, buffer, size); },
        value);
}

bool ReadRecord(int fd, std::optional<std::string>& value)
{
    return ReadRecordWith(
        [fd](void* buffer, std::size_t size) { return fgetxattr(fd, posix::kDosAttribName, buffer, size); }, value);
}

PreciseTime FromTimespec(const timespec& time)
{
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec)};
}

timespec ToTimespec(const PreciseTime& time)
{
    return {static_cast<time_t>(time.seconds), static_cast<long>(time.nanos)};
}

constexpr unsigned kIdentityMask = STATX_BASIC_STATS | STATX_BTIME;

FileIdentity IdentityOf(const struct statx& status)
{
    return {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, posix::BirthOf(status, STATX_BTIME)};
}

timespec FromStatxTime(const statx_timestamp& time)
{
    return {static_cast<time_t>(time.tv_sec), static_cast<long>(time.tv_nsec)};
}

// The entry's status and identity, its birth time included, in one look (statx with the flags
// given); false with errno set.
bool LookAt(int folder, const char* name, int flags, struct stat& status, FileIdentity& identity)
{
    struct statx found {};
    if (statx(folder, name, flags | AT_NO_AUTOMOUNT, kIdentityMask, &found) != 0) {
        return false;
    }
    status = {};
    status.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    status.st_ino = found.stx_ino;
    status.st_mode = found.stx_mode;
    status.st_nlink = found.stx_nlink;
    status.st_uid = found.stx_uid;
    status.st_gid = found.stx_gid;
    status.st_size = static_cast<off_t>(found.stx_size);
    status.st_atim = FromStatxTime(found.stx_atime);
    status.st_mtim = FromStatxTime(found.stx_mtime);
    status.st_ctim = FromStatxTime(found.stx_ctime);
    identity = IdentityOf(found);
    return true;
}

}  // namespace

BOOL PosixFileSystem::ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                                     FileRecord& record)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        return FALSE;
    }
    // Into the record's own storage: a journal reads one record for every file of a run.
    if (!posix::RealFolderPath(folder, at, record.path)) {
        return FALSE;
    }
    if (record.path.back() != '/') {
        record.path += '/';
    }
    const std::string_view name = at.name;
    if (name.find('/') == std::string_view::npos) {
        record.path += name;
    } else {
        record.path += LastComponent(at.name);
    }
    SavedTimes& saved = record.previous;
    saved.creation.reset();  // Linux keeps it inside the creation record
    const posix::EntryFacts* known = posix::FactsFor(memo, folder, path);
    mode_t mode = 0;
    if (known != nullptr && known->timesKnown) {
        mode = known->mode;
        record.identity = {static_cast<std::uint64_t>(known->device), static_cast<std::uint64_t>(known->inode),
                           known->birth};
        saved.lastAccess = FromTimespec(known->lastAccess);
        saved.lastWrite = FromTimespec(known->lastWrite);
    } else {
        struct statx status {};
        if (statx(at.folderFd, at.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kIdentityMask, &status) != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        mode = status.stx_mode;
        record.identity = IdentityOf(status);
        saved.lastAccess = {status.stx_atime.tv_sec, static_cast<std::int32_t>(status.stx_atime.tv_nsec)};
        saved.lastWrite = {status.stx_mtime.tv_sec, static_cast<std::int32_t>(status.stx_mtime.tv_nsec)};
    }
    if (!CarriesCreationRecord(mode)) {
        saved.creationRecord.reset();
        return TRUE;
    }
    if (known != nullptr && known->dosAttrib.known) {
        saved.creationRecord = known->dosAttrib.value;
        return TRUE;
    }
    // As FindEntry reaches it: the entry in the listed folder, through the listing's descriptor.
    if (!ReadRecord(posix::PathThroughFolder(at).c_str(), saved.creationRecord)) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

namespace {

RestoreOutcome FailedWith(DWORD code)
{
    SetLastError(code);
    return RestoreOutcome::Failed;
}

RestoreOutcome FailedWithErrno()
{
    SetLastErrorFromErrno();
    return RestoreOutcome::Failed;
}

// The folder of an absolute path, reached without following a link anywhere on the way: one
// openat2 where the kernel has it, else one openat per component. -1 with errno set; ELOOP or
// ENOTDIR when a component is a link or no folder.
int OpenFolderWithoutLinks(const std::string& folder)
{
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) {
        return static_cast<int>(fd);
    }
    int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t begin = 1;
    while (at >= 0 && begin < folder.size()) {
        const std::size_t end = std::min(folder.find('/', begin), folder.size());
        const std::string part = folder.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty()) {
            continue;
        }
        const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(at);
        errno = error;
        at = next;
    }
    return at;
}

// Whether the times the run chose are back at their previous values; the others are not the undo's.
bool SameTimes(const FileRecord& record, const PreciseTime& lastAccess, const PreciseTime& lastWrite)
{
    return (!record.chosen.lastAccess || record.previous.lastAccess == lastAccess) &&
           (!record.chosen.lastWrite || record.previous.lastWrite == lastWrite);
}

// What is to be done to a file that holds status and the creation record recordNow. Restored: it
// is to be put back, its times too where restoreTimes, else only its record (a stamp killed
// between its two writes).
RestoreOutcome Compare(const FileRecord& record, const struct stat& status,
                       const std::optional<std::string>& recordNow, const TimeGrain& grain, bool& restoreTimes)
{
    const PreciseTime lastAccess = FromTimespec(status.st_atim);
    const PreciseTime lastWrite = FromTimespec(status.st_mtim);
    const SavedTimes& previous = record.previous;
    // A run that left the creation time alone left the attribute too: whatever it holds is not the undo's.
    const bool recordAsBefore = !record.chosen.creation || recordNow == previous.creationRecord;
    restoreTimes = !SameTimes(record, lastAccess, lastWrite);
    if (!restoreTimes && recordAsBefore) {
        return RestoreOutcome::AsBefore;
    }
    if (!restoreTimes) {
        // Killed between the attribute and the times, or a run that set the creation time alone:
        // the attribute is the run's, the times are not (yet). Anything else in the attribute is
        // another program's.
        const PreciseTime& creation = record.writtenCreation.value_or(record.written.lastWrite);
        const auto runs = posix::DosAttribWithCreateTime(
            previous.creationRecord ? std::optional<std::string_view>(*previous.creationRecord) : std::nullopt,
            FileTimeTicks(FileTimeFromUnix(creation.seconds, creation.nanos)));
        return runs && recordNow == runs ? RestoreOutcome::Restored : RestoreOutcome::ChangedSince;
    }
    return StillWritten(lastAccess, lastWrite, record.written, grain, record.chosen)
               ? RestoreOutcome::Restored
               : RestoreOutcome::ChangedSince;
}

// FAT and exFAT hold no moment before 1980; a day more leaves room for the medium's zone.
constexpr std::int64_t kFirstDayEveryMediumHolds = 315532800 + 86400;

// Whether a file that no longer holds the run's times may hold what the medium made of them: a
// run killed between its write and its read-back leaves that, where the medium cannot hold the
// moment.
bool MayHoldWhatTheMediumMade(const FileRecord& record, const TimeGrain& grain)
{
    return grain.mayChangeWhatIsWritten &&
           ((record.chosen.lastWrite && record.written.lastWrite.seconds < kFirstDayEveryMediumHolds) ||
            (record.chosen.lastAccess && record.written.lastAccess.seconds < kFirstDayEveryMediumHolds));
}

// Whether the file holds what the medium made of the run's times; another program's times are
// left as they are.
bool HoldsWhatTheMediumMadeOfTheRun(int fd, const FileRecord& record, const struct stat& status)
{
    constexpr timespec kLeft{0, UTIME_OMIT};
    const timespec written[2] = {record.chosen.lastAccess ? ToTimespec(record.written.lastAccess) : kLeft,
                                 record.chosen.lastWrite ? ToTimespec(record.written.lastWrite) : kLeft};
    struct stat again {};
    return posix::WhatTheMediumMade(fd, written, status, again);
}

}  // namespace

RestoreOutcome PosixFileSystem::RestoreSavedTimes(const FileRecord& record)
{
    const std::string& path = record.path;
    const auto slash = path.rfind('/');
    if (posix::RejectName(path) || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) {
        return FailedWith(ERROR_INVALID_NAME);
    }
    const std::string name = path.substr(slash + 1);
    const posix::Descriptor folder(OpenFolderWithoutLinks(slash == 0 ? std::string("/") : path.substr(0, slash)));
    if (folder.get() < 0) {
        // A folder there but closed to this user is refused, not gone.
        return errno == ELOOP || errno == ENOTDIR ? RestoreOutcome::LinkOnTheWay : FailedWithErrno();
    }
    struct stat status {};
    FileIdentity identity;
    if (!LookAt(folder.get(), name.c_str(), AT_SYMLINK_NOFOLLOW, status, identity)) {
        return FailedWithErrno();
    }
    const TimeGrain grain = posix::GrainOfFileSystem(folder.get());
    const auto sameFile = [&record, &grain](const FileIdentity& now) {
        return !grain.keepsIdentity || record.identity.SameFileAs(now);
    };
    if (!sameFile(identity)) {
        return S_ISLNK(status.st_mode) ? RestoreOutcome::LinkOnTheWay : RestoreOutcome::OtherFile;
    }
    if (S_ISDIR(status.st_mode)) {
        return FailedWith(ERROR_ACCESS_DENIED);
    }
    posix::Descriptor file;   // a regular file, opened as the stamp opens it
    posix::Descriptor entry;  // any other entry, as a path
    std::optional<std::string> recordNow;
    if (S_ISREG(status.st_mode)) {
        const int fd = openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return errno == ELOOP ? RestoreOutcome::LinkOnTheWay : FailedWithErrno();
        }
        file.reset(fd);
        if (!LookAt(fd, "", AT_EMPTY_PATH, status, identity)) {
            return FailedWithErrno();
        }
        if (!sameFile(identity)) {
            return RestoreOutcome::OtherFile;
        }
        if (!ReadRecord(fd, recordNow)) {
            return FailedWithErrno();
        }
    } else {
        // A link, FIFO, socket or device is never opened for its content: a path descriptor holds
        // the entry that is asked and then written, whatever takes its name meanwhile.
        const int fd = openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return FailedWithErrno();
        }
        entry.reset(fd);
        if (!LookAt(fd, "", AT_EMPTY_PATH, status, identity)) {
            return FailedWithErrno();
        }
        if (!sameFile(identity)) {
            return RestoreOutcome::OtherFile;
        }
    }
    // Whether anything is to be put back needs no write access: a file the stamp refused (its
    // line was written, then the run ended at it) has nothing to take back and is done with.
    bool restoreTimes = true;
    RestoreOutcome found = Compare(record, status, recordNow, grain, restoreTimes);
    const auto mayBeTheMediums = [&] {
        return found == RestoreOutcome::ChangedSince && restoreTimes && file.get() >= 0 &&
               MayHoldWhatTheMediumMade(record, grain);
    };
    if (found != RestoreOutcome::Restored && !mayBeTheMediums()) {
        return found;
    }
    // What the stamp refuses, the undo refuses: a read-only entry (root or not), and a file that
    // another process has open for writing (the read lease). A file that may hold another
    // program's times is left unwritten then, and counted as changed.
    if (posix::RefusedForTimes(status.st_mode)) {
        return found == RestoreOutcome::Restored ? FailedWith(ERROR_ACCESS_DENIED) : found;
    }
    if (file.get() >= 0) {
        if (const DWORD refusal = posix::LeaseRefusal(posix::TakeReadLease(file.get())); refusal != 0) {
            return found == RestoreOutcome::Restored ? FailedWith(refusal) : found;
        }
        // A writer may have closed the file just before the lease: what it left is what counts.
        if (fstat(file.get(), &status) != 0 || !ReadRecord(file.get(), recordNow)) {
            return FailedWithErrno();
        }
        found = Compare(record, status, recordNow, grain, restoreTimes);
        if (mayBeTheMediums()) {
            found = HoldsWhatTheMediumMadeOfTheRun(file.get(), record, status) ? RestoreOutcome::Restored
                                                                             : RestoreOutcome::ChangedSince;
        }
        if (found != RestoreOutcome::Restored) {
            return found;
        }
    }
    const SavedTimes& previous = record.previous;
    // The attribute first: writing it leaves the two times as they are.
    if (file.get() >= 0 && record.chosen.creation && recordNow != previous.creationRecord) {
        const int result = previous.creationRecord
                               ? fsetxattr(file.get(), posix::kDosAttribName, previous.creationRecord->data(),
                                           previous.creationRecord->size(), 0)
                               : fremovexattr(file.get(), posix::kDosAttribName);
        if (result != 0 && !(errno == ENODATA && !previous.creationRecord)) {
            return FailedWithErrno();
        }
    }
    if (restoreTimes) {
        constexpr timespec kLeft{0, UTIME_OMIT};
        const timespec times[2] = {record.chosen.lastAccess ? ToTimespec(previous.lastAccess) : kLeft,
                                   record.chosen.lastWrite ? ToTimespec(previous.lastWrite) : kLeft};
        int result = file.get() >= 0 ? futimens(file.get(), times) : utimensat(entry.get(), "", times, AT_EMPTY_PATH);
        // A kernel before utimensat took an empty path: by name, as the stamp set them.
        if (result != 0 && errno == EINVAL && file.get() < 0) {
            result = utimensat(folder.get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        if (result != 0) {
            return FailedWithErrno();
        }
    }
    return RestoreOutcome::Restored;
}

}  // namespace chronak
