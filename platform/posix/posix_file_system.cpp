#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_time.h"
#include "platform/win_errors.h"

namespace chronak {

namespace {

bool HasNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

bool RejectName(const std::string& path)
{
    if (path.empty() || HasNul(path)) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
        return true;
    }
    return false;
}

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

// The mode that GetFileAttributes saw last, kept for the CreateFileForTimes that follows it on
// the same path (as WriteFileStatus does), so the type is not asked for twice. Used once; any
// call that may change the entry, or starts on another, forgets it.
struct RememberedMode {
    std::string path;
    mode_t mode = 0;
    bool valid = false;
};

thread_local RememberedMode t_remembered;

void Remember(const std::string& path, mode_t mode)
{
    t_remembered.path = path;
    t_remembered.mode = mode;
    t_remembered.valid = true;
}

void Forget()
{
    t_remembered.valid = false;
}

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

std::string LastComponent(const std::string& path)
{
    std::string::size_type end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return path.empty() ? std::string() : std::string("/");
    }
    const std::string::size_type slash = path.rfind('/', end);
    const std::string::size_type begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

DWORD AttributesFromMode(unsigned mode, const std::string& name)
{
    DWORD attributes = 0;
    if (S_ISDIR(mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (S_ISREG(mode)) {
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    // A link has no permissions of its own; whether it may be stamped is not its target's affair.
    if (!S_ISLNK(mode) && (mode & 0222) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (name.size() > 1 && name[0] == '.' && name != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    if (attributes == 0) {
        attributes = FILE_ATTRIBUTE_NORMAL;
    }
    if (S_ISLNK(mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return attributes;
}

DWORD PosixFileSystem::GetFullPathName(const std::string& path, std::string& fullPath)
{
    if (RejectName(path)) {
        return 0;
    }
    std::string joined;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            SetLastErrorFromErrno();
            return 0;
        }
        joined = cwd;
        joined += '/';
    }
    joined += path;

    // Lexical, like the Windows call: "." dropped, ".." takes the component before it, doubled
    // separators read as one; links are not resolved.
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty() || path.back() == '/') {
        result += '/';
    }
    if (result.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    fullPath = std::move(result);
    return static_cast<DWORD>(fullPath.size());
}

BOOL PosixFileSystem::GetVolumeInformation(const std::string& rootPath)
{
    // Every absolute path lies below the one root of the namespace, which always exists; asking
    // the kernel about it for every file would only repeat the answer.
    if (rootPath == "/") {
        return TRUE;
    }
    if (RejectName(rootPath)) {
        return FALSE;
    }
    struct statvfs info {};
    if (statvfs(rootPath.c_str(), &info) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL PosixFileSystem::FindEntry(const std::string& path, WIN32_FIND_DATAA& entry)
{
    Forget();
    if (RejectName(path)) {
        return FALSE;
    }
    struct statx status {};
    const posix::EntryRef at = posix::At(path);
    if (statx(at.dirFd, at.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    const std::string name = LastComponent(path);
    entry = WIN32_FIND_DATAA{};
    entry.dwFileAttributes = AttributesFromMode(status.stx_mode, name);
    entry.nFileSizeLow = static_cast<DWORD>(status.stx_size & 0xFFFFFFFFu);
    entry.nFileSizeHigh = static_cast<DWORD>(status.stx_size >> 32);
    entry.ftLastAccessTime = posix::FileTimeFromUnix(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    entry.ftLastWriteTime = posix::FileTimeFromUnix(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    if (status.stx_mask & STATX_BTIME) {
        entry.ftCreationTime = posix::FileTimeFromUnix(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
    }
    posix::CopyName(entry, name.c_str());
    return TRUE;
}

DWORD PosixFileSystem::GetFileAttributes(const std::string& path)
{
    Forget();
    if (RejectName(path)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status {};
    const posix::EntryRef at = posix::At(path);
    if (fstatat(at.dirFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    Remember(path, status.st_mode);
    return AttributesFromMode(status.st_mode, LastComponent(path));
}

BOOL PosixFileSystem::SetFileAttributes(const std::string& path, DWORD attributes)
{
    // Of the attribute word only read-only has a POSIX meaning: no write permission at all.
    Forget();
    if (RejectName(path)) {
        return FALSE;
    }
    struct stat status {};
    const posix::EntryRef at = posix::At(path);
    if (fstatat(at.dirFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    const bool wantReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (S_ISLNK(status.st_mode)) {
        if (wantReadOnly) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return TRUE;
    }
    const mode_t mode = status.st_mode & 07777;
    const bool isReadOnly = (mode & 0222) == 0;
    if (wantReadOnly == isReadOnly) {
        return TRUE;
    }
    const mode_t wanted = wantReadOnly ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (fchmodat(at.dirFd, at.name, wanted, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

HANDLE PosixFileSystem::CreateFileForTimes(const std::string& path)
{
    mode_t mode = 0;
    const bool remembered = TakeRemembered(path, mode);
    if (RejectName(path)) {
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
            return CreateFileForTimes(path);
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
    return NewHandle({posix::Handle::Kind::File, fd, std::string(), nullptr});
}

BOOL PosixFileSystem::SetFileTime(HANDLE file, const FILETIME* /*creation*/,
                                  const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    auto* opened = posix::FromHandle(file, posix::Handle::Kind::File);
    auto* entry = posix::FromHandle(file, posix::Handle::Kind::Entry);
    if (opened == nullptr && entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lastAccess == nullptr && lastWrite == nullptr) {
        return TRUE;
    }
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

BOOL PosixFileSystem::SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime)
{
    if (!posix::CalendarToFileTime(fields, fileTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

IFileSystem& DefaultFileSystem()
{
    static PosixFileSystem posix;
    return posix;
}

}  // namespace chronak
