// Long runs without a toolkit: when the progress window opens, how often it is redrawn, and what
// "Abbrechen" leaves behind, on real files with a scripted window and a clock that the test moves.
#include "res/string_table.h"
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "platform/api/file_system.h"
#include "commands/run_progress.h"
#include "stamp/run_texts.h"
#include "stamp/folder_walk.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {

using std::chrono::milliseconds;


class ProgressTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedTimeZone tz{"CET-1CEST,M3.5.0,M10.5.0/3"};
    ScriptedOpenFileDialog files;
    ScriptedFolderBrowser folders;
    ScriptedProgressWindow window;
    int dialogWindow = 0;
    ScopedOwnerWindow owner{reinterpret_cast<OwnerWindow>(&dialogWindow)};

    // count files in each of the folders, in the order the walk lists them.
    std::vector<std::string> MakeTree(const std::vector<std::string>& subfolders, int count)
    {
        std::vector<std::string> paths;
        for (const std::string& folder : subfolders) {
            if (!folder.empty()) {
                EXPECT_EQ(mkdir((dir / folder).c_str(), 0755), 0) << folder;
            }
            for (int i = 0; i < count; ++i) {
                const std::string path = (folder.empty() ? dir.path() : dir / folder) + "/f" + std::to_string(i);
                test::MakeFile(path, "");
                paths.push_back(path);
            }
        }
        return paths;
    }

    static int Stamped(const std::vector<std::string>& paths)
    {
        int stamped = 0;
        for (const std::string& path : paths) {
            const std::int64_t written = LStat(path).st_mtim.tv_sec;
            EXPECT_TRUE(written == kJune || written == kOld) << path;
            stamped += written == kJune ? 1 : 0;
        }
        return stamped;
    }

    static CTimeValue Date() { return CTimeValue::FromLocalFields(2003, 6, 16, 9, 9, 9, -1); }
    static CTimeValue Time() { return CTimeValue::FromLocalFields(1999, 12, 24, 14, 30, 15, -1); }
};

TEST_F(ProgressTest, AbbrechenEndsTheRunAfterTheFileInHandAndOneBoxSaysHowManyWereStamped)
{
    // Each read of the clock is longer than the wait before the window: it opens at once and is
    // asked after every file.
    SteppingClock clock(milliseconds(600));
    struct Case {
        bool folderCommand;
        std::uint64_t cancelAfter;
        std::string text;
    };
    const Case cases[] = {
        {true, 1, "Abgebrochen: 1 Datei wurde gestempelt, alle übrigen blieben unverändert."},
        {true, 137, "Abgebrochen: 137 Dateien wurden gestempelt, alle übrigen blieben unverändert."},
        {false, 42, "Abgebrochen: 42 Dateien wurden gestempelt, alle übrigen blieben unverändert."},
    };
    const std::vector<std::string> paths = MakeTree({"", "a", "b"}, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::string& path : paths) {
            SetTimes(path, kOld, 0, kOld, 0);
        }
        window.opens = window.closes = 0;
        window.updates.clear();
        window.cancelAfterFiles = c.cancelAfter;
        ScriptedMessageBoxes boxes({IDYES, IDYES});
        boxes.whileShown = [&](const MessageBoxRequest& request) {
            if ((request.type & MB_ICONMASK) == MB_ICONINFORMATION) {
                EXPECT_EQ(window.closes, 1) << "the progress window is gone before the closing box";
            }
        };
        if (c.folderCommand) {
            folders.folder = dir.path();
            int choice = 0;
            RunCommand([&] { RunFolderCommand(Date(), Time(), choice, {DefaultFileSystem(), clock}); }, true);
        } else {
            files.paths.assign(paths.begin(), paths.begin() + 100);  // a choice lies in one folder
            RunCommand([&] { RunFilesCommand(Date(), Time(), {DefaultFileSystem(), clock}); }, true);
        }
        EXPECT_EQ(Stamped(paths), static_cast<int>(c.cancelAfter));
        ASSERT_FALSE(boxes.requests.empty());
        EXPECT_EQ(boxes.requests.back().text, c.text);
        EXPECT_EQ(boxes.requests.back().type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(window.opens, 1);
        EXPECT_EQ(window.closes, 1);
        ASSERT_FALSE(window.updates.empty());
        EXPECT_EQ(window.updates.back().first, c.cancelAfter);
        EXPECT_EQ(window.updates.back().second.rfind(dir.path(), 0), 0u) << window.updates.back().second;
    }
}

TEST_F(ProgressTest, AShortRunShowsNothingAndAsksNothingMore)
{
    SteppingClock clock(milliseconds(0));
    const std::vector<std::string> paths = MakeTree({"", "a"}, 50);
    window.cancelAfterFiles = 1;  // would stop the run, were the window ever shown
    folders.folder = dir.path();
    ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
    int choice = 0;
    RunCommand([&] { RunFolderCommand(Date(), Time(), choice, {DefaultFileSystem(), clock}); }, true);
    EXPECT_EQ(Stamped(paths), 100);
    EXPECT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(window.opens, 0);
    EXPECT_EQ(window.closes, 0);
    EXPECT_GT(clock.reads, 100);
}

