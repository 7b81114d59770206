#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/api/state_storage.h"
#include "platform/posix/posix_handle.h"

namespace chronak {

namespace {

// mkdir -p: every missing folder of an absolute path, for the user alone.
bool MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The lines go into a shared mapping of the file: in the page cache the moment they are copied,
// so they outlive a killed process as a write(2) would, but without a system call and an inode
// update per line, which cost the walk a tenth. The file grows a window at a time, its blocks
// taken at once (a full disk is told then, never by a fault in a later copy); what a killed run
// leaves after its last line is zeros, which no reader takes for a line. Closing cuts the file
// to what was appended. The pages ahead of the lines are made writable a batch at a time: a
// fault per page cost the walk more than the lines themselves.
class PosixAppendOnlyFile final : public IAppendOnlyFile {
public:
    explicit PosixAppendOnlyFile(int fd) : m_fd(fd) {}
    ~PosixAppendOnlyFile() override
    {
        if (m_window != nullptr) {
            munmap(m_window, kWindow);
        }
        if (ftruncate(m_fd, m_windowStart + static_cast<off_t>(m_used)) != 0) {
            // The zeros stay; a reader passes over them as it does after a killed run.
        }
        close(m_fd);
    }
    PosixAppendOnlyFile(const PosixAppendOnlyFile&) = delete;
    PosixAppendOnlyFile& operator=(const PosixAppendOnlyFile&) = delete;

    bool Append(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            if ((m_window == nullptr || m_used == kWindow) && !NextWindow()) {
                return false;
            }
            const std::size_t part = std::min(bytes.size(), kWindow - m_used);
            if (m_used + part > m_ready) {
                MakeReady();
            }
            std::memcpy(m_window + m_used, bytes.data(), part);
            m_used += part;
            bytes.remove_prefix(part);
        }
        return true;
    }

private:
    static constexpr std::size_t kWindow = std::size_t{4} << 20;
    static constexpr std::size_t kReadyStep = std::size_t{256} << 10;

    // Where the kernel cannot, the copies fault the pages in one by one as before.
    void MakeReady()
    {
        const std::size_t step = std::min(kReadyStep, kWindow - m_ready);
        madvise(m_window + m_ready, step, MADV_POPULATE_WRITE);
        m_ready += step;
    }

    bool NextWindow()
    {
        const off_t start = m_window == nullptr ? 0 : m_windowStart + static_cast<off_t>(kWindow);
        if (m_window != nullptr) {
            munmap(m_window, kWindow);
            m_window = nullptr;
            m_windowStart = start;
            m_used = 0;
        }
        if (posix_fallocate(m_fd, start, static_cast<off_t>(kWindow)) != 0) {
            return false;
        }
        void* window = mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, start);
        if (window == MAP_FAILED) {
            return false;
        }
        m_window = static_cast<char*>(window);
        m_windowStart = start;
        m_used = 0;
        m_ready = 0;
        return true;
    }

    int m_fd;
    char* m_window = nullptr;
    off_t m_windowStart = 0;  // where the window lies in the file
    std::size_t m_used = 0;   // bytes of the window appended
    std::size_t m_ready = 0;  // bytes of the window made writable
};

