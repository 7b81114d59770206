// The folder command on a tree built to mislead it, while another process changes the tree:
// the run ends, touches nothing outside the chosen folder, and stamps every file that stayed
// put, unless it ended with one message.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "stamp/folder_walk.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/moments.h"

extern char** environ;

namespace chronak::test {
namespace {

using faults::FsOp;

// A shell that creates, renames and deletes files and folders in the given folders until it is
// stopped; files r0 to r19 that it finds there are renamed to s0 to s19 and back. It writes
// "started" into the first folder once it runs.
class TreeChurner {
public:
    explicit TreeChurner(const std::vector<std::string>& folders)
    {
        static const char kScript[] =
            "exec 2>/dev/null\n"
            ": > \"$1/started\"\n"
            "i=0\n"
            "while :; do\n"
            "  for d in \"$@\"; do\n"
            "    r=$((i % 20))\n"
            "    mv \"$d/r$r\" \"$d/s$r\" || mv \"$d/s$r\" \"$d/r$r\"\n"
            "    : > \"$d/t$i\"; mv \"$d/t$i\" \"$d/u$i\"; rm -f \"$d/u$((i - 8))\"\n"
            "    mkdir \"$d/d$i\" && : > \"$d/d$i/f\" && mv \"$d/d$i\" \"$d/e$i\"\n"
            "    rm -rf \"$d/e$((i - 4))\"\n"
            "  done\n"
            "  i=$((i + 1))\n"
            "done\n";
        std::vector<std::string> args = {"/bin/sh", "-c", kScript, "churn"};
        args.insert(args.end(), folders.begin(), folders.end());
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
        m_watched = folders.front();
        const std::string started = m_watched + "/started";
        struct stat st {};
        while (m_pid > 0 && ::lstat(started.c_str(), &st) != 0) {
            ::sched_yield();
        }
    }
    ~TreeChurner() { Stop(); }
    TreeChurner(const TreeChurner&) = delete;
    TreeChurner& operator=(const TreeChurner&) = delete;

    // Returns once the other process changed the first folder again, or has ended.
    void AwaitChange()
    {
        for (;;) {
            struct stat st {};
            if (::lstat(m_watched.c_str(), &st) == 0 &&
                (st.st_mtim.tv_sec != m_seen.tv_sec || st.st_mtim.tv_nsec != m_seen.tv_nsec)) {
                m_seen = st.st_mtim;
                return;
            }
            int status = 0;
            if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) != 0) {
                ADD_FAILURE() << "the other process ended";
                m_pid = -1;
                return;
            }
            ::sched_yield();
        }
    }

    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_watched;
    timespec m_seen{};
};

