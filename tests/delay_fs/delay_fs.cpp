// A file system that passes every operation through to a folder and waits a fixed time before
// each, as a file server behind a round trip does: the tests and benchmarks mount it to show what
// latency does to a run. It caches nothing in the kernel (every look-up and status is asked
// anew, as each call on a share is) and counts what it was asked, operation by operation.
//
//   delay_fs SOURCE MOUNTPOINT --delay-us N --counts FILE --ready-fd FD [-o OPTIONS]
//
// It runs in the foreground, many threads at once, so that calls in flight overlap as they do on a
// server. Once mounted it writes one byte to FD; when unmounted it writes each operation's count to
// FILE, a line "name count" each.
#define FUSE_USE_VERSION 35

#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each value indexes both g_counts and kOpNames, so kCount must stay last: it is the size of the
// two arrays.
enum Op {
    kGetattr, kReaddir, kOpen, kCreate, kRead, kWrite, kRelease, kUtimens, kChmod, kChown, kTruncate,
    kUnlink, kMkdir, kRmdir, kRename, kSymlink, kReadlink, kLink, kMknod, kStatfs, kFlush, kFsync,
    kSetxattr, kGetxattr, kListxattr, kRemovexattr, kAccess, kOpendir, kReleasedir, kCount
};

// The order has to match Op, since Destroy pairs a name with a count by index alone: kOpen is 2
// and kOpNames[2] is "open". A name too many fails to compile, but a name too few leaves a null
// pointer at the end.
constexpr const char* kOpNames[kCount] = {
    "getattr", "readdir", "open", "create", "read", "write", "release", "utimens", "chmod", "chown",
    "truncate", "unlink", "mkdir", "rmdir", "rename", "symlink", "readlink", "link", "mknod", "statfs",
    "flush", "fsync", "setxattr", "getxattr", "listxattr", "removexattr", "access", "opendir", "releasedir"};

// main fills this in before FUSE starts its threads; afterwards the operations read it without a
// lock. Only readyFd changes later, in Init.
struct Settings {
    int source = -1;  // the folder passed through to, opened once
    long delayMicros = 0;
    std::string counts;
    int readyFd = -1;
};

Settings g_settings;
// Atomic because operations on several threads count at the same time.
std::array<std::atomic<long>, kCount> g_counts{};

