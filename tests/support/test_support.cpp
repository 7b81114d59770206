#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace chronak::test {

namespace {

std::string TemporaryBase()
{
    // A TMPDIR that is set but empty counts as not set; otherwise the folders would be made
    // directly below the root folder.
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

}  // namespace

TempDir::TempDir() : TempDir(TemporaryBase())
{
}

TempDir::TempDir(const std::string& below)
{
    // mkdtemp overwrites the six X in place, so the template has to be a writable string, and it
    // holds the real path only after the call.
    std::string templ = below + "/chronak-test-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    }
    m_path = templ;
}

TempDir::~TempDir()
{
    // Give write permission back everywhere first, so that read-only folders can be emptied.
    std::error_code ignored;
    // Each folder gets its mode before increment() steps into it, so a folder made unreadable by a
    // test can still be descended. Links are left out because chmod would follow them and change
    // something outside the tree.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    ::chmod(m_path.c_str(), 0700);
    std::filesystem::remove_all(m_path, ignored);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr || ::chdir(path.c_str()) != 0) {
        throw std::runtime_error("cannot work in " + path + ": " + std::strerror(errno));
    }
    m_previous = buffer;
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    (void)::chdir(m_previous.c_str());
}

ChildEnvironment::ChildEnvironment()
{
    // Copies the texts, so that later edits touch neither environ nor the strings it points to.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        m_entries.emplace_back(*entry);
    }
}

ChildEnvironment& ChildEnvironment::Unset(const std::string& name)
{
    std::erase_if(m_entries, [&](const std::string& entry) {
        // The size test keeps the index below the end, and the '=' test keeps longer names apart:
        // Unset("TMP") leaves "TMPDIR=/x" alone, since its character at index 3 is 'D'.
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
    return *this;
}

ChildEnvironment& ChildEnvironment::Set(const std::string& name, const std::string& value)
{
    // Removing first keeps one entry per name. With two, Get would answer the older one, and a
    // child could see either.
    Unset(name);
    m_entries.push_back(name + "=" + value);
    return *this;
}

std::optional<std::string> ChildEnvironment::Get(const std::string& name) const
{
    for (const std::string& entry : m_entries) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

char** ChildEnvironment::envp()
{
    // Built anew on each call, because a change to m_entries can move the strings that the old
    // pointers lead to.
    m_pointers.clear();
    for (std::string& entry : m_entries) {
        m_pointers.push_back(entry.data());
    }
    m_pointers.push_back(nullptr);
    return m_pointers.data();
}

void ChildEnvironment::AdoptInForkedChild()
{
    // environ then points into this object, so the object must stay alive and unchanged for as
    // long as the child uses its environment.
    environ = envp();
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot chmod " + path);
    }
}

std::optional<std::string> DosAttribOf(const std::string& path)
{
    // A size of 0 asks only for the value's length. ENODATA, no such attribute, is the one error
    // taken as an ordinary answer; others fail the test and still return nullopt.
    const ssize_t size = ::lgetxattr(path.c_str(), "user.DOSATTRIB", nullptr, 0);
    if (size < 0) {
        EXPECT_EQ(errno, ENODATA) << path;
        return std::nullopt;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t length = ::lgetxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size());
    EXPECT_GE(length, 0) << path << ": " << std::strerror(errno);
    // The clamp keeps a failed second call (-1) from turning into a huge size; the result is then
    // an empty string.
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    return value;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

struct stat LStat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

std::string MakeFile(const std::string& path, const std::string& content, mode_t mode, const MadeTimes& times)
{
    WriteFile(path, content, mode);
    SetTimes(path, times.access, times.accessNs, times.write, times.writeNs);
    return path;
}

void SetTimes(const std::string& path, std::int64_t access, long accessNs, std::int64_t write,
              long writeNs)
{
    const timespec times[2] = {{static_cast<time_t>(access), accessNs},
                               {static_cast<time_t>(write), writeNs}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set times of " + path);
    }
}

FileHolder::FileHolder(const std::string& path, bool forWriting)
{
    // The shell opens the file on descriptor 3, says so through the pipe, then waits.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The path travels as $1 and not inside the script, so spaces and quotes in it need no
    // escaping. ">>" opens for writing without cutting the content. The last exec turns the shell
    // into sleep under the same pid, with descriptor 3 still open, so killing m_pid also releases
    // the file.
    const std::string script = std::string("exec 3") + (forWriting ? ">>" : "<") +
                               " \"$1\" || exit 1; echo ok >&4; exec sleep 600";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 4);  // dup2 drops close-on-exec
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), "holder", path.c_str(), nullptr};
    const int rc = ::posix_spawn(&m_pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char buffer[3] = {};
    pollfd wait{ready[0], POLLIN, 0};
    // Waits up to ten seconds. If the shell cannot open the file it exits, the pipe's last writing
    // end closes, and read answers 0, which counts as failure below. This works only because the
    // parent has already closed its own writing end.
    const ssize_t n = rc == 0 && ::poll(&wait, 1, 10000) == 1 ? ::read(ready[0], buffer, sizeof buffer) : -1;
    ::close(ready[0]);
    if (rc != 0 || n <= 0) {
        throw std::runtime_error("the holder process could not open " + path);
    }
}

FileHolder::~FileHolder()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

BoundSocket::BoundSocket(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminator: with a sun_path of 108 bytes, a path of 107 characters is
    // accepted and one of 108 is refused. copy() writes no terminator; the zeroed address supplies
    // it.
    if (m_fd < 0 || path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("cannot make a socket at " + path);
    }
    path.copy(address.sun_path, path.size());
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        throw std::runtime_error("cannot bind a socket at " + path);
    }
}

