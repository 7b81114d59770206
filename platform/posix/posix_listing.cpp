// Listing a folder: opendir/readdir order, "." and ".." included. The type comes from the
// directory itself (d_type), with lstat only where the file system does not record it.
//
// While a folder is being listed, its entries are reached through the open folder rather than
// through their full paths: a folder found in a listing is opened without following a link,
// so a walk cannot be led out of the tree it reads by an entry swapped for a link, and each
// look-up resolves one name instead of the whole path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

// The listings open in this process, innermost last. A listing may be closed on another
// thread than the one that opened it, so the list is shared.
std::mutex g_listingsLock;
std::vector<posix::Handle*> g_listings;

// The live listing of the folder a path lies in, and the name of the path's entry in it.
bool ListedParent(const std::string& path, int& dirFd, const char*& name)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
        return false;
    }
    const char* last = path.c_str() + slash + 1;
    if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        return false;
    }
    const std::string_view folder(path.data(), slash);
    const std::lock_guard<std::mutex> lock(g_listingsLock);
    for (auto it = g_listings.rbegin(); it != g_listings.rend(); ++it) {
        if ((*it)->path == folder) {
            dirFd = dirfd((*it)->dir);
            name = last;
            return true;
        }
    }
    return false;
}

// A listed folder's name as the walk composes the paths inside it: absolute, without "."
// components and without doubled or trailing separators, so that "folder/" and "folder/." are
// known by their entries too. A name with ".." stays as it is: read lexically it may name
// another folder than the one the system opens.
std::string ListingKey(const std::string& folder)
{
    std::string key;
    if (folder[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            return folder;
        }
        key = std::strcmp(cwd, "/") == 0 ? "" : cwd;
    }
    std::string_view rest(folder);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part == "..") {
            return folder;
        }
        if (!part.empty() && part != ".") {
            key += '/';
            key += part;
        }
    }
    return key.empty() ? std::string("/") : key;
}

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

posix::EntryRef posix::At(const std::string& path)
{
    EntryRef at{AT_FDCWD, path.c_str()};
    ListedParent(path, at.dirFd, at.name);
    return at;
}

HANDLE PosixFileSystem::FindFirst(const std::string& pattern, FindData& entry)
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
    // The chosen folder itself may be reached through a link; one found in a listing may not.
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    const std::string key = ListingKey(folder);
    int parentFd = AT_FDCWD;
    const char* name = folder.c_str();
    const bool listed = ListedParent(key, parentFd, name);
    const int fd = openat(parentFd, name, listed ? flags | O_NOFOLLOW : flags);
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
    auto* listing = new posix::Handle{posix::Handle::Kind::Listing, -1, key, dir};
    {
        const std::lock_guard<std::mutex> lock(g_listingsLock);
        g_listings.push_back(listing);
    }
    return listing;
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
    {
        const std::lock_guard<std::mutex> lock(g_listingsLock);
        g_listings.erase(std::remove(g_listings.begin(), g_listings.end(), listing), g_listings.end());
    }
    delete listing;
    return TRUE;
}

}  // namespace chronak
