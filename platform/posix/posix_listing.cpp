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

#include <climits>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_medium.h"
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
bool ReadEntry(DIR* dir, FindData& entry, mode_t& mode)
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
    entry.fileName = ent->d_name;
    mode = ModeFromDirentType(dir, *ent);
    entry.dwFileAttributes = AttributesFromMode(mode, entry.fileName);
    return true;
}

// A file the folder lists as regular may be opened before it is looked at: opening anything else
// (a FIFO, a device) could wake or move what waits behind it.
void RememberListed(posix::Handle& listing, const FindData& entry, mode_t mode)
{
    std::string& slot = listing.listedFiles[listing.nextListed];
    listing.nextListed = (listing.nextListed + 1) % 2;
    if (S_ISREG(mode)) {
        slot = entry.fileName;
    } else {
        slot.clear();
    }
}

}  // namespace

namespace {

// What /proc says a descriptor stands for: the path the kernel reached it on.
bool PathOfDescriptor(int fd, std::string& path)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size() || target[0] != '/') {
        SetLastError(length < 0 ? Win32ErrorFromErrno(errno) : ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    target.resize(static_cast<std::size_t>(length));
    path = std::move(target);
    return true;
}

}  // namespace

bool posix::RealFolderPath(HANDLE folder, const EntryRef& at, std::string& path)
{
    if (folder != nullptr) {
        auto* listing = FromHandle(folder, Handle::Kind::Listing);
        if (listing == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        if (listing->realPath.empty() && !PathOfDescriptor(dirfd(listing->dir), listing->realPath)) {
            return false;
        }
        path = listing->realPath;
        return true;
    }
    // A path of its own: its folder as the system opens it now, through whatever links it names.
    const std::string_view name = at.name;
    const auto slash = name.rfind('/');
    const std::string folderPart = slash == std::string_view::npos ? std::string(".")
                                   : slash == 0                    ? std::string("/")
                                                                   : std::string(name.substr(0, slash));
    const int fd = open(folderPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const bool known = PathOfDescriptor(fd, path);
    close(fd);
    return known;
}

TimeGrain posix::FolderGrain(HANDLE folder, int fileFd)
{
    auto* listing = FromHandle(folder, Handle::Kind::Listing);
    if (listing == nullptr) {
        return GrainOfFileSystem(fileFd);
    }
    if (!listing->grain) {
        listing->grain = GrainOfFileSystem(dirfd(listing->dir));
    }
    return *listing->grain;
}

std::string posix::PathThroughFolder(const EntryRef& at)
{
    if (at.folderFd == AT_FDCWD) {
        return at.name;
    }
    return "/proc/self/fd/" + std::to_string(at.folderFd) + '/' + at.name;
}

bool posix::ListedAsFile(HANDLE folder, const char* name)
{
    const Handle* listing = FromHandle(folder, Handle::Kind::Listing);
    return listing != nullptr && (listing->listedFiles[0] == name || listing->listedFiles[1] == name);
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
    mode_t mode = 0;
    if (!ReadEntry(dir, entry, mode)) {
        const DWORD error = GetLastError();
        closedir(dir);
        SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    auto* listing = new posix::Handle{.kind = posix::Handle::Kind::Listing, .dir = dir};
    RememberListed(*listing, entry, mode);
    return listing;
}

BOOL PosixFileSystem::FindNext(HANDLE find, FindData& entry)
{
    auto* listing = posix::FromHandle(find, posix::Handle::Kind::Listing);
    if (listing == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    mode_t mode = 0;
    if (!ReadEntry(listing->dir, entry, mode)) {
        return FALSE;
    }
    RememberListed(*listing, entry, mode);
    return TRUE;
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
