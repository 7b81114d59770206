// Other processes and the open for setting times: writers, readers, lease breaks, FIFOs.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "platform/api/file_time.h"
#include "platform/posix/posix_file_system.h"
#include "platform/api/win_errors.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace chronak {
namespace {

using namespace std::chrono_literals;

pid_t SpawnShell(const std::string& script, const std::string& argument)
{
    pid_t pid = -1;
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), "sh", argument.c_str(), nullptr};
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
}

// Whether the child stands blocked in its open of path, as the kernel tells it: a child that
// runs, has ended or opens another file does not.
bool BlockedInOpenOf(pid_t pid, const std::string& path)
{
    // "NUMBER FOLDER PATH-ADDRESS ..." while blocked in a call, "running" otherwise.
    std::istringstream call(test::ReadFile("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    unsigned long long folder = 0;
    unsigned long long address = 0;
    if (!(call >> number >> std::hex >> folder >> address) || number != SYS_openat) {
        return false;
    }
    std::string name(path.size() + 1, '\0');
    iovec local{name.data(), name.size()};
    iovec remote{reinterpret_cast<void*>(address), name.size()};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(name.size()) &&
           name == path + '\0';
}

// Waits until the child is blocked in its open of path, for a generous while; false when it
// never gets there.
bool WaitUntilBlockedInOpenOf(pid_t pid, const std::string& path)
{
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!BlockedInOpenOf(pid, path)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != 0 || std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PosixSharing, AFileAnotherProcessWritesIsASharingViolation)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "data");
    PosixFileSystem fs;
    {
        test::FileHolder writer(dir / "file", true);
        EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "file", {}), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    {
        // Others may read it meanwhile.
        test::FileHolder reader(dir / "file", false);
        const HANDLE file = fs.OpenForTimes(nullptr, dir / "file", {});
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(fs.CloseHandle(file));
    }
}

TEST(PosixSharing, AWriterWaitsUntilTheHandleIsClosedAndNobodyDies)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "data");
    PosixFileSystem fs;
    const HANDLE file = fs.OpenForTimes(nullptr, dir / "file", {});
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    // The writer's open breaks the lease; the kernel notifies this process by signal.
    const pid_t writer = SpawnShell("printf more >> \"$1\"", dir / "file");
    EXPECT_TRUE(WaitUntilBlockedInOpenOf(writer, dir / "file")) << "the writer's open did not wait for the lease";
    const FILETIME when = FileTimeFromUnix(1200000000, 0);
    EXPECT_TRUE(fs.SetTimes(file, nullptr, &when, &when));
    EXPECT_TRUE(fs.CloseHandle(file));
    EXPECT_EQ(WaitFor(writer), 0);
    EXPECT_EQ(test::ReadFile(dir / "file"), "datamore");
}

TEST(PosixSpecialFiles, AFifoIsStampedWithoutBeingOpened)
{
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    // This writer's open returns only once some reader opens the FIFO.
    const pid_t writer = SpawnShell("exec 3> \"$1\"; exit 0", dir / "fifo");
    EXPECT_TRUE(WaitUntilBlockedInOpenOf(writer, dir / "fifo")) << "the writer never came to wait for a reader";

    PosixFileSystem fs;
    const HANDLE entry = fs.OpenForTimes(nullptr, dir / "fifo", {});
    ASSERT_NE(entry, INVALID_HANDLE_VALUE);
    const FILETIME when = FileTimeFromUnix(1200000000, 0);
    EXPECT_TRUE(fs.SetTimes(entry, &when, &when, &when));
    EXPECT_TRUE(fs.CloseHandle(entry));
    EXPECT_EQ(test::LStat(dir / "fifo").st_mtim.tv_sec, 1200000000);

    // An open for reading would have woken the writer at once: it would no longer stand there.
    EXPECT_TRUE(BlockedInOpenOf(writer, dir / "fifo")) << "the FIFO was opened for reading";
    kill(writer, SIGKILL);
    WaitFor(writer);
}

TEST(PosixPermissions, AFileOfAnotherUserIsAccessDenied)
{
    const char* foreign = std::getenv("CHRONAK_FOREIGN_FILE");
    if (foreign == nullptr || geteuid() == 0) {
        GTEST_SKIP() << "needs an unprivileged user and a file that is not its own";
    }
    const struct stat before = test::LStat(foreign);
    ASSERT_NE(before.st_uid, geteuid());
    PosixFileSystem fs;
    EntryMemo memo;
    EXPECT_EQ(fs.OpenForTimes(nullptr, foreign, {}), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(fs.SetAttributes(nullptr, foreign, 0x21, memo), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const struct stat after = test::LStat(foreign);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

}  // namespace
}  // namespace chronak