BoundSocket::~BoundSocket()
{
    ::close(m_fd);
}

void RunInChild(ChildEnvironment& environment, const std::function<void()>& body)
{
    // Output still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return;
    }
    if (pid == 0) {
        environment.AdoptInForkedChild();
        // Exit codes of the child: 0 passed, 1 a gtest failure was recorded, 2 an exception left
        // body.
        int code = 2;
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::printf("exception in the child: %s\n", e.what());
        } catch (...) {
            std::printf("exception in the child\n");
        }
        // _exit runs no exit handlers and flushes nothing, so the child's messages have to be
        // written out here.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(passed) << "the part of the test run in a child process failed (its failures are above); status "
                        << status;
}

int RunProcess(const std::vector<std::string>& argv)
{
    return RunProcess(argv, std::string());
}

int RunProcess(const std::vector<std::string>& argv, const std::string& outputPath)
{
    ChildEnvironment inherited;
    return RunProcess(argv, outputPath, inherited);
}

int RunProcess(const std::vector<std::string>& argv, const std::string& outputPath,
               ChildEnvironment& environment)
{
    // The pointers lead into argv's strings and are closed by a null. argv must hold at least the
    // program's name, which is looked up in PATH when it has no slash.
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard error becomes a duplicate of standard output and shares its file offset, so the
        // two streams append to each other instead of overwriting. The order matters: descriptor 1
        // must be the file already.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    // -1 means that no process was started, which keeps it apart from the statuses 0 to 255 of one
    // that ran.
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGKILL (9) gives 137, as a shell would report it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int OpenDescriptorCount()
{
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* ent = ::readdir(dir)) {
        // Skips "." and "..", as descriptors are listed by number.
        if (ent->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1;  // the listing's own descriptor
}

std::optional<std::string> TmpfsRoot()
{
    constexpr std::uint32_t kTmpfsMagic = 0x01021994;
    struct statfs shm {};
    if (::statfs("/dev/shm", &shm) != 0 || static_cast<std::uint32_t>(shm.f_type) != kTmpfsMagic ||
        ::access("/dev/shm", W_OK) != 0) {
        return std::nullopt;
    }
    return std::string("/dev/shm");
}

std::string FindProgram(const std::string& name)
{
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fixed folders come last, so a program found through PATH wins. Empty parts of PATH are
    // passed over below, so the current folder is not searched for them.
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        const std::string path = dir + "/" + name;
        if (!dir.empty() && ::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

}  // namespace chronak::test
