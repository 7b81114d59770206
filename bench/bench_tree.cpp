#include "bench/bench_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <stdexcept>


namespace chronak::bench {

namespace {

// Pads to at least four digits: 7 gives folder0007, 12345 gives folder12345.
std::string FolderName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "folder%04d", i);
    return name;
}

std::string FileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "file%03d.dat", i);
    return name;
}

}  // namespace

std::string TreeFile(const std::string& path, int folder, int file)
{
    return path + "/" + FolderName(folder) + "/" + FileName(file);
}

void BuildTree(const std::string& path, int folders, int filesPerFolder)
{
    // A path that already exists fails here too, so the tree never mixes with older files. A throw
    // leaves what was built so far.
    if (mkdir(path.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make " + path);
    }
    for (int f = 0; f < folders; ++f) {
        const std::string folder = path + "/" + FolderName(f);
        if (mkdir(folder.c_str(), 0755) != 0) {
            throw std::runtime_error("cannot make " + folder);
        }
        for (int i = 0; i < filesPerFolder; ++i) {
            const std::string file = folder + "/" + FileName(i);
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                throw std::runtime_error("cannot make " + file);
            }
            close(fd);
        }
    }
}

void RemoveTree(const std::string& path)
{
    // With an error_code remove_all reports a failure there instead of throwing, and the failure
    // is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool TreeStamped(const std::string& path, int folders, int filesPerFolder, std::int64_t moment,
                 std::int64_t stride)
{
    const std::int64_t last = moment + stride * (std::int64_t{folders} * filesPerFolder - 1);
    for (const auto& [file, expected] :
         {std::pair{TreeFile(path, 0, 0), moment}, std::pair{TreeFile(path, folders - 1, filesPerFolder - 1), last}}) {
        struct stat st {};
        if (lstat(file.c_str(), &st) != 0 || st.st_mtim.tv_sec != expected) {
            return false;
        }
    }
    return true;
}

void FloorWalk(const std::string& path, std::int64_t moment)
{
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return;
    }
    const timespec times[2] = {{static_cast<time_t>(moment), 0}, {static_cast<time_t>(moment), 0}};
    while (const dirent* ent = readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string full = path + "/" + name;
        if (ent->d_type == DT_DIR) {
            FloorWalk(full, moment);
        } else {
            // A symbolic link is stamped itself, not its target.
            utimensat(AT_FDCWD, full.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }
    closedir(dir);
}

namespace {

void SevenCallsIn(int folder, const std::string& path, const timespec (&times)[2])
{
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // open and must be closed here.
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return;
    }
    // A creation record as Samba (and the walk) writes it: version 4 with a creation time.
    static const unsigned char record[32] = {0, 0, 4, 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xa5, 0xc5, 0x09, 0x03, 0x34, 0xc3, 0x01};
    char read[256];
    while (const dirent* ent = readdir(dir)) {
        const char* name = ent->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        if (ent->d_type == DT_DIR) {
            // Opened relative to the listed folder; the path string is carried along only for
            // lgetxattr, which takes no folder descriptor.
            const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                SevenCallsIn(sub, path + "/" + name, times);
            }
            continue;
        }
        struct statx status {};
        if (statx(dirfd(dir), name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) != 0 ||
            !S_ISREG(status.stx_mode)) {
            continue;
        }
        lgetxattr((path + "/" + name).c_str(), "user.DOSATTRIB", read, sizeof read);
        // Read-only because Linux grants a read lease only on such a descriptor; setting the
        // attribute and the times works through it as well. O_NONBLOCK keeps the open from
        // waiting.
        const int fd = openat(dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // The lease has no release call of its own: closing the descriptor drops it.
        fcntl(fd, F_SETLEASE, F_RDLCK);
        fsetxattr(fd, "user.DOSATTRIB", record, sizeof record, 0);
        futimens(fd, times);
        close(fd);
    }
    closedir(dir);
}

}  // namespace

void SevenCallWalk(const std::string& path, std::int64_t moment)
{
    // A writer's open breaks the lease with SIGIO, which would end the process.
    signal(SIGIO, SIG_IGN);
    const timespec times[2] = {{static_cast<time_t>(moment), 0}, {static_cast<time_t>(moment), 0}};
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // SevenCallsIn closes the descriptor on every path.
        SevenCallsIn(folder, path, times);
    }
}

}  // namespace chronak::bench
