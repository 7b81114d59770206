// A real peer: smbd serves a temporary folder on 127.0.0.1, smbclient plays the Windows client,
// and StampFile stamps the files from the Linux side in between.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/dos_attrib.h"
#include "stamp/file_status.h"
#include "tests/support/test_support.h"


namespace chronak {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kMoment = 1049522828;  // 2003-04-05 06:07:08 UTC

// Upper bounds that only keep a broken server from hanging the test; no result depends on them.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kStopLimit = std::chrono::seconds(10);
constexpr const char* kClientLimit = "60";

using test::FindProgram;

// A port on 127.0.0.1 that nobody listens on right now.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

// smbd in a session of its own, with every file it keeps below one temporary folder.
class SambaServer {
public:
    SambaServer(const std::string& smbd, const std::string& base) : m_base(base), m_port(FreePort())
    {
        for (const char* folder : {"share", "private", "state", "lock", "cache", "pid", "log", "ncalrpc"}) {
            ::mkdir((base + "/" + folder).c_str(), 0755);
        }
        const passwd* user = ::getpwuid(::geteuid());
        const std::string name = user ? user->pw_name : "root";
        std::ofstream conf(Conf());
        conf << "[global]\n"
             << "smb ports = " << m_port << "\n"
             << "interfaces = 127.0.0.1\nbind interfaces only = yes\ndisable netbios = yes\n";
        for (const char* folder : {"private dir", "state directory", "lock directory", "cache directory",
                                   "pid directory", "ncalrpc dir"}) {
            const std::string key(folder);
            conf << key << " = " << base << "/" << key.substr(0, key.find_first_of(' ')) << "\n";
        }
        conf << "log file = " << base << "/log/log.%m\n"
             << "map to guest = Bad User\nguest account = " << name << "\n"
             << "load printers = no\nprintcap name = /dev/null\ndisable spoolss = yes\n"
             << "store dos attributes = yes\n"
             << "[share]\npath = " << Share() << "\nguest ok = yes\nread only = no\n"
             << "force user = " << name << "\n";
        conf.close();

        // smbd's helpers outlive it by a moment; they are to become this process's children, so
        // that they can be reaped here rather than left to an init that may not reap.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        // A signal this process ignores (SIGIO, for leases) must not stay ignored in smbd.
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string configfile = "--configfile=" + Conf();
        const char* argv[] = {smbd.c_str(), "--foreground", "--no-process-group", configfile.c_str(),
                              "--debug-stdout", "--debuglevel=1", nullptr};
        // Under UTC, as the client that shows its times.
        test::ChildEnvironment environment;
        environment.Set("TZ", "UTC0");
        if (::posix_spawn(&m_pid, smbd.c_str(), &actions, &attributes, const_cast<char**>(argv), environment.envp()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    ~SambaServer() { Stop(); }
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    // Waits until smbd takes connections; false when it ended or did not get there in time.
    bool WaitUntilListening()
    {
        const auto limit = Clock::now() + kStartLimit;
        while (m_pid > 0 && m_port > 0 && Clock::now() < limit) {
            if (Ended()) {
                return false;
            }
            if (Accepts(m_port)) {
                return !Ended();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // smbclient as a Windows client would act, times shown in UTC; answers its exit status.
    int Client(const std::string& commands, std::string& output) const
    {
        const std::string outputPath = m_base + "/client.out";
        const int status = test::RunProcess(
            {"env", "LC_ALL=C", "TZ=UTC", "timeout", "-k", "5", kClientLimit, FindProgram("smbclient"),
             "--configfile=" + Conf(), "//127.0.0.1/share", "-p", std::to_string(m_port), "-N", "-c", commands},
            outputPath);
        output = test::ReadFile(outputPath);
        return status;
    }

    std::string Share() const { return m_base + "/share"; }
    std::string LogText() const { return test::ReadFile(Log()); }

private:
    std::string Conf() const { return m_base + "/smb.conf"; }
    std::string Log() const { return m_base + "/smbd.out"; }

    // Whether smbd has ended; it stays a zombie, so its process group cannot be reused yet.
    bool Ended() const
    {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == m_pid;
    }

    // SIGTERM to smbd, which passes it on to its process group; what is left of the group after
    // the bound is killed.
    void Stop()
    {
        if (m_pid <= 0) {
            return;
        }
        ::kill(m_pid, SIGTERM);
        const auto limit = Clock::now() + kStopLimit;
        while (!Ended() && Clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-m_pid, SIGKILL);
        // The group's members were handed to this process (a subreaper) when smbd ended.
        int status = 0;
        while (::waitpid(-m_pid, &status, 0) > 0 || errno == EINTR) {
        }
        m_pid = -1;
    }

    std::string m_base;
    int m_port;
    pid_t m_pid = -1;
};

// A time that allinfo shows, such as "create_time:    Sat Apr  5 06:07:08 2003 UTC".
std::optional<std::int64_t> ShownTime(const std::string& output, const std::string& label)
{
    const auto at = output.find(label + ":");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::tm fields{};
    const char* rest = ::strptime(output.c_str() + at + label.size() + 1, " %a %b %d %H:%M:%S %Y", &fields);
    if (rest == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(::timegm(&fields));
}

// The attribute word that allinfo shows, such as "attributes: HA (22)".
std::optional<unsigned> ShownAttributes(const std::string& output)
{
    const auto at = output.find("attributes:");
    const auto open = output.find('(', at);
    if (at == std::string::npos || open == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<unsigned>(std::stoul(output.substr(open + 1), nullptr, 16));
}

class SambaPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string smbd = FindProgram("smbd");
        if (smbd.empty() || FindProgram("smbclient").empty()) {
            GTEST_SKIP() << "smbd and smbclient are not installed (Debian packages samba and smbclient): "
                            "the test against a real Samba server cannot run here";
        }
        // Started by another user, smbd runs but refuses to create files for its clients.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "smbd serves a share only when started as root: run this test as root, "
                            "as tools/test.sh does in CI";
        }
        // The free port may be taken by another test before smbd binds it: try another one.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            server.reset();
            server.emplace(smbd, dir.path());
            started = server->WaitUntilListening();
        }
        ASSERT_TRUE(started) << "smbd did not start:\n" << server->LogText();
        test::WriteFile(dir / "upload.txt", "from a Windows client\n");
    }

    // Creates a file through the share, as a Windows client does.
    std::string Put(const std::string& name)
    {
        std::string output;
        EXPECT_EQ(server->Client("put " + dir / "upload.txt" + " " + name, output), 0) << output;
        return server->Share() + "/" + name;
    }

    std::string AllInfo(const std::string& name)
    {
        std::string output;
        EXPECT_EQ(server->Client("allinfo " + name, output), 0) << output;
        return output;
    }

    test::TempDir dir;
    test::ScopedTimeZone tz{"UTC0"};
    std::optional<SambaServer> server;
};

TEST_F(SambaPeerTest, AWindowsClientSeesTheStampedCreationTime)
{
    const std::string path = Put("report.txt");
    const std::string before = AllInfo("report.txt");
    const auto created = ShownTime(before, "create_time");
    ASSERT_TRUE(created) << before;
    EXPECT_LT(std::llabs(*created - ::time(nullptr)), 86400) << "Samba records the upload's own day\n" << before;

    // Chronak reads the creation time Samba stored (allinfo rounds it to the nearest second).
    char value[64];
    const ssize_t length = ::getxattr(path.c_str(), posix::kDosAttribName, value, sizeof value);
    ASSERT_GT(length, 0) << "Samba stored no DOS attribute";
    const auto stored = posix::DecodeDosAttrib(std::string_view(value, static_cast<std::size_t>(length)));
    ASSERT_TRUE(stored && stored->hasCreateTime);
    FileStatus status;
    ASSERT_TRUE(ReadFileStatus(DefaultFileSystem(), path, status));
    EXPECT_EQ(status.m_ctime.GetTime(), static_cast<std::int64_t>(stored->createTime / 10000000) - 11644473600);

    StampFile({}, path, CTimeValue(kMoment));

    const std::string after = AllInfo("report.txt");
    EXPECT_EQ(ShownTime(after, "create_time"), kMoment) << after;
    EXPECT_EQ(ShownTime(after, "write_time"), kMoment) << after;
    EXPECT_EQ(ShownTime(after, "access_time"), kMoment) << after;
    EXPECT_EQ(ShownAttributes(after), ShownAttributes(before)) << after;
}

TEST_F(SambaPeerTest, AFileStampedWithChronakStampOnTheServerShowsTheMomentAsCreated)
{
    // Both forms of the moment; the fixture's zone is UTC, so the local day and time is kMoment.
    const std::vector<std::pair<std::string, std::string>> cases{{"cli-local.txt", "2003-04-05 06:07:08"},
                                                                 {"cli-seconds.txt", "@" + std::to_string(kMoment)}};
    for (const auto& [name, moment] : cases) {
        const std::string path = Put(name);
        const auto created = ShownTime(AllInfo(name), "create_time");
        ASSERT_TRUE(created);
        ASSERT_NE(*created, kMoment);

        const std::string outputPath = dir / "chronak-stamp.out";
        EXPECT_EQ(test::RunProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "TZ=UTC0", CHRONAK_STAMP_EXECUTABLE,
                                    "-m", moment, path},
                                   outputPath),
                  0)
            << test::ReadFile(outputPath);

        const std::string after = AllInfo(name);
        EXPECT_EQ(ShownTime(after, "create_time"), kMoment) << name << "\n" << after;
        EXPECT_EQ(ShownTime(after, "write_time"), kMoment) << name << "\n" << after;
        EXPECT_EQ(ShownTime(after, "access_time"), kMoment) << name << "\n" << after;
    }
}

TEST_F(SambaPeerTest, AFileMadeHiddenThroughTheShareStaysHidden)
{
    const std::string path = Put("secret.txt");
    std::string output;
    ASSERT_EQ(server->Client("setmode secret.txt +h", output), 0) << output;
    const auto hidden = ShownAttributes(AllInfo("secret.txt"));
    ASSERT_TRUE(hidden);
    ASSERT_EQ(*hidden & 0x02, 0x02u) << "Samba did not make the file hidden";

    StampFile({}, path, CTimeValue(kMoment));

    const std::string after = AllInfo("secret.txt");
    EXPECT_EQ(ShownAttributes(after), hidden) << after;
    EXPECT_EQ(ShownTime(after, "create_time"), kMoment) << after;
}

}  // namespace
}  // namespace chronak