TEST_F(ProgressTest, AFailureWhileTheWindowIsUpClosesItBeforeTheFileError)
{
    SteppingClock clock(milliseconds(600));
    const std::vector<std::string> paths = MakeTree({""}, 3);
    chmod(paths[1].c_str(), 0444);
    files.paths = paths;
    ScriptedMessageBoxes boxes({IDYES});
    boxes.whileShown = [&](const MessageBoxRequest& request) {
        if ((request.type & MB_ICONMASK) == MB_ICONSTOP) {
            EXPECT_EQ(window.closes, 1);
        }
    };
    RunCommand([&] { RunFilesCommand(Date(), Time(), {DefaultFileSystem(), clock}); }, true);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[1].text, "Zugriff auf eine unbenannte Datei wurde verwehrt.\n" + paths[1]);
    EXPECT_EQ(window.opens, 1);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(Stamped(paths), 1);
}

TEST_F(ProgressTest, TimeSpentOnTheSubfolderQuestionIsNotRunTimeAndOpensNoWindow)
{
    // A tenth of a second per report, and the user ponders the subfolder question for two
    // seconds: the window is due half a second of run time after the answer, not at once.
    SteppingClock clock(milliseconds(100));
    const std::vector<std::string> paths = MakeTree({"sub"}, 8);  // the question comes first
    folders.folder = dir.path();
    ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
    boxes.whileShown = [&](const MessageBoxRequest& request) {
        if (request.text == ResText(IDS_SUBFOLDER_QUESTION)) {
            EXPECT_EQ(window.opens, 0);
            clock.now += milliseconds(2000);
        }
    };
    int choice = 0;
    RunCommand([&] { RunFolderCommand(Date(), Time(), choice, {DefaultFileSystem(), clock}); }, true);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(Stamped(paths), 8);
    EXPECT_EQ(window.opens, 1);
    EXPECT_EQ(window.closes, 1);
    // After the answer (read at t): the subfolder at t + 100 ms, its files at t + 200, 300, 400,
    // 500 ms; the fourth is the first report with half a second of run time behind it.
    ASSERT_FALSE(window.updates.empty());
    EXPECT_EQ(window.updates.front(), std::make_pair(std::uint64_t{4}, dir / "sub"));
}

TEST_F(ProgressTest, AChosenFileThatIsMissingIsPassedOverAndNotCountedAsStamped)
{
    SteppingClock clock(milliseconds(600));
    const std::vector<std::string> paths = MakeTree({""}, 2);
    files.paths = {dir / "missing", paths[0], paths[1]};
    // "Abbrechen" is pressed while the second chosen file, the first one there is, is in hand.
    window.whileShown = [&](std::uint64_t) {
        if (LStat(paths[0]).st_mtim.tv_sec == kJune) {
            window.cancelAfterFiles = 0;
        }
    };
    ScriptedMessageBoxes boxes({IDYES});
    RunCommand([&] { RunFilesCommand(Date(), Time(), {DefaultFileSystem(), clock}); }, true);
    EXPECT_EQ(Stamped(paths), 1);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[1].text, "Abgebrochen: 1 Datei wurde gestempelt, alle übrigen blieben unverändert.");
    ASSERT_FALSE(window.updates.empty());
    EXPECT_EQ(window.updates.back().first, 1u);
    EXPECT_EQ(window.closes, 1);
}

TEST(RunProgressTest, OpensAfterHalfASecondOfRunRedrawsEveryFiftyAndAQuestionRestartsTheWait)
{
    ScriptedProgressWindow window;
    SteppingClock clock(milliseconds(1));  // one millisecond per report
    {
        RunProgress progress(window, clock);  // started at 1 ms: the window is due at 501 ms
        RunTracker run(StampContext{}, progress);
        run.FolderEntered("/x");
        for (int i = 0; i < 497; ++i) {
            run.FileStamped("file");
        }
        EXPECT_EQ(window.opens, 0);
        progress.QuestionAnswered();  // at 500 ms: due at 1000 ms now
        for (int i = 0; i < 499; ++i) {
            run.FileStamped("file");
        }
        EXPECT_EQ(window.opens, 0);
        run.FileStamped("file");
        ASSERT_EQ(window.opens, 1);
        ASSERT_EQ(window.updates.size(), 1u);
        EXPECT_EQ(window.updates[0], std::make_pair(std::uint64_t{997}, std::string("/x")));
        for (int i = 0; i < 49; ++i) {
            run.FileStamped("file");
        }
        EXPECT_EQ(window.updates.size(), 1u);
        run.FileStamped("file");
        EXPECT_EQ(window.updates.size(), 2u);
        progress.QuestionAnswered();  // once shown, the window stays
        EXPECT_EQ(run.Tally().stamped, 1047u);
        EXPECT_EQ(window.closes, 0);
    }
    EXPECT_EQ(window.closes, 1);
}

