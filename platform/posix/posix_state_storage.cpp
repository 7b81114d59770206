#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/api/state_storage.h"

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

class PosixAppendOnlyFile final : public IAppendOnlyFile {
public:
    explicit PosixAppendOnlyFile(int fd) : m_fd(fd) {}
    ~PosixAppendOnlyFile() override { close(m_fd); }
    PosixAppendOnlyFile(const PosixAppendOnlyFile&) = delete;
    PosixAppendOnlyFile& operator=(const PosixAppendOnlyFile&) = delete;

    bool Append(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t written = write(m_fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }


private:
    int m_fd;
};

class PosixStateStorage final : public IStateStorage {
public:
    std::string Folder() override
    {
        // Only an absolute XDG_STATE_HOME counts; a relative one is to be ignored.
        std::string base;
        const char* state = std::getenv("XDG_STATE_HOME");
        const char* home = std::getenv("HOME");
        if (state != nullptr && state[0] == '/') {
            base = state;
        } else if (home != nullptr && home[0] == '/') {
            base = std::string(home) + "/.local/state";
        } else {
            return {};
        }
        const std::string folder = base + "/chronak";
        return MakeFolders(folder) ? folder : std::string();
    }

    std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) override
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return nullptr;
        }
        return std::make_unique<PosixAppendOnlyFile>(fd);
    }
};

}  // namespace

IStateStorage& DefaultStateStorage()
{
    static PosixStateStorage storage;
    return storage;
}

}  // namespace chronak