class PosixStateFileReader final : public IStateFileReader {
public:
    PosixStateFileReader(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~PosixStateFileReader() override { close(m_fd); }
    PosixStateFileReader(const PosixStateFileReader&) = delete;
    PosixStateFileReader& operator=(const PosixStateFileReader&) = delete;

    std::uint64_t Size() override { return m_size; }
    std::int64_t ReadAt(std::uint64_t offset, std::span<char> buffer) override
    {
        for (;;) {
            const ssize_t read = pread(m_fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
            if (read >= 0 || errno != EINTR) {
                return read;
            }
        }
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

// Whether a folder is the user's alone: owned by this user, and nobody else may write in it. A
// folder another user owns or others may write in can hold journals this user's runs never
// wrote, which the undo would apply with this user's rights (root's, say).
bool UsersAlone(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A lock file's descriptor: flock is held with it and let go when the process ends.
class PosixStateLock final : public IStateLock {
public:
    explicit PosixStateLock(int fd) : m_file(fd) {}

private:
    posix::Descriptor m_file;
};

// The user's state home: an absolute XDG_STATE_HOME, else ~/.local/state; a relative one is
// to be ignored. Empty when there is none.
std::string UsersStateHome()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state != nullptr && state[0] == '/') {
        return state;
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state";
    }
    return {};
}

class PosixStateStorage final : public IStateStorage {
public:
    // Without a home of its own, the user's, read anew at each look.
    PosixStateStorage() = default;
    explicit PosixStateStorage(std::string home) : m_home(std::move(home)) {}

    std::string Folder() override
    {
        const std::string folder = FolderPath();
        struct stat status {};
        return !folder.empty() && MakeFolders(folder) && stat(folder.c_str(), &status) == 0 && UsersAlone(status)
                   ? folder
                   : std::string();
    }

    std::string UntrustedFolder() override
    {
        const std::string folder = FolderPath();
        struct stat status {};
        return !folder.empty() && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && !UsersAlone(status)
                   ? folder
                   : std::string();
    }

    bool FolderIdentity(const std::string& folder, FileIdentity& identity) override
    {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0) {
            return false;
        }
        identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
        return true;
    }

    std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) override
    {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return nullptr;
        }
        // Held until the file is closed, by the process that writes it, and let go by the system
        // when that process is killed: the run is going while it is held. A file system that
        // keeps no locks cannot tell, and the journal is kept all the same.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<PosixAppendOnlyFile>(fd);
    }

    std::vector<std::string> List(const std::string& folder) override
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            return names;
        }
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        closedir(dir);
        return names;
    }

    std::unique_ptr<IStateFileReader> Open(const std::string& path, StateFileState& state) override
    {
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            state = errno == ENOENT ? StateFileState::Missing
                    : errno == ELOOP || errno == ENXIO ? StateFileState::NotAFile
                                                        : StateFileState::Failed;
            return nullptr;
        }
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            state = S_ISREG(status.st_mode) ? StateFileState::Failed : StateFileState::NotAFile;
            close(fd);
            return nullptr;
        }
        if (status.st_uid != geteuid()) {
            state = StateFileState::Foreign;
            close(fd);
            return nullptr;
        }
        if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            state = StateFileState::InUse;
            close(fd);
            return nullptr;
        }
        state = StateFileState::Opened;
        return std::make_unique<PosixStateFileReader>(fd, static_cast<std::uint64_t>(status.st_size));
    }

    std::unique_ptr<IStateLock> Lock(const std::string& path, StateFileState& state) override
    {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            state = errno == ELOOP || errno == ENXIO ? StateFileState::NotAFile : StateFileState::Failed;
            return nullptr;
        }
        struct stat status {};
        state = fstat(fd, &status) != 0     ? StateFileState::Failed
                : !S_ISREG(status.st_mode)  ? StateFileState::NotAFile
                : status.st_uid != geteuid() ? StateFileState::Foreign
                : flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? StateFileState::InUse
                                                                            : StateFileState::Opened;
        if (state != StateFileState::Opened) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<PosixStateLock>(fd);
    }

    bool Rename(const std::string& from, const std::string& to) override
    {
        return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    }

    bool Remove(const std::string& path) override { return unlink(path.c_str()) == 0; }

private:
    // Where the folder lies; empty where there is no absolute state home.
    std::string FolderPath() const
    {
        const std::string base = m_home ? *m_home : UsersStateHome();
        return base.empty() || base[0] != '/' ? std::string() : base + "/chronak";
    }

    std::optional<std::string> m_home;
};

}  // namespace

IStateStorage& DefaultStateStorage()
{
    static PosixStateStorage storage;
    return storage;
}

std::unique_ptr<IStateStorage> StateStorageIn(const std::string& home)
{
    return std::make_unique<PosixStateStorage>(home);
}

}  // namespace chronak