TEST(RunProgressTest, AQuestionAnsweredWhileTheWindowIsOpenNeitherDelaysItsRedrawNorAbbrechen)
{
    ScriptedProgressWindow window;
    SteppingClock clock(milliseconds(0));  // moved by hand below
    RunProgress progress(window, clock);
    RunTracker run(StampContext{}, progress);
    run.FolderEntered("/x");
    clock.now += milliseconds(600);
    run.FileStamped("file");
    ASSERT_EQ(window.opens, 1);
    ASSERT_EQ(window.updates.size(), 1u);
    clock.now += milliseconds(10);
    progress.QuestionAnswered();
    // The next file comes later than a redraw is due, yet sooner than a window would first open.
    clock.now += RunProgress::kUpdateEvery + milliseconds(50);
    static_assert(RunProgress::kUpdateEvery + milliseconds(50) < RunProgress::kShowAfter);
    window.cancelAfterFiles = 2;  // "Abbrechen" was pressed meanwhile
    try {
        run.FileStamped("file");
        ADD_FAILURE() << "Abbrechen was not honoured at the first file after the question";
    } catch (const RunCancelled&) {
        EXPECT_EQ(run.Tally().stamped, 2u);
    }
    ASSERT_EQ(window.updates.size(), 2u);
    EXPECT_EQ(window.updates[1], std::make_pair(std::uint64_t{2}, std::string("/x")));
    EXPECT_EQ(window.opens, 1);
}

TEST(RunProgressTest, CountsInGermanNumbersAndGrammar)
{
    const std::vector<std::pair<std::uint64_t, std::string>> numbers = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {50000, "50.000"}};
    for (const auto& [number, text] : numbers) {
        EXPECT_EQ(GermanNumber(number), text);
    }
    EXPECT_EQ(StampedSoFarText(1), "Bisher gestempelt: 1 Datei");
    EXPECT_EQ(StampedSoFarText(12345), "Bisher gestempelt: 12.345 Dateien");
    EXPECT_EQ(CancelledRunText(0), "Abgebrochen: Keine Datei wurde gestempelt.");
    EXPECT_EQ(CancelledRunText(1234), "Abgebrochen: 1.234 Dateien wurden gestempelt, alle übrigen blieben unverändert.");

    const struct {
        std::uint64_t stamped;
        UnreachedTally unreached;
        const char* closingBox;
    } runs[] = {
        {0, {1, 0, "/a"}, "Keine Datei wurde gestempelt.\nNicht erreichbar war 1 Verzeichnis:\n/a\n"},
        {1, {0, 1, "/b"}, "1 Datei wurde gestempelt.\nNicht erreichbar war 1 Datei:\n/b\n"},
        {2038, {1, 0, "/c"}, "2.038 Dateien wurden gestempelt.\nNicht erreichbar war 1 Verzeichnis:\n/c\n"},
        {5, {2, 1200, "/d"},
         "5 Dateien wurden gestempelt.\nNicht erreichbar waren 2 Verzeichnisse und 1.200 Dateien, als erstes:\n/d\n"},
        {5, {0, 3, "/e"}, "5 Dateien wurden gestempelt.\nNicht erreichbar waren 3 Dateien, als erstes:\n/e\n"},
    };
    for (const auto& run : runs) {
        EXPECT_EQ(UnreachedRunText(run.stamped, run.unreached),
                  std::string(run.closingBox) + "Sie blieben unverändert (kein Zugriff oder Pfad zu lang).");
    }
    EXPECT_EQ(CancelledRunText(3, {1, 1, "/f"}),
              "Abgebrochen: 3 Dateien wurden gestempelt, alle übrigen blieben unverändert.\n"
              "Nicht erreichbar waren 1 Verzeichnis und 1 Datei, als erstes:\n/f");
}

// What a run could not reach is kept with its first path, told to the window as it happens, and
// travels with "Abbrechen" to the box that ends the run.
TEST(RunProgressTest, KeepsWhatItCouldNotReachAndHandsItOnWhenCancelled)
{
    ScriptedProgressWindow window;
    SteppingClock clock(milliseconds(0));
    RunProgress progress(window, clock);
    RunTracker run(StampContext{}, progress);
    run.FolderEntered("/x");
    run.FolderUnreached("/x/closed");
    run.FileStamped("file");
    run.FileUnreached("/x/long");
    run.FileGone("/x/gone");
    EXPECT_EQ(run.Tally().stamped, 1u);
    EXPECT_EQ(run.Tally().gone, 1u);
    EXPECT_EQ(run.Tally().unreached.folders, 1u);
    EXPECT_EQ(run.Tally().unreached.files, 1u);
    EXPECT_EQ(run.Tally().unreached.first, "/x/closed");
    EXPECT_EQ(window.unreached, (std::vector<std::string>{"/x/closed", "/x/long"}));
    clock.now += milliseconds(600);
    window.cancelAfterFiles = 1;
    try {
        run.FileUnreached("/x/other");
        ADD_FAILURE() << "Abbrechen was not honoured";
    } catch (const RunCancelled&) {
        EXPECT_EQ(run.Tally().stamped, 1u);
        EXPECT_EQ(run.Tally().unreached.files, 2u);
        EXPECT_EQ(run.Tally().unreached.first, "/x/closed");
    }
}

}  // namespace
}  // namespace chronak::test