// Whether a path lies on what the other process made or moves: "started", or an entry t7, u7,
// d7, e7, r7, s7 (or something inside one).
bool IsChurnName(const std::string& path)
{
    std::string::size_type begin = 0;
    while (begin < path.size()) {
        auto end = path.find('/', begin);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(begin, end - begin);
        if (part == "started" || (part.size() > 1 && std::string("tuders").find(part[0]) != std::string::npos &&
                                  part.find_first_not_of("0123456789", 1) == std::string::npos)) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

// A folder at the path limit: its pattern just fits, and of its two files one has a path of
// PathLimit() - 1 bytes (it fits) and one of PathLimit() bytes (it does not). Reached through a
// descriptor, since the long path cannot be used whole.
class DeepCorner {
public:
    explicit DeepCorner(const std::string& base)
    {
        std::string folder = base;
        const std::size_t target = PathLimit() - 5;  // "folder/*.*" and the terminator fit
        while (folder.size() < target) {
            const std::size_t room = target - folder.size() - 1;
            folder += '/' + std::string(std::min<std::size_t>(room, 255), 'd');
            EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
        }
        m_folder = folder;
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        for (const char* name : {fits(), tooLong()}) {
            const int file = ::openat(m_fd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            EXPECT_GE(file, 0);
            const timespec old[2] = {{kOld, 0}, {kOld, 0}};
            ::futimens(file, old);
            ::close(file);
        }
    }
    ~DeepCorner()
    {
        ::unlinkat(m_fd, fits(), 0);
        ::unlinkat(m_fd, tooLong(), 0);
        ::close(m_fd);
    }
    DeepCorner(const DeepCorner&) = delete;
    DeepCorner& operator=(const DeepCorner&) = delete;

    std::string fitsPath() const { return m_folder + '/' + fits(); }
    std::int64_t WriteTime(const char* name) const
    {
        struct stat st {};
        EXPECT_EQ(::fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW), 0);
        return st.st_mtim.tv_sec;
    }
    static const char* fits() { return "abc"; }      // PathLimit() - 5 + 1 + 3 = PathLimit() - 1
    static const char* tooLong() { return "abcd"; }  // PathLimit()

private:
    std::string m_folder;
    int m_fd = -1;
};

class HostileTreeTest : public WalkTest {
protected:
    struct Outcome {
        int messages = 0;
        int cause = -1;
        std::string failedAt;  // the file being stamped when the run ended
        std::string unreachedTold;
    };

    // The folder command after the browser chose folder, answering Yes to both questions.
    Outcome RunCommand(const std::string& folder)
    {
        Outcome outcome;
        const auto [failure, questions, unrecordedTold, unreachedTold] = RunCommandSayingYes(folder);
        EXPECT_FALSE(unrecordedTold);
        EXPECT_EQ(questions, 2u);
        outcome.unreachedTold = unreachedTold;
        if (failure) {
            ++outcome.messages;
            outcome.cause = failure->m_cause;
            for (auto it = log.rbegin(); it != log.rend(); ++it) {
                if (it->rfind("stamp ", 0) == 0) {
                    outcome.failedAt = it->substr(6);
                    break;
                }
            }
        }
        return outcome;
    }
};

TEST_F(HostileTreeTest, TheWalkEndsInsideTheChosenFolderAndStampsWhatStayedPut)
{
    TempDir outside;
    WriteFile(outside / "precious", "x");
    ASSERT_EQ(::mkdir((outside / "folder").c_str(), 0755), 0);
    WriteFile(outside / "folder/inner", "x");
    WriteFile(dir / "sibling", "x");
    for (const char* name : {"precious", "folder/inner"}) {
        SetTimes(outside / name, kOld, 0, kOld, 0);
    }
    SetTimes(dir / "sibling", kOld, 0, kOld, 0);

    const std::string longName(255, 'n');
    const std::string longFolder(255, 'm');
    const std::vector<std::string> files = {
        "chosen/plain", "chosen/new\nline", "chosen/back\\slash", "chosen/\xff\xfe invalid \xc3",
        "chosen/-leading-dash", "chosen/--", "chosen/" + longName, "chosen/sub/f",
        "chosen/" + longFolder + "/" + longName, "chosen/closed/x", "chosen/churn/keep",
        "chosen/loop/f"};
    MakeTree({"chosen/", "chosen/sub/", "chosen/" + longFolder + "/", "chosen/closed/",
              "chosen/churn/", "chosen/loop/", "chosen/deep/"});
    MakeTree(files);
    for (int i = 0; i < 20; ++i) {
        MakeTree({"chosen/churn/r" + std::to_string(i)});
    }
    const std::string chosen = dir / "chosen";
    const std::vector<std::pair<std::string, std::string>> links = {
        {"loop/self", ".."}, {"loop/here", "."}, {"cycle1", "cycle2"}, {"cycle2", "cycle1"},
        {"up", ".."}, {"to-file", outside / "precious"}, {"to-folder", outside / "folder"},
        {"sub/to-sibling", "../../sibling"}};
    for (const auto& [name, target] : links) {
        ASSERT_EQ(::symlink(target.c_str(), (chosen + "/" + name).c_str()), 0) << name;
        SetTimes(chosen + "/" + name, kOld, 0, kOld, 0);
    }
    ASSERT_EQ(::mkfifo((chosen + "/pipe").c_str(), 0644), 0);
    SetTimes(chosen + "/pipe", kOld, 0, kOld, 0);
    const std::string socketPath = chosen + "/socket";
    const test::BoundSocket socket(socketPath);
    SetTimes(socketPath, kOld, 0, kOld, 0);
    DeepCorner deep(chosen + "/deep");

    // The folder that cannot be listed: really so for a user, by injection for root, who
    // reads every folder.
    const bool root = ::geteuid() == 0;
    if (!root) {
        ASSERT_EQ(::chmod((chosen + "/closed").c_str(), 0), 0);
    }
    TreeChurner* churner = nullptr;
    fs.beforeCall = [&](FsOp op, const std::string& path) {
        if (op == FsOp::FindEntry) {
            log.push_back("stamp " + path);
        }
        if (op == FsOp::FindFirst && path == chosen + "/closed/*.*" && root) {
            fs.FailAt(FsOp::FindFirst, 1, ERROR_ACCESS_DENIED);
        }
        if (op == FsOp::FindNext && churner) {
            churner->AwaitChange();  // the tree changes between any two steps of a listing
        }
    };

    Outcome outcome;
    {
        TreeChurner running({chosen, chosen + "/churn"});
        churner = &running;
        outcome = RunCommand(chosen);
        churner = nullptr;
    }
    if (!root) {
        ASSERT_EQ(::chmod((chosen + "/closed").c_str(), 0755), 0);
    }

    // Outside the chosen folder nothing changed, whatever the links pointed at.
    EXPECT_TRUE(IsUntouched(outside / "precious"));
    EXPECT_TRUE(IsUntouched(outside / "folder/inner"));
    EXPECT_TRUE(IsUntouched(dir / "sibling"));
    for (const auto& entry : log) {
        EXPECT_EQ(entry.rfind("stamp " + chosen + "/", 0), 0u) << entry;
    }

    // A message may only come from an entry the other process changed under the walk.
    EXPECT_LE(outcome.messages, 1);
    if (outcome.messages == 1) {
        EXPECT_TRUE(IsChurnName(outcome.failedAt)) << outcome.failedAt << " cause " << outcome.cause;
    }
    const auto handled = [&](const std::string& path) {
        return std::find(log.begin(), log.end(), "stamp " + path) != log.end();
    };
    std::vector<std::string> stable;
    for (const auto& name : files) {
        stable.push_back(dir / name);
    }
    for (const auto& [name, target] : links) {
        stable.push_back(chosen + "/" + name);
    }
    stable.push_back(chosen + "/pipe");
    stable.push_back(socketPath);
    for (const auto& path : stable) {
        if (path == chosen + "/closed/x") {
            EXPECT_FALSE(handled(path));
            EXPECT_TRUE(IsUntouched(path));
            continue;
        }
        EXPECT_LE(Count("stamp " + path), 1u) << path;
        // Without a message every such file is stamped; with one, those reached before it.
        EXPECT_EQ(IsStamped(path), outcome.messages == 0 || handled(path)) << path;
        if (outcome.messages == 0) {
            EXPECT_TRUE(handled(path)) << path;
        }
    }
    if (outcome.messages == 0) {
        EXPECT_EQ(deep.WriteTime(DeepCorner::fits()), kJune);
    }
    EXPECT_EQ(deep.WriteTime(DeepCorner::tooLong()), kOld);
    // Neither the closed folder nor the file beyond the path limit was passed over in silence.
    if (outcome.messages == 0) {
        EXPECT_NE(outcome.unreachedTold.find("Nicht erreichbar waren 1 Verzeichnis und 1 Datei, als erstes:\n"),
                  std::string::npos)
            << outcome.unreachedTold;
        EXPECT_TRUE(outcome.unreachedTold.find(chosen + "/closed\n") != std::string::npos ||
                    outcome.unreachedTold.find(deep.fitsPath() + "d\n") != std::string::npos)
            << outcome.unreachedTold;
    }
    EXPECT_FALSE(handled(deep.fitsPath() + "d"));
}

}  // namespace
}  // namespace chronak::test
