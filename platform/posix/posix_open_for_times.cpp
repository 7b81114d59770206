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
// What a look found of it stays with the handle, so that times its medium cannot hold go back.
HANDLE NewEntryHandle(const posix::EntryRef& at, const posix::EntryFacts& facts)
{
    return NewHandle({.kind = posix::Handle::Kind::Entry,
                      .folderFd = at.folderFd,
                      .name = at.name,
                      .device = facts.device,
                      .inode = facts.inode,
                      .lastAccess = facts.lastAccess,
                      .lastWrite = facts.lastWrite});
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

PreciseTime Precise(const timespec& time)
{
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec)};
}

bool Omitted(const timespec& time)
{
    return time.tv_nsec == UTIME_OMIT;
}

// Whether a file holds the times written to it as its medium keeps them: a time not written
// passes, and so do FAT's steps.
bool HoldsWhatWasWritten(const struct stat& stored, const timespec (&written)[2], const TimeGrain& medium)
{
    if (medium.mayChangeWhatIsWritten) {
        return Omitted(written[1]) || !FarApart(stored.st_mtim, written[1]);
    }
    const auto kept = [](const timespec& held, const timespec& wanted, std::int64_t step) {
        return Omitted(wanted) || NanosApart(Precise(held), Precise(wanted)) < step;
    };
    return kept(stored.st_atim, written[0], medium.lastAccessNanos) &&
           kept(stored.st_mtim, written[1], medium.lastWriteNanos);
}

// Where a handle's times are written and read: an open file through its descriptor, a link or
// special file by its name in its folder.
bool WriteTimes(const posix::Handle& target, const timespec (&times)[2])
{
    return (target.kind == posix::Handle::Kind::File
                ? futimens(target.fd, times)
                : utimensat(target.folderFd, target.name.c_str(), times, AT_SYMLINK_NOFOLLOW)) == 0;
}

bool LookAtTimes(const posix::Handle& target, struct stat& status)
{
    return (target.kind == posix::Handle::Kind::File
                ? fstat(target.fd, &status)
                : fstatat(target.folderFd, target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW)) == 0;
}

// The times the look before the open found, for those written.
void PutBack(const posix::Handle& target, const timespec (&written)[2])
{
    const timespec previous[2] = {Omitted(written[0]) ? written[0] : target.lastAccess,
                                  Omitted(written[1]) ? written[1] : target.lastWrite};
    WriteTimes(target, previous);
}

// Reads the times back where the medium may keep others than those written; where it kept others,
// the times the file had go back and the answer is false with ERROR_INVALID_TIME. Costs one look
// where the medium kept them, up to two more writes and three more looks where it did not.
bool KeptTimes(const posix::Handle& target, const timespec (&written)[2], const TimeGrain& medium)
{
    struct stat stored {};
    if (!LookAtTimes(target, stored)) {
        SetLastErrorFromErrno();
        return false;
    }
    if (HoldsWhatWasWritten(stored, written, medium)) {
        return true;
    }
    // A time another program sets after the read stays, and nothing more is written.
    struct stat now {};
    if (stored.st_dev != target.device || stored.st_ino != target.inode || !LookAtTimes(target, now) ||
        !posix::SameTime(now.st_mtim, stored.st_mtim) || !posix::SameTime(now.st_atim, stored.st_atim)) {
        SetLastError(ERROR_INVALID_TIME);
        return false;
    }
    // The times read are what the medium made of ours, or another program's, set between the
    // write and the read.
    struct stat again {};
    const auto write = [&target](const timespec (&times)[2]) { return WriteTimes(target, times); };
    const auto look = [&target](struct stat& status) { return LookAtTimes(target, status); };
    if (posix::WhatTheMediumMade(write, look, written, stored, again)) {
        PutBack(target, written);
    } else if (HoldsWhatWasWritten(again, written, medium)) {
        // The other program's times stay, as if set after the run: ours were held.
        return true;
    }
    SetLastError(ERROR_INVALID_TIME);
    return false;
}

// The medium a link or special file lies on: its folder's.
TimeGrain GrainOfEntry(const posix::Handle& entry)
{
    if (entry.folderFd != AT_FDCWD) {
        return posix::GrainOfFileSystem(entry.folderFd);
    }
    const std::size_t slash = entry.name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : entry.name.substr(0, slash);
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return kUnknownGrain;
    }
    const TimeGrain grain = posix::GrainOfFileSystem(fd);
    close(fd);
    return grain;
}

// Whether a time lies where the medium's format decides whether it is held.
bool FormatDecides(const TimeGrain& medium, const PreciseTime* time)
{
    return time != nullptr && !medium.heldInEveryFormat.Holds(time->seconds);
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
        return NewEntryHandle(at, facts);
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
    const posix::Handle& target = opened != nullptr ? *opened : *entry;
    // A link's medium is asked only for a time that not every medium holds.
    const auto beyondEveryMedium = [](const PreciseTime* time) {
        return time != nullptr && !kSigned32BitSeconds.Holds(time->seconds);
    };
    const TimeGrain medium = opened != nullptr ? opened->medium
                             : beyondEveryMedium(lastAccess) || beyondEveryMedium(lastWrite) ? GrainOfEntry(*entry)
                                                                                             : kExactGrain;
    // A time the medium cannot hold in any format, or of a year FAT cannot hold, is refused before
    // anything is written: a driver through FUSE would answer the read-back with it, and only the
    // next mount show the loss.
    const auto unheld = [&medium](const PreciseTime* time) {
        return time != nullptr && !posix::HoldsTheTime(medium, time->seconds);
    };
    if (unheld(lastAccess) || unheld(lastWrite)) {
        SetLastError(ERROR_INVALID_TIME);
        return FALSE;
    }
    const struct timespec times[2] = {
        lastAccess ? timespec{static_cast<time_t>(lastAccess->seconds), lastAccess->nanos} : timespec{0, UTIME_OMIT},
        lastWrite ? timespec{static_cast<time_t>(lastWrite->seconds), lastWrite->nanos} : timespec{0, UTIME_OMIT},
    };
    // Linux has no call that sets a birth time. Where Samba serves the file, its clients see the
    // creation time kept in user.DOSATTRIB; a link or special file can carry no user attribute.
    const auto writeCreation = [&]() {
        const int error = creation != nullptr && opened != nullptr
                              ? posix::WriteDosCreationTime(opened->fd, *creation, opened->dosAttrib)
                              : 0;
        if (error != 0) {
            SetLastError(Win32ErrorFromErrno(error));
        }
        return error == 0;
    };
    const bool anyTime = lastAccess != nullptr || lastWrite != nullptr;
    // Where the medium may keep other times than those written (FAT, a format that holds fewer
    // than its kind), they are written and read back first, and the attribute after them: a
    // refusal of either leaves the file as it was.
    const bool readBack = FormatDecides(medium, lastAccess) || FormatDecides(medium, lastWrite) ||
                          (opened != nullptr && lastWrite != nullptr && medium.mayChangeWhatIsWritten);
    if (readBack) {
        if (!WriteTimes(target, times)) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        if (!KeptTimes(target, times, medium)) {
            return FALSE;
        }
        if (!writeCreation()) {
            const DWORD error = GetLastError();
            PutBack(target, times);
            SetLastError(error);
            return FALSE;
        }
        return TRUE;
    }
    // Else the attribute first: of the two steps it is the one that can be refused, and a refusal
    // then leaves the file as it was.
    if (!writeCreation()) {
        return FALSE;
    }
    if (anyTime && !WriteTimes(target, times)) {
        SetLastErrorFromErrno();
        return FALSE;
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
