// Opening an entry to set its times, setting them, and closing it again.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_creation_time.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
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

// The mode that GetAttributes saw last, kept for the OpenForTimes that follows it on
// the same path (as WriteFileStatus does), so the type is not asked for twice. Used once; any
// call that may change the entry, or starts on another, forgets it.
struct RememberedMode {
    std::string path;
    mode_t mode = 0;
    bool valid = false;
};

thread_local RememberedMode t_remembered;

bool TakeRemembered(const std::string& path, mode_t& mode)
{
    const bool hit = t_remembered.valid && t_remembered.path == path;
    t_remembered.valid = false;
    if (hit) {
        mode = t_remembered.mode;
    }
    return hit;
}

// Write access is refused for a folder and for a read-only entry, root or not.
bool RefusedForTimes(mode_t mode)
{
    return S_ISDIR(mode) || (!S_ISLNK(mode) && (mode & 0222) == 0);
}

}  // namespace

void posix::RememberMode(const std::string& path, unsigned mode)
{
    t_remembered.path = path;
    t_remembered.mode = mode;
    t_remembered.valid = true;
}

void posix::ForgetMode()
{
    t_remembered.valid = false;
}

HANDLE PosixFileSystem::OpenForTimes(const std::string& path)
{
    mode_t mode = 0;
    const bool remembered = TakeRemembered(path, mode);
    posix::SeenDosAttrib dosAttrib = posix::TakeSeenDosAttrib(path);
    if (posix::RejectName(path)) {
        return INVALID_HANDLE_VALUE;
    }
    const posix::EntryRef at = posix::At(path);
    if (!remembered) {
        struct stat status {};
        if (fstatat(at.dirFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            SetLastErrorFromErrno();
            return INVALID_HANDLE_VALUE;
        }
        mode = status.st_mode;
    }
    if (RefusedForTimes(mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // A link, FIFO, socket or device is never opened; it is stamped through its own name.
    if (!S_ISREG(mode)) {
        return NewHandle({posix::Handle::Kind::Entry, -1, path, nullptr});
    }

    IgnoreLeaseBreakSignal();
    const int fd = openat(at.dirFd, at.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Turned into a link since its type was read: stamp it as what it is now.
        if (errno == ELOOP && remembered) {
            return OpenForTimes(path);
        }
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // The read lease is granted only while no one has the file open for writing, and while it
    // is held a writer's open waits: "others may only read it" until the handle is closed.
    if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            close(fd);
            // Not the owner: that user could not set the times either.
            SetLastError(error == EAGAIN ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // A lease is refused with EINVAL for anything but a regular file: if the entry is no
        // longer one, it was opened by a race and is let go at once. Else the file system keeps
        // no leases: go on without.
        struct stat status {};
        if (error == EINVAL && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(fd);
            if (S_ISDIR(status.st_mode)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            return NewHandle({posix::Handle::Kind::Entry, -1, path, nullptr});
        }
    }
    return NewHandle({posix::Handle::Kind::File, fd, std::string(), nullptr, std::move(dosAttrib)});
}

BOOL PosixFileSystem::SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                  const FILETIME* lastWrite)
{
    auto* opened = posix::FromHandle(file, posix::Handle::Kind::File);
    auto* entry = posix::FromHandle(file, posix::Handle::Kind::Entry);
    if (opened == nullptr && entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lastAccess != nullptr || lastWrite != nullptr) {
        const struct timespec times[2] = {
            lastAccess ? posix::TimespecFromFileTime(*lastAccess) : timespec{0, UTIME_OMIT},
            lastWrite ? posix::TimespecFromFileTime(*lastWrite) : timespec{0, UTIME_OMIT},
        };
        const int result = opened ? futimens(opened->fd, times)
                                  : utimensat(AT_FDCWD, entry->path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (result != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
    }
    // Linux has no call that sets a birth time. Where Samba serves the file, its clients see the
    // creation time kept in user.DOSATTRIB; a link or special file can carry no user attribute.
    if (creation != nullptr && opened != nullptr) {
        const int error = posix::WriteDosCreationTime(opened->fd, *creation, opened->dosAttrib);
        if (error != 0) {
            SetLastError(Win32ErrorFromErrno(error));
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
