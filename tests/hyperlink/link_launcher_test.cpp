#include "hyperlink/link_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/message_box.h"
#include "platform/api/win_errors.h"
#include "tests/hyperlink/fake_desktop.h"
#include "tests/support/scripted_ui.h"

namespace chronak {
namespace {

using Args = std::vector<std::string>;

// The order of the members matters: scope is built from shell, and browser from desktop.
class OpenLinkTest : public ::testing::Test {
protected:
    test::FakeDesktop desktop;
    test::CountingShell shell;
    ScopedShell scope{shell};
    // The blank in the folder name makes the quotes around the program necessary in every command
    // that names it.
    std::string browser = desktop / "My Apps/browser";

    void SetUp() override
    {
        desktop.AddShellSpies();
        std::filesystem::create_directories(desktop / "My Apps");
        desktop.AddRecorder(browser);
    }

    // Links the two halves of an association: the id in mimeapps.list has to equal the entry's
    // file name.
    void RegisterBrowser(const std::string& exec)
    {
        desktop.AddDesktopEntry(desktop.dataDir(1), "browser.desktop", exec.c_str());
        desktop.SetDefaultBrowser(desktop.configHome(), "browser.desktop");
    }

    // Only proves something because SetUp put the spies on PATH; the recorders themselves run
    // through /bin/sh and leave no such record.
    void ExpectNoShellRan() const
    {
        for (const char* shellName : {"sh", "bash", "dash"}) {
            EXPECT_FALSE(desktop.Recorded(shellName)) << shellName << " was started";
        }
    }
};

TEST_F(OpenLinkTest, ShellThatOpensTheLinkIsAllThatHappens)
{
    desktop.AddRecorder("xdg-open", 0);
    // A working browser is registered, so an unwanted fallback would leave a trace.
    RegisterBrowser('"' + browser + "\" %u");
    desktop.Run([&] {
        EXPECT_GT(OpenLink("http://www.example.org/", SW_SHOW), 32);
        EXPECT_EQ(desktop.Recorded("xdg-open"), Args{"http://www.example.org/"});
        EXPECT_TRUE(shell.keysOpened.empty());
        EXPECT_TRUE(shell.commandLines.empty());
    });
    EXPECT_FALSE(desktop.Recorded("browser"));
    ExpectNoShellRan();
}

TEST_F(OpenLinkTest, FailedShellFallsBackToTheWebPageProgramCutAtItsPlaceholder)
{
    const std::string p = '"' + browser + '"';
    // The command is cut where the placeholder starts, and a blank and the link follow. The blank
    // before the placeholder stays, hence two blanks in those lines and one where there is no
    // placeholder. A quoted placeholder wins over an earlier bare one, so --icon=%f is kept as it
    // is.
    const struct {
        const char* what;
        std::string exec;
        const char* link;
        std::string commandLine;
        Args arguments;
    } cases[] = {
        {"quoted placeholder", p + " \"%u\"", "http://www.example.org/",
         p + "  http://www.example.org/", {"http://www.example.org/"}},
        {"bare placeholder, options behind it dropped", p + " --new-window %U --private",
         "http://a.example/", p + " --new-window  http://a.example/", {"--new-window", "http://a.example/"}},
        {"no placeholder", p + " --safe-mode", "http://b.example/", p + " --safe-mode http://b.example/",
         {"--safe-mode", "http://b.example/"}},
        {"bare, then quoted placeholder", p + " --icon=%f --open \"%F\" --late", "http://c.example/",
         p + " --icon=%f --open  http://c.example/", {"--icon=%f", "--open", "http://c.example/"}},
        {"mail link", p + " %u", "mailto:info@example.org", p + "  mailto:info@example.org",
         {"mailto:info@example.org"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new desktop for each case keeps one case's records from satisfying the next.
        test::FakeDesktop fresh;
        fresh.AddShellSpies();
        fresh.AddRecorder("xdg-open", 4);
        const std::string recorder = fresh.AddRecorder(fresh / "browser");
        std::string exec = c.exec;
        // Position 1 skips the opening quote; the fixture's browser path is swapped for this
        // desktop's recorder.
        exec.replace(1, browser.size(), recorder);
        fresh.AddDesktopEntry(fresh.dataDir(2), "org.example.Browser.desktop", exec.c_str());
        fresh.SetDefaultBrowser(fresh.configDir(1), "org.example.Browser.desktop");
        fresh.Run([&] {
            test::CountingShell counting;
            ScopedShell inner(counting);

            EXPECT_GT(OpenLink(c.link, SW_SHOW), 31);
            EXPECT_EQ(fresh.Recorded("xdg-open"), Args{c.link});
            std::string expectedLine = c.commandLine;
            expectedLine.replace(1, browser.size(), recorder);
            EXPECT_EQ(counting.commandLines, Args{expectedLine});
            // The first key leads from .htm to the entry's id, the second from the id to its
            // command. The mail link takes the same way.
            EXPECT_EQ(counting.keysOpened,
                      (Args{".htm", "org.example.Browser.desktop\\shell\\open\\command"}));
            EXPECT_EQ(counting.keysClosed, 2);
        });
        EXPECT_EQ(fresh.AwaitRecord("browser"), c.arguments);
        for (const char* shellName : {"sh", "bash", "dash"}) {
            EXPECT_FALSE(fresh.Recorded(shellName)) << shellName;
        }
    }
}

TEST_F(OpenLinkTest, WithoutAUsableAssociationTheShellsCodeIsReturned)
{
    // Quote, path, quote, blank and two dashes take browser.size() + 5 characters, so the x's fill
    // up to exactly 259.
    const std::string longExec = '"' + browser + "\" --" + std::string(259 - browser.size() - 5, 'x');
    const std::string tooLongExec = longExec + "y";
    ASSERT_EQ(tooLongExec.size(), 260u);
    const struct {
        const char* what;
        const char* listedIds;  // null: no mimeapps.list at all
        const char* exec;       // null: the entry has no Exec key
        // Counts attempts: 1 means that .htm itself did not open, so nothing is closed; 2 means
        // that both keys opened and both must be closed.
        std::size_t keysOpened;
    } cases[] = {
        {"no association", nullptr, "browser %u", 1},
        {"the listed entry does not exist", "gone.desktop", "browser %u", 1},
        {"the entry has no command", "browser.desktop", nullptr, 2},
        {"a command of 260 characters", "browser.desktop", tooLongExec.c_str(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeDesktop fresh;
        fresh.AddRecorder("xdg-open", 3);
        fresh.AddDesktopEntry(fresh.dataHome(), "browser.desktop", c.exec);
        if (c.listedIds != nullptr) {
            fresh.SetDefaultBrowser(fresh.configHome(), c.listedIds);
        }
        fresh.Run([&] {
            test::CountingShell counting;
            ScopedShell inner(counting);
            EXPECT_EQ(OpenLink("http://www.example.org/", SW_SHOW), SE_ERR_NOASSOC);
            EXPECT_TRUE(counting.commandLines.empty());
            EXPECT_EQ(counting.keysOpened.size(), c.keysOpened);
            EXPECT_EQ(counting.keysClosed, c.keysOpened == 2 ? 2 : 0);  // every key that opened
        });
    }

    // No opener installed either: its code is the one reported.
    test::ChildEnvironment bare = desktop.environment();
    // Leaves out the system folders, so an xdg-open installed on the machine can't be found.
    bare.Set("PATH", desktop.bin());
    test::RunInChild(bare, [] { EXPECT_EQ(OpenLink("http://www.example.org/", SW_SHOW), SE_ERR_FNF); });
}

TEST_F(OpenLinkTest, RegisteredProgramThatDoesNotExistGivesFileNotFound)
{
    desktop.AddRecorder("xdg-open", 4);
    // An association exists here, so the code expected is that of the missing program.
    RegisterBrowser("chronak-no-such-browser %u");
    desktop.Run([] { EXPECT_EQ(OpenLink("http://www.example.org/", SW_SHOW), static_cast<int>(ERROR_FILE_NOT_FOUND)); });
}

TEST_F(OpenLinkTest, LinkWithShellCharactersReachesTheProgramAsOneArgumentAndNoShellRuns)
{
    const std::string m = desktop / "m";
    // Each numbered touch sits behind a different shell construct: a semicolon, a pipe, $( ) and
    // backticks. ${IFS} would become a blank only in a shell, so the link itself holds none and
    // must stay one argument.
    const std::string link = "http://example.org/?a=1;touch${IFS}" + m + "1|touch${IFS}" + m + "2&x=$(touch${IFS}" +
                             m + "3)`touch${IFS}" + m + "4`";
    ASSERT_EQ(link.find(' '), std::string::npos);
    for (const int openerExit : {0, 4}) {
        SCOPED_TRACE(openerExit);
        // Both rounds share this desktop, so an older browser record must not pass for a new one.
        // Removing a file that is not there is no error.
        std::filesystem::remove(desktop / "records/browser");
        desktop.AddRecorder("xdg-open", openerExit);
        RegisterBrowser('"' + browser + "\" \"%u\"");
        desktop.Run([&] {
            const int result = OpenLink(link.c_str(), SW_SHOW);
            EXPECT_GT(result, openerExit == 0 ? 32 : 31);
            EXPECT_EQ(desktop.Recorded("xdg-open"), Args{link});
        });
        if (openerExit != 0) {
            EXPECT_EQ(desktop.AwaitRecord("browser"), Args{link});
        }
    }
    ExpectNoShellRan();
    // A file m1 to m4 would show which construct was evaluated.
    for (const char* n : {"1", "2", "3", "4"}) {
        EXPECT_FALSE(std::filesystem::exists(m + n)) << m << n;
    }
}

TEST_F(OpenLinkTest, FinishedCommandLineMayHold519CharactersAndNoMore)
{
    desktop.AddRecorder("xdg-open", 3);
    const std::string exec = '"' + browser + "\" --" + std::string(259 - browser.size() - 5, 'x');
    ASSERT_EQ(exec.size(), 259u);
    RegisterBrowser(exec);
    const std::string fits = "http://example.org/" + std::string(259 - 19, 'a');
    ASSERT_EQ(fits.size(), 259u);  // 259 + blank + 259 = 519

    desktop.Run([&] {
        // One character more makes 520. This call comes first, while the list of command lines
        // must still be empty.
        EXPECT_EQ(OpenLink((fits + "b").c_str(), SW_SHOW), SE_ERR_NOASSOC);
        EXPECT_TRUE(shell.commandLines.empty());
        EXPECT_EQ(OpenLink(fits.c_str(), SW_SHOW), 33);
        ASSERT_EQ(shell.commandLines.size(), 1u);
        EXPECT_EQ(shell.commandLines[0], exec + " " + fits);
    });
    const auto arguments = desktop.AwaitRecord("browser");
    ASSERT_TRUE(arguments);
    // The first argument is the long option, so the link is the last one.
    EXPECT_EQ(arguments->back(), fits);
}

}  // namespace
}  // namespace chronak
