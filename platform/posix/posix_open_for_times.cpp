// Opening an entry to set its times, setting them, and closing it again.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_creation_time.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_medium.h"
#include "platform/posix/posix_time.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

// The kernel tells a lease holder by SIGIO that another process wants to write; the default
// action of SIGIO ends the process. The writer simply waits until the handle is closed, so the
// notice is not needed. A handler someone else installed is left alone.
void IgnoreLeaseBreakSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGIO, &ignore, nullptr);
        }
    });
}

HANDLE NewHandle(posix::Handle handle)
{
    return new posix::Handle(std::move(handle));
}

// A link, FIFO, socket or device is never opened; it is stamped through its name in its folder.
HANDLE NewEntryHandle(const posix::EntryRef& at)
{
    return NewHandle({.kind = posix::Handle::Kind::Entry, .folderFd = at.folderFd, .name = at.name});
}

// FAT and exFAT store a moment they cannot hold (before 1980, or past their last year) as
// another one without a word; FAT's two-second steps are the medium's nature and pass.
bool FarApart(const timespec& stored, const timespec& wanted)
{
    constexpr long long kTolerance = 2'000'000'000;  // nanoseconds
    const long long seconds = static_cast<long long>(stored.tv_sec) - wanted.tv_sec;
    if (seconds > 3 || seconds < -3) {
        return true;
    }
    const long long apart = seconds * 1'000'000'000 + (stored.tv_nsec - wanted.tv_nsec);
    return apart > kTolerance || apart < -kTolerance;
}

// Reads the write time back through the handle; one the medium could not hold is replaced by the
// times the file had, and answers false with ERROR_INVALID_TIME. Costs one fstat where the medium
// kept the time, up to two more writes and three more reads where it did not.
bool KeptWriteTime(const posix::Handle& file, const timespec (&written)[2])
{
    struct stat stored {};
    if (fstat(file.fd, &stored) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!FarApart(stored.st_mtim, written[1])) {
        return true;
    }
    // A time another program sets after the read stays, and nothing more is written.
    struct stat now {};
    if (stored.st_dev != file.device || stored.st_ino != file.inode || fstat(file.fd, &now) != 0 ||
        !posix::SameTime(now.st_mtim, stored.st_mtim) || !posix::SameTime(now.st_atim, stored.st_atim)) {
        SetLastError(ERROR_INVALID_TIME);
        return false;
    }
    // The time read is what the medium made of ours, or another program's, set between the write
    // and the read.
    struct stat again {};
    if (posix::WhatTheMediumMade(file.fd, written, stored, again)) {
        // The times read before the open go back over what the medium made of ours.
        const struct timespec previous[2] = {file.lastAccess, file.lastWrite};
        futimens(file.fd, previous);
    } else if (!FarApart(again.st_mtim, written[1])) {
        // The other program's times stay, as if set after the run: ours were held.
        return true;
    }
    SetLastError(ERROR_INVALID_TIME);
    return false;
}

}  // namespace

bool posix::RefusedForTimes(mode_t mode)
{
    return S_ISDIR(mode) || (!S_ISLNK(mode) && (mode & 0222) == 0);
}

int posix::TakeReadLease(int fd)
{
    IgnoreLeaseBreakSignal();
    return fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
}

DWORD posix::LeaseRefusal(int error)
{
    return error == EAGAIN ? ERROR_SHARING_VIOLATION : error == EACCES ? ERROR_ACCESS_DENIED : 0;
}

