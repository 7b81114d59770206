/*
 * Checks how the POSIX shell opens links, starts programs and answers registry-style queries from
 * desktop entries and mimeapps.list files. Most tests first fill a FakeDesktop with recorder
 * programs, entries and lists, then make the shell calls inside Run, in a child process that has
 * the desktop's environment. What a started program received is read back from its recorder, while
 * processes are followed through /proc. The helpers poll there because programs start and end on
 * their own time. The last test calls the shell from the test process itself, since it looks for
 * the program among its own children.
 */
#include "platform/posix/posix_shell.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/win_errors.h"
#include "tests/hyperlink/fake_desktop.h"

namespace chronak {
namespace {

using Args = std::vector<std::string>;

// The default value of a key below HKEY_CLASSES_ROOT; the status when it cannot be read.
std::string DefaultValue(const std::string& subKey, LONG* status = nullptr)
{
    IShell& shell = DefaultShell();
    HKEY key = nullptr;
    LONG rc = shell.OpenKey(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_QUERY_VALUE, &key);
    char value[260] = {};
    if (rc == static_cast<LONG>(ERROR_SUCCESS)) {
        // The size goes in as the buffer's capacity, here 260 bytes.
        LONG size = sizeof value;
        rc = shell.QueryValue(key, nullptr, value, &size);
        EXPECT_EQ(shell.CloseKey(key), static_cast<LONG>(ERROR_SUCCESS));
    }
    if (status != nullptr) {
        *status = rc;
    }
    // A failure comes back as its number in angle brackets, so one string comparison covers both
    // outcomes: ERROR_FILE_NOT_FOUND, which is 2, reads "<2>".
    return rc == static_cast<LONG>(ERROR_SUCCESS) ? value : "<" + std::to_string(rc) + ">";
}

// Whether a process is gone for good: ended and reaped, so not even a zombie is left.
bool AwaitGone(int pid)
{
    // 500 looks 10 ms apart give the process at least 5 seconds to go.
    for (int i = 0; i < 500; ++i) {
        // A zombie keeps its /proc entry until its parent waits for it, so an ended but unreaped
        // process still counts as present.
        if (!std::filesystem::exists("/proc/" + std::to_string(pid))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether a file is there, waited for as long as a busy machine may need to make it.
bool AwaitFile(const std::string& path)
{
    // 3000 looks 10 ms apart allow at least 30 seconds; the first sight of the file ends the wait.
    // Existence is the whole test, so a file whose content matters must appear under this name
    // complete.
    for (int i = 0; i < 3000; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The child of this process whose command line begins so (arguments NUL-separated), or -1.
int FindChild(const std::string& commandLine)
{
    // The scan is repeated because a child that has not yet reached its exec still shows the
    // command line of its parent.
    for (int i = 0; i < 500; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            // Process folders have names of digits alone; others, such as "self", would break the
            // stoi below.
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::string status = test::ReadFile(entry.path() / "status");
            const std::string cmdline = test::ReadFile(entry.path() / "cmdline");
            // rfind from position 0 matches at the start or not at all. The newline after the
            // parent's number keeps parent 12 from matching 123.
            if (cmdline.rfind(commandLine, 0) == 0 &&
                status.find("\nPPid:\t" + std::to_string(::getpid()) + "\n") != std::string::npos) {
                return std::stoi(name);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(ShellExecuteTest, RunsTheOpenerWithTheLinkAndMapsItsOutcome)
{
    // By the ShellExecute convention results above 32 mean success, so 42 stands for an opened
    // link. Exit 9, which has no meaning of its own here, and death by a signal both answer as
    // exit 4 does.
    const struct {
        int exit;  // negative: killed by that signal
        int result;
    } cases[] = {{0, 42}, {1, SE_ERR_ASSOCINCOMPLETE}, {2, SE_ERR_FNF}, {3, SE_ERR_NOASSOC},
                 {4, SE_ERR_DDEFAIL}, {5, SE_ERR_ACCESSDENIED}, {9, SE_ERR_DDEFAIL},
                 {-SIGKILL, SE_ERR_DDEFAIL}};
    test::FakeDesktop desktop;
    desktop.Run([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.exit);
            desktop.AddRecorder("xdg-open", c.exit);
            EXPECT_EQ(DefaultShell().Execute(nullptr, "open", "mailto:a@b.example", nullptr, nullptr,
                                                  SW_SHOW),
                      c.result);
            EXPECT_EQ(desktop.Recorded("xdg-open"), Args{"mailto:a@b.example"});
        }
    });
    // PATH names a folder that does not exist, so no xdg-open can be found. The answer is the same
    // as for an opener that exits with 2.
    test::ChildEnvironment noOpener = desktop.environment();
    noOpener.Set("PATH", desktop.bin() + "/none");
    test::RunInChild(noOpener, [] {
        EXPECT_EQ(DefaultShell().Execute(nullptr, "open", "http://a.example/", nullptr, nullptr, SW_SHOW),
                  SE_ERR_FNF);
    });
}

TEST(ShellExecuteTest, AnOpenerThatKeepsRunningCountsAsOpenedAndIsReapedLater)
{
    // Without a desktop of its own, xdg-open runs the browser and lasts as long as it does.
    test::FakeDesktop desktop;
    const std::string pidFile = desktop / "opener.pid";
    // The number is written to a second name and moved into place, so AwaitFile cannot see the
    // file while it is still empty. The exec keeps the process number, which makes the recorded
    // one that of sleep itself.
    test::WriteFile(desktop.bin() + "/xdg-open",
                    "#!/bin/sh\necho $$ > '" + pidFile + ".new'\nmv '" + pidFile + ".new' '" + pidFile +
                        "'\nexec sleep 60\n",
                    0755);
    // The opener's parent is the child process: it lives on while the opener is looked at. No
    // patience: the opener still runs when the shell stops waiting, whatever the machine's load.
    desktop.Run([&] {
        PosixShell shell(std::chrono::milliseconds(0));
        EXPECT_EQ(shell.Execute(nullptr, "open", "https://a.example/", nullptr, nullptr, SW_SHOW), 42);
        ASSERT_TRUE(AwaitFile(pidFile));
        const int pid = std::stoi(test::ReadFile(pidFile));
        EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid)));
        ::kill(pid, SIGTERM);
        // No further call is made on the shell after the kill, so the reaping has to happen
        // without one.
        EXPECT_TRUE(AwaitGone(pid)) << "the opener was left a zombie";
    });
}

TEST(AssociationTest, WebPageClassIsTheDefaultBrowserAlongTheSearchPath)
{
    // The entries set up below are a.desktop, b.desktop and vendor-c.desktop; gone.desktop has
    // none. In "gone.desktop;b.desktop;a.desktop" the first id is therefore skipped and b.desktop
    // wins, although a.desktop lies in the earlier data folder: the order of the list decides.
    const struct {
        const char* what;
        const char* lists[3];  // mimeapps.list lines in config home, second config dir, data dir 2
        const char* result;
    } cases[] = {
        {"config home first", {"a.desktop", "b.desktop", nullptr}, "a.desktop"},
        {"first id that exists", {"gone.desktop;b.desktop;a.desktop", nullptr, nullptr}, "b.desktop"},
        {"list without an existing id passes on", {"gone.desktop", "b.desktop", nullptr}, "b.desktop"},
        {"applications folders last", {nullptr, nullptr, "vendor-c.desktop"}, "vendor-c.desktop"},
        {"none", {nullptr, nullptr, nullptr}, "<2>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeDesktop desktop;
        desktop.AddDesktopEntry(desktop.dataHome(), "a.desktop", "a %u");
        desktop.AddDesktopEntry(desktop.dataDir(1), "b.desktop", "b %u");
        // An entry in a subfolder has the folder as part of its id, with a dash for the slash:
        // vendor/c.desktop is vendor-c.desktop.
        desktop.AddDesktopEntry(desktop.dataDir(2), "vendor/c.desktop", "c %u");
        const std::string folders[] = {desktop.configHome(), desktop.configDir(2),
                                       desktop.dataDir(2) + "/applications"};
        // The index ties each column of the table to its folder; a null leaves that folder without
        // a list.
        for (int i = 0; i < 3; ++i) {
            if (c.lists[i] != nullptr) {
                desktop.SetDefaultBrowser(folders[i], c.lists[i]);
            }
        }
        desktop.Run([&] { EXPECT_EQ(DefaultValue(".htm"), c.result); });
    }
}

TEST(AssociationTest, CommandIsTheExecLineOfTheFirstEntryWithThatId)
{
    test::FakeDesktop desktop;
    // The expected value has the entry's string escapes undone and nothing more: \s becomes a
    // space and four backslashes become two, while the quotes, \" and %u stay for whoever splits
    // the command.
    desktop.AddDesktopEntry(desktop.dataHome(), "web.desktop", R"(my\sbrowser "x\\\\y" --n=\"q\" %u)");
    desktop.AddDesktopEntry(desktop.dataDir(1), "web.desktop", "shadowed %u");
    desktop.AddDesktopEntry(desktop.dataDir(1), "quiet.desktop", nullptr);
    // The id kde5-dolphin-web has two dashes, of which just the first stands for a slash, so a
    // lookup cannot simply turn all dashes into folders.
    desktop.AddDesktopEntry(desktop.dataDir(2), "kde5/dolphin-web.desktop", "dolphin %U");
    desktop.Run([&] {
        EXPECT_EQ(DefaultValue("web.desktop\\shell\\open\\command"), R"(my browser "x\\y" --n=\"q\" %u)");
        EXPECT_EQ(DefaultValue("kde5-dolphin-web.desktop\\shell\\open\\command"), "dolphin %U");

        LONG status = 0;
        // The second key stops short of the command. The third would lead to an existing entry if
        // it were joined to a folder as a path, but it is no id.
        for (const char* key : {"missing.desktop\\shell\\open\\command", "web.desktop\\shell\\open",
                                "../applications/web.desktop\\shell\\open\\command", ".html"}) {
            DefaultValue(key, &status);
            EXPECT_EQ(status, static_cast<LONG>(ERROR_FILE_NOT_FOUND)) << key;
        }
        // An entry without a command opens, but has no value to read.
        DefaultValue("quiet.desktop\\shell\\open\\command", &status);
        EXPECT_EQ(status, static_cast<LONG>(ERROR_FILE_NOT_FOUND));

        HKEY key = nullptr;
        ASSERT_EQ(DefaultShell().OpenKey(HKEY_CLASSES_ROOT, "web.desktop\\shell\\open\\command", 0,
                                              KEY_QUERY_VALUE, &key),
                  static_cast<LONG>(ERROR_SUCCESS));
        // The call is told of 7 bytes where 31 are needed: 30 characters and the terminator. It
        // must report the needed size and leave the buffer as it was, without a cut-off value.
        char small[8] = "unset";
        LONG size = 7;
        EXPECT_EQ(DefaultShell().QueryValue(key, nullptr, small, &size), static_cast<LONG>(ERROR_MORE_DATA));
        EXPECT_EQ(size, 31);  // the value with its terminator
        EXPECT_STREQ(small, "unset");
        DefaultShell().CloseKey(key);
    });
}

TEST(AssociationTest, EmptyConfigHomeMeansTheOneInHome)
{
    test::FakeDesktop desktop;
    desktop.AddDesktopEntry(desktop.dataHome(), "a.desktop", "a %u");
    desktop.SetDefaultBrowser(desktop.home() + "/.config", "a.desktop");
    // The desktop's own config home is in force here, so the list below .config goes unseen.
    desktop.Run([] { EXPECT_EQ(DefaultValue(".htm"), "<2>"); });
    test::ChildEnvironment emptyConfigHome = desktop.environment();
    // Set but empty counts as unset under the XDG base directory rules, which then fall back to
    // .config in the home folder.
    emptyConfigHome.Set("XDG_CONFIG_HOME", "");
    test::RunInChild(emptyConfigHome, [] { EXPECT_EQ(DefaultValue(".htm"), "a.desktop"); });
}

TEST(WinExecTest, SplitsByTheExecQuotingRules)
{
    test::FakeDesktop desktop;
    std::filesystem::create_directories(desktop / "My Apps");
    const std::string program = desktop.AddRecorder(desktop / "My Apps/rec");
    // Outside quotes a backslash is kept, as in c\d; inside them it is dropped before a quote, a
    // backslash, $ or a backtick. Quotes in the middle of a word are plain characters, "" is an
    // empty argument, two spaces separate like one, and %20 is not decoded.
    const std::string line = '"' + program + R"(" "a b"  c\d "e\"f" "g\\h" "i\$j\`" k"l"m "" x%20y)";
    desktop.Run([&] { EXPECT_GT(DefaultShell().WinExec(line.c_str(), SW_SHOW), 31u); });
    // WinExec returns while the program may still be running, so its record has to be waited for.
    EXPECT_EQ(desktop.AwaitRecord("rec"), (Args{"a b", R"(c\d)", R"(e"f)", R"(g\h)", "i$j`", R"(k"l"m)", "",
                                                "x%20y"}));
}

TEST(WinExecTest, FailuresAnswerTheirCodesAndNeverFallBackToAShell)
{
    test::FakeDesktop desktop;
    desktop.AddShellSpies();
    const std::string marker = desktop / "marker";
    // The kernel refuses to execute such a text file, and execvp would then hand it to a shell;
    // the marker would show that its line had run.
    test::WriteFile(desktop / "script", "touch " + marker + "\n", 0755);  // no #! line
    test::WriteFile(desktop / "plain", "data\n", 0644);
    std::filesystem::create_directories(desktop / "folder");
    // A regular file used as a folder gives the path error, not the file one. Since / binds
    // tighter than +, the first script case is an opening quote that never closes.
    const struct {
        std::string line;
        UINT result;
    } cases[] = {
        {"", ERROR_FILE_NOT_FOUND},
        {"   ", ERROR_FILE_NOT_FOUND},
        {"chronak-no-such-program http://a.example/", ERROR_FILE_NOT_FOUND},
        {desktop / "missing/program", ERROR_FILE_NOT_FOUND},
        {desktop / "plain/program", ERROR_PATH_NOT_FOUND},
        {"\"" + desktop / "script", ERROR_BAD_FORMAT},
        {desktop / "script", ERROR_BAD_FORMAT},
        {desktop / "plain", ERROR_BAD_FORMAT},
        {desktop / "folder", ERROR_BAD_FORMAT},
    };
    desktop.Run([&] {
        for (const auto& c : cases) {
            EXPECT_EQ(DefaultShell().WinExec(c.line.c_str(), SW_SHOW), c.result) << c.line;
        }
    });
    EXPECT_FALSE(std::filesystem::exists(marker));
    for (const char* shellName : {"sh", "bash", "dash"}) {
        EXPECT_FALSE(desktop.Recorded(shellName)) << shellName;
    }
}

TEST(WinExecTest, DoesNotWaitLeavesNoZombieAndHandsOverNoIgnoredSignals)
{
    // sleep itself, not a script: a shell would clear the mask it inherited.
    const std::string sleepSeconds = std::to_string(600 + ::getpid() % 1000) + ".25";
    // Ignored signals and the blocked mask both survive an exec, so one of each is set up before
    // the start. The sleep time, between 600.25 and 1599.25 seconds by process number, makes the
    // command line easy to tell from others.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGIO, &ignore, &previous), 0);
    sigset_t blocked, previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
    const UINT result = DefaultShell().WinExec(("/bin/sleep " + sleepSeconds).c_str(), SW_SHOW);
    // Mask and handler are put back before the result is asserted, so a failure here does not
    // carry them into later tests.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGIO, &previous, nullptr);
    ASSERT_GT(result, 31u);

    // The NUL is added as a string of length one because a literal would end at it.
    const int pid = FindChild("/bin/sleep" + std::string(1, '\0') + sleepSeconds);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0) << "the program should still be running";
    const std::string status = test::ReadFile("/proc/" + std::to_string(pid) + "/status");
    // Both field names have 7 characters, which the offset skips; strtoull passes over the tab and
    // reads hexadecimal. A missing field gives all bits set, so the checks below fail instead of
    // passing unnoticed.
    const auto Mask = [&](const char* field) {
        const auto at = status.find(field);
        return at == std::string::npos ? ~0ull : std::strtoull(status.c_str() + at + 7, nullptr, 16);
    };
    // Signal n is bit n - 1 of the mask: where SIGIO is 29, that is bit 28.
    EXPECT_EQ(Mask("SigIgn:") & (1ull << (SIGIO - 1)), 0u) << status;
    EXPECT_EQ(Mask("SigBlk:"), 0u) << status;

    ::kill(pid, SIGTERM);
    // FindChild accepted the program as a child of this process, so its entry goes away once this
    // process has reaped it.
    EXPECT_TRUE(AwaitGone(pid)) << "the ended program was not reaped";
}

}  // namespace
}  // namespace chronak
