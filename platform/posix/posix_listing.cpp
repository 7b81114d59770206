// Listing a folder: opendir/readdir order, "." and ".." included. The type comes from the
// directory itself (d_type), with lstat only where the file system does not record it.
//
// The entries of a listing are reached through the open folder rather than through their full
// paths when the caller hands the listing in: a folder found in a listing is opened without
// following a link, so a walk cannot be led out of the tree it reads by an entry swapped for a
// link, and each look-up resolves one name instead of the whole path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

unsigned ModeFromDirentType(DIR* dir, const dirent& ent)
{
    switch (ent.d_type) {
    case DT_DIR: return S_IFDIR | 0755;
    case DT_REG: return S_IFREG | 0644;
    case DT_LNK: return S_IFLNK | 0777;
    case DT_FIFO: return S_IFIFO | 0644;
    case DT_SOCK: return S_IFSOCK | 0644;
    case DT_CHR: return S_IFCHR | 0644;
    case DT_BLK: return S_IFBLK | 0644;
    default: break;
    }
    struct stat status {};
    if (fstatat(dirfd(dir), ent.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return S_IFREG | 0644;
    }
    return status.st_mode;
}

// Reads the next entry; false at the end (last error ERROR_NO_MORE_FILES) or on failure.
bool ReadEntry(DIR* dir, FindData& entry)
{
    errno = 0;
    const dirent* ent = readdir(dir);
    if (ent == nullptr) {
        if (errno == 0) {
            SetLastError(ERROR_NO_MORE_FILES);
        } else {
            SetLastErrorFromErrno();
        }
        return false;
    }
    entry = FindData{};
    const std::string name = ent->d_name;
    entry.dwFileAttributes = AttributesFromMode(ModeFromDirentType(dir, *ent), name);
    entry.fileName = ent->d_name;
    return true;
}

}  // namespace

std::string posix::PathThroughFolder(const EntryRef& at)
{
    if (at.folderFd == AT_FDCWD) {
        return at.name;
    }
    return "/proc/self/fd/" + std::to_string(at.folderFd) + '/' + at.name;
}

bool posix::Locate(HANDLE folder, const std::string& path, EntryRef& at)
{
    if (folder == nullptr) {
        at = {AT_FDCWD, path.c_str()};
        return true;
    }
    const Handle* listing = FromHandle(folder, Handle::Kind::Listing);
    if (listing == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const auto slash = path.rfind('/');
    const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (*name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    at = {dirfd(listing->dir), name};
    return true;
}

HANDLE PosixFileSystem::FindFirst(HANDLE parent, const std::string& pattern, FindData& entry)
{
    if (pattern.empty() || pattern.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // The folder is everything before the wildcard name; a doubled separator reads as one.
    const auto slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0                 ? std::string("/")
                                                            : pattern.substr(0, slash);
    posix::EntryRef at;
    if (!posix::Locate(parent, folder, at)) {
        return INVALID_HANDLE_VALUE;
    }
    // The chosen folder itself may be reached through a link; one found in a listing may not.
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    const int fd = openat(at.folderFd, at.name, parent != nullptr ? flags | O_NOFOLLOW : flags);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        SetLastErrorFromErrno();
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    if (!ReadEntry(dir, entry)) {
        const DWORD error = GetLastError();
        closedir(dir);
        SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    return new posix::Handle{.kind = posix::Handle::Kind::Listing, .dir = dir};
}

BOOL PosixFileSystem::FindNext(HANDLE find, FindData& entry)
{
    auto* listing = posix::FromHandle(find, posix::Handle::Kind::Listing);
    if (listing == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return ReadEntry(listing->dir, entry) ? TRUE : FALSE;
}

BOOL PosixFileSystem::FindClose(HANDLE find)
{
    auto* listing = posix::FromHandle(find, posix::Handle::Kind::Listing);
    if (listing == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    closedir(listing->dir);
    delete listing;
    return TRUE;
}

}  // namespace chronak