// Every operation begins here: counted, then the round trip.
void Arrive(Op op)
{
    // Relaxed order is enough: no increment is lost, and no other data depends on when the count
    // becomes visible.
    g_counts[op].fetch_add(1, std::memory_order_relaxed);
    // nanosleep refuses a nanosecond part of a whole second or more, so the delay is split:
    // 1500000 microseconds become 1 second and 500000000 nanoseconds.
    timespec wait{g_settings.delayMicros / 1000000, (g_settings.delayMicros % 1000000) * 1000};
    // A signal cuts the sleep short and nanosleep stores the time left in wait, so the next turn
    // sleeps only the remainder and the delay stays whole.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The path below the source folder: FUSE hands "/" and "/a/b", openat takes "." and "a/b".
std::string Below(const char* path)
{
    // The leading slash has to go: given an absolute path, the *at calls ignore the folder
    // descriptor and would start from the machine's own root. What is left of "/" is empty, which
    // those calls refuse, hence ".".
    while (*path == '/') {
        ++path;
    }
    return *path == '\0' ? std::string(".") : std::string(path);
}

// The source's entry as a path the calls without a form relative to a folder take.
std::string Through(const char* path)
{
    // The /proc entry leads to the folder already open: with descriptor 5, "/a/b" becomes
    // "/proc/self/fd/5/a/b". The extended attribute calls below use it in their "l" forms, which
    // leave a link in the last part of the path unfollowed.
    return "/proc/self/fd/" + std::to_string(g_settings.source) + "/" + Below(path);
}

// Turns the C convention of -1 and errno into FUSE's negative error number; zero and byte counts
// pass unchanged. The system call must be the last thing before it, or errno may belong to
// something else. A temporary path string in the argument lives until the full expression ends, so
// freeing it cannot disturb errno first.
int Result(int result)
{
    return result < 0 ? -errno : result;
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    // Nothing kept in the kernel: every look-up and every status is a round trip.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    // Makes libfuse report the source's own inode numbers, which Getattr and Readdir supply,
    // instead of numbers it invents.
    config->use_ino = 1;
    config->kernel_cache = 0;
    config->direct_io = 0;
    // libfuse calls init while starting the session with the kernel, so the byte tells a waiting
    // reader that requests are being taken. Closing the descriptor also lets that reader see the
    // end of the stream.
    if (g_settings.readyFd >= 0) {
        const char ready = 'r';
        (void)!write(g_settings.readyFd, &ready, 1);
        close(g_settings.readyFd);
        g_settings.readyFd = -1;
    }
    return nullptr;
}

void Destroy(void*)
{
    // "w" replaces the counts of an earlier run; "e" keeps the descriptor from passing to an
    // executed program.
    std::FILE* out = std::fopen(g_settings.counts.c_str(), "we");
    if (out == nullptr) {
        return;
    }
    for (int op = 0; op < kCount; ++op) {
        std::fprintf(out, "%s %ld\n", kOpNames[op], g_counts[op].load());
    }
    std::fclose(out);
}

// With an open handle the status comes from the descriptor, which still works if the name has
// since changed. Otherwise the path is used, and a symbolic link is described itself, not its
// target.
int Getattr(const char* path, struct stat* status, fuse_file_info* file)
{
    Arrive(kGetattr);
    if (file != nullptr) {
        return Result(fstat(static_cast<int>(file->fh), status));
    }
    return Result(fstatat(g_settings.source, Below(path).c_str(), status, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mask)
{
    Arrive(kAccess);
    return Result(faccessat(g_settings.source, Below(path).c_str(), mask, AT_SYMLINK_NOFOLLOW));
}

int Readlink(const char* path, char* buffer, size_t size)
{
    Arrive(kReadlink);
    // readlinkat does not terminate the text, so one byte is held back for the null written below.
    // A longer target is cut to fit.
    const ssize_t length = readlinkat(g_settings.source, Below(path).c_str(), buffer, size - 1);
    if (length < 0) {
        return -errno;
    }
    buffer[length] = '\0';
    return 0;
}

int Opendir(const char* path, fuse_file_info* file)
{
    Arrive(kOpendir);
    const int fd = openat(g_settings.source, Below(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        // Saved because close may overwrite errno. The descriptor is still ours here; after a
        // successful fdopendir it belongs to dir and closedir closes it.
        const int error = errno;
        close(fd);
        return -error;
    }
    // Directory handles carry a DIR pointer, while Create and Open store a plain descriptor in the
    // same field. Each handle must go back only to the operations that expect its kind.
    file->fh = reinterpret_cast<std::uint64_t>(dir);
    return 0;
}

int Readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file, fuse_readdir_flags)
{
    Arrive(kReaddir);
    DIR* dir = reinterpret_cast<DIR*>(file->fh);
    // The handle may be listed more than once, and each listing has to start from the first entry.
    rewinddir(dir);
    // readdir returns null both at the end and on failure; only errno tells them apart, and it is
    // left untouched at the end.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        // Moves the entry type into the file type bits of a mode: DT_DIR, 4, becomes octal 040000.
        // No permission bits are set.
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        // Offset 0 for every entry tells libfuse to collect the whole listing in one call, which
        // is why the offset parameter is ignored.
        if (fill(buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    return -errno;
}

int Releasedir(const char*, fuse_file_info* file)
{
    Arrive(kReleasedir);
    closedir(reinterpret_cast<DIR*>(file->fh));
    return 0;
}

int Mknod(const char* path, mode_t mode, dev_t device)
{
    Arrive(kMknod);
    return Result(mknodat(g_settings.source, Below(path).c_str(), mode, device));
}

int Mkdir(const char* path, mode_t mode)
{
    Arrive(kMkdir);
    return Result(mkdirat(g_settings.source, Below(path).c_str(), mode));
}

int Unlink(const char* path)
{
    Arrive(kUnlink);
    return Result(unlinkat(g_settings.source, Below(path).c_str(), 0));
}

int Rmdir(const char* path)
{
    Arrive(kRmdir);
    return Result(unlinkat(g_settings.source, Below(path).c_str(), AT_REMOVEDIR));
}

// The target is stored as given, without Below: it is the link's content, not a path to be looked
// up in the source.
int Symlink(const char* target, const char* path)
{
    Arrive(kSymlink);
    return Result(symlinkat(target, g_settings.source, Below(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    Arrive(kRename);
    // renameat2 rather than renameat, because only it takes flags such as RENAME_NOREPLACE and
    // RENAME_EXCHANGE.
    return Result(renameat2(g_settings.source, Below(from).c_str(), g_settings.source, Below(to).c_str(), flags));
}

int Link(const char* from, const char* to)
{
    Arrive(kLink);
    return Result(linkat(g_settings.source, Below(from).c_str(), g_settings.source, Below(to).c_str(), 0));
}

int Chmod(const char* path, mode_t mode, fuse_file_info* file)
{
    Arrive(kChmod);
    if (file != nullptr) {
        return Result(fchmod(static_cast<int>(file->fh), mode));
    }
    return Result(fchmodat(g_settings.source, Below(path).c_str(), mode, 0));
}

int Chown(const char* path, uid_t owner, gid_t group, fuse_file_info* file)
{
    Arrive(kChown);
    if (file != nullptr) {
        return Result(fchown(static_cast<int>(file->fh), owner, group));
    }
    return Result(fchownat(g_settings.source, Below(path).c_str(), owner, group, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
    Arrive(kTruncate);
    if (file != nullptr) {
        return Result(ftruncate(static_cast<int>(file->fh), size));
    }
    // There is no truncate relative to a folder, so without a handle the file is opened for
    // writing just for this call.
    const int fd = openat(g_settings.source, Below(path).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    // Result reads errno before close has a chance to change it.
    const int result = Result(ftruncate(fd, size));
    close(fd);
    return result;
}

int Utimens(const char* path, const timespec times[2], fuse_file_info* file)
{
    Arrive(kUtimens);
    if (file != nullptr) {
        return Result(futimens(static_cast<int>(file->fh), times));
    }
    return Result(utimensat(g_settings.source, Below(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
    Arrive(kCreate);
    // The caller's flags are passed on, with O_NOFOLLOW so that a link in the last part of the
    // path is refused rather than followed.
    const int fd = openat(g_settings.source, Below(path).c_str(), file->flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* file)
{
    Arrive(kOpen);
    const int fd = openat(g_settings.source, Below(path).c_str(), file->flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    Arrive(kRead);
    // pread takes its own offset, so threads reading through one handle share no file position.
    // Fewer bytes than asked, or 0 at the end of the file, go back as they are.
    return Result(static_cast<int>(pread(static_cast<int>(file->fh), buffer, size, offset)));
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    Arrive(kWrite);
    return Result(static_cast<int>(pwrite(static_cast<int>(file->fh), buffer, size, offset)));
}

int Statfs(const char*, struct statvfs* info)
{
    Arrive(kStatfs);
    return Result(fstatvfs(g_settings.source, info));
}

// FUSE calls this at each close of a descriptor, possibly several times per open. Write has
// already handed its data to the source, so there is nothing held here to push out.
int Flush(const char*, fuse_file_info*)
{
    Arrive(kFlush);
    return 0;
}

// Comes once per open, after the last use of the handle, so the descriptor is closed here and not
// in Flush.
int Release(const char*, fuse_file_info* file)
{
    Arrive(kRelease);
    close(static_cast<int>(file->fh));
    return 0;
}

int Fsync(const char*, int dataOnly, fuse_file_info* file)
{
    Arrive(kFsync);
    const int fd = static_cast<int>(file->fh);
    return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

int Setxattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    Arrive(kSetxattr);
    return Result(lsetxattr(Through(path).c_str(), name, value, size, flags));
}

// A size of 0 asks only for the value's length, which the system call returns and Result passes
// on; Listxattr works the same way.
int Getxattr(const char* path, const char* name, char* value, size_t size)
{
    Arrive(kGetxattr);
    return Result(static_cast<int>(lgetxattr(Through(path).c_str(), name, value, size)));
}

int Listxattr(const char* path, char* list, size_t size)
{
    Arrive(kListxattr);
    return Result(static_cast<int>(llistxattr(Through(path).c_str(), list, size)));
}

int Removexattr(const char* path, const char* name)
{
    Arrive(kRemovexattr);
    return Result(lremovexattr(Through(path).c_str(), name));
}

fuse_operations Operations()
{
    // Value-initialised, so an operation not assigned below stays null and libfuse treats it as
    // not provided.
    fuse_operations ops{};
    ops.init = Init;
    ops.destroy = Destroy;
    ops.getattr = Getattr;
    ops.access = Access;
    ops.readlink = Readlink;
    ops.opendir = Opendir;
    ops.readdir = Readdir;
    ops.releasedir = Releasedir;
    ops.mknod = Mknod;
    ops.mkdir = Mkdir;
    ops.unlink = Unlink;
    ops.rmdir = Rmdir;
    ops.symlink = Symlink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = Chmod;
    ops.chown = Chown;
    ops.truncate = Truncate;
    ops.utimens = Utimens;
    ops.create = Create;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = Statfs;
    ops.flush = Flush;
    ops.release = Release;
    ops.fsync = Fsync;
    ops.setxattr = Setxattr;
    ops.getxattr = Getxattr;
    ops.listxattr = Listxattr;
    ops.removexattr = Removexattr;
    return ops;
}

int Usage()
{
    std::fprintf(stderr, "usage: delay_fs SOURCE MOUNTPOINT --delay-us N --counts FILE [--ready-fd FD] [-o OPTIONS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return Usage();
    }
    // Opened before mounting, so the descriptor keeps reaching the original folder even if the
    // mount covers it.
    g_settings.source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_settings.source < 0) {
        std::perror(argv[1]);
        return 1;
    }
    // libfuse's own default of threads is no number it accepts: a bound of its own.
    std::vector<char*> fuseArgs = {argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-o"),
                                   const_cast<char*>("max_threads=64")};
    // An option given last without its value fails the i + 1 check and falls through to Usage, as
    // does an unknown argument.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--delay-us" && i + 1 < argc) {
            g_settings.delayMicros = std::atol(argv[++i]);
        } else if (arg == "--counts" && i + 1 < argc) {
            g_settings.counts = argv[++i];
        } else if (arg == "--ready-fd" && i + 1 < argc) {
            g_settings.readyFd = std::atoi(argv[++i]);
        } else if (arg == "-o" && i + 1 < argc) {
            fuseArgs.push_back(argv[i]);
            fuseArgs.push_back(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (g_settings.counts.empty() || g_settings.delayMicros < 0) {
        return Usage();
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(fuseArgs.size()), fuseArgs.data());
    const fuse_operations ops = Operations();
    // Blocks until the file system is unmounted.
    return fuse_main(args.argc, args.argv, &ops, nullptr);
}