HANDLE PosixFileSystem::OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        return INVALID_HANDLE_VALUE;
    }
    const posix::EntryFacts* known = posix::FactsFor(memo, folder, path);
    posix::EntryFacts facts;
    if (known != nullptr) {
        facts = *known;
    } else {
        struct stat status {};
        if (fstatat(at.folderFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            SetLastErrorFromErrno();
            return INVALID_HANDLE_VALUE;
        }
        facts = {folder, path, status.st_dev, status.st_ino, status.st_mode, {}, status.st_atim, status.st_mtim};
    }
    const mode_t mode = facts.mode;
    if (posix::RefusedForTimes(mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISREG(mode)) {
        return NewEntryHandle(at);
    }

    // The look may have opened the file already; then every fact above is the open file's own.
    int fd = facts.opened ? facts.opened->Take() : -1;
    if (fd < 0) {
        fd = openat(at.folderFd, at.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno != ELOOP) {
            SetLastErrorFromErrno();
            return INVALID_HANDLE_VALUE;
        }
        // The look went by name: what it read (the creation record, the times the journal keeps
        // for the undo) belongs to the file opened only if it is still that file. One that
        // another program put in its place meanwhile is left to that program.
        struct stat now {};
        if (fd < 0 || fstat(fd, &now) != 0 || now.st_dev != facts.device || now.st_ino != facts.inode ||
            !S_ISREG(now.st_mode)) {
            if (fd >= 0) {
                close(fd);
            }
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (const int error = posix::TakeReadLease(fd); error != 0) {
        if (const DWORD refusal = posix::LeaseRefusal(error); refusal != 0) {
            close(fd);
            SetLastError(refusal);
            return INVALID_HANDLE_VALUE;
        }
        // Else the file system keeps no leases (the descriptor is a regular file's, as seen
        // through it): go on without.
    }
    // Where the medium holds every moment, what was written is what it keeps: reading it back would
    // only take a time another program set meanwhile for the medium's doing. Without the mount's
    // name the folder's listing keeps the answer.
    const TimeGrain grain = facts.mount != 0 ? m_mountGrains.Of(facts.mount, fd) : posix::FolderGrain(folder, fd);
    return NewHandle({.kind = posix::Handle::Kind::File,
                      .fd = fd,
                      .dosAttrib = std::move(facts.dosAttrib),
                      .device = facts.device,
                      .inode = facts.inode,
                      .lastAccess = facts.lastAccess,
                      .lastWrite = facts.lastWrite,
                      .medium = grain});
}

BOOL PosixFileSystem::SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                  const FILETIME* lastWrite)
{
    const auto precise = [](const FILETIME& time) {
        const timespec instant = posix::TimespecFromFileTime(time);
        return PreciseTime{static_cast<std::int64_t>(instant.tv_sec), static_cast<std::int32_t>(instant.tv_nsec)};
    };
    const PreciseTime access = lastAccess ? precise(*lastAccess) : PreciseTime{};
    const PreciseTime write = lastWrite ? precise(*lastWrite) : PreciseTime{};
    return PosixFileSystem::SetPreciseTimes(file, creation, lastAccess ? &access : nullptr,
                                            lastWrite ? &write : nullptr);
}

BOOL PosixFileSystem::SetPreciseTimes(HANDLE file, const FILETIME* creation, const PreciseTime* lastAccess,
                                      const PreciseTime* lastWrite)
{
    auto* opened = posix::FromHandle(file, posix::Handle::Kind::File);
    auto* entry = posix::FromHandle(file, posix::Handle::Kind::Entry);
    if (opened == nullptr && entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A moment of a year the medium cannot hold is refused before anything is written: a driver
    // through FUSE would answer the read-back with it, and only the next mount show the loss.
    const auto unheld = [opened](const PreciseTime* time) {
        return time != nullptr && !posix::HoldsTheYear(opened->medium, time->seconds);
    };
    if (opened != nullptr && (unheld(lastAccess) || unheld(lastWrite))) {
        SetLastError(ERROR_INVALID_TIME);
        return FALSE;
    }
    // Linux has no call that sets a birth time. Where Samba serves the file, its clients see the
    // creation time kept in user.DOSATTRIB; a link or special file can carry no user attribute.
    // It is written first: of the two steps it is the one that can be refused, and a refusal
    // then leaves the file as it was.
    if (creation != nullptr && opened != nullptr) {
        const int error = posix::WriteDosCreationTime(opened->fd, *creation, opened->dosAttrib);
        if (error != 0) {
            SetLastError(Win32ErrorFromErrno(error));
            return FALSE;
        }
    }
    if (lastAccess != nullptr || lastWrite != nullptr) {
        const struct timespec times[2] = {
            lastAccess ? timespec{static_cast<time_t>(lastAccess->seconds), lastAccess->nanos} : timespec{0, UTIME_OMIT},
            lastWrite ? timespec{static_cast<time_t>(lastWrite->seconds), lastWrite->nanos} : timespec{0, UTIME_OMIT},
        };
        const int result = opened ? futimens(opened->fd, times)
                                  : utimensat(entry->folderFd, entry->name.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (result != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        // Only regular files are opened, and only they live on FAT media; links and special
        // files are stamped by name.
        if (opened != nullptr && lastWrite != nullptr && opened->medium.mayChangeWhatIsWritten &&
            !KeptWriteTime(*opened, times)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL PosixFileSystem::CloseHandle(HANDLE handle)
{
    auto* opened = posix::FromHandle(handle, posix::Handle::Kind::File);
    auto* entry = posix::FromHandle(handle, posix::Handle::Kind::Entry);
    if (opened == nullptr && entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BOOL ok = TRUE;
    // After EINTR Linux has closed the descriptor all the same.
    if (opened && close(opened->fd) != 0 && errno != EINTR) {
        SetLastErrorFromErrno();
        ok = FALSE;
    }
    delete static_cast<posix::Handle*>(handle);
    return ok;
}

}  // namespace chronak
