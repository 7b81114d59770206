#include "stamp/folder_walk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/win_errors.h"
#include "res/string_table.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/moments.h"

namespace chronak::test {
namespace {

using faults::FsOp;

TEST_F(WalkTest, TableOfTreesAndAnswers)
{
    struct Case {
        const char* name;
        std::vector<std::string> tree;       // a trailing '/' makes a folder
        std::vector<int> answers;
        std::vector<std::string> stamped;    // every other file of the tree keeps its times
        int questions;
        int choice;                          // after the run, which started at 0
    };
    const std::vector<Case> cases = {
        {"only files", {"a", "b", "c"}, {}, {"a", "b", "c"}, 0, 0},
        {"only . and ..", {}, {}, {}, 0, 0},
        {"one file", {"only"}, {}, {"only"}, 0, 0},
        {"answer No",
         {"a", "sub/", "sub/b", "sub/deep/", "sub/deep/c", "z"}, {IDNO}, {"a", "z"}, 1, -1},
        {"any other answer is No", {"a", "sub/", "sub/b"}, {IDCANCEL}, {"a"}, 1, -1},
        {"No is asked once and holds for every subfolder",
         {"a", "one/", "one/b", "two/", "two/c", "three/", "three/d", "z"}, {IDNO}, {"a", "z"}, 1, -1},
        {"answer Yes",
         {"a", "sub/", "sub/b", "sub/deep/", "sub/deep/c", "sub/other/", "sub/other/d", "z"},
         {IDYES}, {"a", "sub/b", "sub/deep/c", "sub/other/d", "z"}, 1, 1},
        {"hidden files and folders",
         {".hidden", ".dir/", ".dir/.inner", ".dir/f"}, {IDYES}, {".hidden", ".dir/.inner", ".dir/f"}, 1, 1},
        {"names that only begin with dots",
         {"...", ".x", "..y", "..../", "..../f"}, {IDYES}, {"...", ".x", "..y", "..../f"}, 1, 1},
        {"empty subfolder", {"empty/"}, {IDYES}, {}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string top = root / "top";
        ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
        std::vector<std::string> files;
        for (const auto& name : c.tree) {
            if (name.back() == '/') {
                ASSERT_EQ(::mkdir((top + "/" + name).c_str(), 0755), 0);
            } else {
                test::MakeFile(top + "/" + name);
                files.push_back(name);
            }
        }
        log.clear();
        ScriptedMessageBoxes answers(c.answers, true);
        int choice = 0;
        Walk(top, answers, choice);
        EXPECT_EQ(static_cast<int>(answers.requests.size()), c.questions);
        EXPECT_EQ(choice, c.choice);
        for (const auto& file : files) {
            const bool wanted = std::find(c.stamped.begin(), c.stamped.end(), file) != c.stamped.end();
            EXPECT_EQ(IsStamped(top + "/" + file), wanted) << file;
            EXPECT_EQ(Count("stamp " + top + "/" + file), wanted ? 1u : 0u) << file;
        }
        EXPECT_EQ(log.size(), c.stamped.size() + static_cast<std::size_t>(c.questions));
    }
}

// The listing order is up to the file system, so the test searches for a folder name that lands in
// a useful place instead of assuming one.
TEST_F(WalkTest, FilesBeforeTheFirstSubfolderComeFirstThenItsWholeTreeThenTheRest)
{
    // Try folder names until the listing puts at least three files before the first one.
    MakeTree({"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"});
    std::string sub;
    for (int attempt = 0; attempt < 200 && sub.empty(); ++attempt) {
        const std::string name = "sub" + std::to_string(attempt);
        ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0);
        const auto order = ListingOrder(dir.path());
        const auto at = std::find(order.begin(), order.end(), name) - order.begin();
        // The second bound leaves at least one entry after the folder. With eight files and one
        // folder, positions 3 to 7 qualify.
        if (at >= 3 && at < static_cast<long>(order.size()) - 1) {
            sub = name;
        } else {
            // A rejected folder is removed, so only one subfolder is present when the next
            // position is measured and when the walk runs.
            ASSERT_EQ(::rmdir((dir / name).c_str()), 0);
        }
    }
    ASSERT_FALSE(sub.empty()) << "no folder name was listed after three files";
    MakeTree({sub + "/a", sub + "/inner/", sub + "/inner/b", sub + "/inner/deeper/",
              sub + "/inner/deeper/c", sub + "/z"});

    // What the walk must do, read from the listing itself: depth-first, the question once.
    std::vector<std::string> expected;
    // Shared by all levels of the recursion below, which is why "ask" is expected once, before the
    // first folder met, however deep the tree goes.
    bool asked = false;
    // A lambda cannot name itself, so it receives itself as its first argument in order to
    // recurse.
    auto walk = [&](auto& self, const std::string& folder) -> void {
        for (const auto& name : ListingOrder(folder)) {
            const std::string path = folder + "/" + name;
            if (IsFolder(path)) {
                if (!asked) {
                    expected.push_back("ask");
                    asked = true;
                }
                self(self, path);
            } else {
                expected.push_back("stamp " + path);
            }
        }
    };
    walk(walk, dir.path());

    ScriptedMessageBoxes answers({IDYES}, true);
    int choice = 0;
    Walk(dir.path(), answers, choice);
    EXPECT_EQ(log, expected);
    const auto ask = std::find(log.begin(), log.end(), "ask") - log.begin();
    // Guards the setup: without three stamps ahead of the question, the comparison above would say
    // little about files that precede a folder.
    EXPECT_GE(ask, 3);
    EXPECT_EQ(choice, 1);
}

TEST_F(WalkTest, EntriesAreHandledWhileTheListingIsRead)
{
    for (int i = 0; i < 40; ++i) {
        MakeTree({"file" + std::to_string(i)});
    }
    unsigned stamps = 0;
    fs.beforeCall = [&](FsOp op, const std::string&) {
        if (op == FsOp::FindEntry) {
            // If the walk collected the names first, the first stamp would already see 42 calls
            // where at most 3 are allowed.
            ++stamps;
            // Two dots and the one entry read ahead at most: no list is built first.
            EXPECT_LE(fs.Calls(FsOp::FindNext), stamps + 2);
        }
    };
    ScriptedMessageBoxes answers({}, true);
    int choice = 0;
    Walk(dir.path(), answers, choice);
    EXPECT_EQ(stamps, 40u);
    // The listing has 42 entries, 40 files and two dots. FindFirst delivers one, 41 calls fetch
    // the others, and the last call finds the end.
    EXPECT_EQ(fs.Calls(FsOp::FindNext), 42u);
}

TEST_F(WalkTest, AFolderGivenWithATrailingSeparatorGivesPathsWithOneSeparator)
{
    MakeTree({"a", "sub/", "sub/b"});
    for (const char* suffix : {"/", "//"}) {
        SCOPED_TRACE(suffix);
        log.clear();
        ScriptedMessageBoxes answers({IDYES}, true);
        int choice = 0;
        Walk(dir.path() + suffix, answers, choice);
        std::vector<std::string> stamped(log.begin(), log.end());
        // Only the spelling of the paths matters here, so the question is dropped and the rest
        // sorted to be independent of the listing order.
        std::erase(stamped, "ask");
        std::sort(stamped.begin(), stamped.end());
        EXPECT_EQ(stamped, (std::vector<std::string>{"stamp " + dir / "a", "stamp " + dir / "sub/b"}));
    }
}

TEST_F(WalkTest, TheCommandEndsWithoutAFolderOrWithoutConsentAndElseStartsANewRun)
{
    MakeTree({"a", "sub/", "sub/b"});
    struct Case {
        const char* name;
        std::optional<std::string> browsed;
        std::vector<int> answers;
        int choiceAfter;       // the run starts with the choice a previous run left: 1
        bool stampsA;
    };
    const std::vector<Case> cases = {
        {"browser cancelled", std::nullopt, {}, 1, false},
        {"item without a path", std::string(), {}, 1, false},
        {"path too long for the buffer", dir.path() + "/" + std::string(PathLimit(), 'x'), {}, 1, false},
        {"confirmation answered No", dir.path(), {IDNO}, 1, false},
        {"Yes, then No at the subfolder", dir.path(), {IDYES, IDNO}, -1, true},
        {"Yes, then Yes at the subfolder", dir.path(), {IDYES, IDYES}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimes(dir / "a", kOld, 0, kOld, 0);
        ScriptedMessageBoxes answers(c.answers, true);
        ScriptedFolderBrowser browser;
        browser.folder = c.browsed;
        int choice = 1;
        RunFolderCommand(CTimeValue(kJune), CTimeValue(kJune), choice, Context());
        EXPECT_EQ(browser.calls, 1);
        EXPECT_EQ(browser.title, ResText(IDS_FOLDER_BROWSER_TITLE));
        EXPECT_EQ(choice, c.choiceAfter);
        EXPECT_EQ(IsStamped(dir / "a"), c.stampsA);
        EXPECT_EQ(answers.requests.size(), c.answers.size());
        if (!answers.requests.empty()) {
            EXPECT_EQ(answers.requests[0].text,
                      "Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen ?\n" + *c.browsed);
            EXPECT_EQ(answers.requests[0].type, kQuestionBox);
        }
        if (answers.requests.size() > 1) {
            EXPECT_EQ(answers.requests[1].text,
                      "In dem Verzeichnis gibt es Unterverzeichnisse !\n"
                      "Sollen die Unterverzeichnisse mit einbezogen werdden ?");
            EXPECT_EQ(answers.requests[1].type, kQuestionBox);
        }
    }
}

TEST_F(WalkTest, ASecondCommandAfterNoAsksAgain)
{
    MakeTree({"a", "sub/", "sub/b"});
    ScriptedMessageBoxes answers({IDYES, IDNO, IDYES, IDYES}, true);
    ScriptedFolderBrowser browser;
    browser.folder = dir.path();
    int choice = 0;
    RunFolderCommand(CTimeValue(kJune), CTimeValue(kJune), choice, Context());
    EXPECT_EQ(choice, -1);
    EXPECT_TRUE(IsUntouched(dir / "sub/b"));
    RunFolderCommand(CTimeValue(kJune), CTimeValue(kJune), choice, Context());
    EXPECT_EQ(answers.requests.size(), 4u);
    EXPECT_EQ(choice, 1);
    EXPECT_TRUE(IsStamped(dir / "sub/b"));
}

TEST_F(WalkTest, AFileThatVanishesBeforeItIsStampedIsPassedOverAndNotCounted)
{
    MakeTree({"a", "b", "c"});
    // Another program deletes b after the walk listed it, just before its status is read.
    fs.beforeCall = [&](FsOp op, const std::string& path) {
        if (op == FsOp::FindEntry && path == dir / "b") {
            ::unlink(path.c_str());
        }
    };
    ScriptedProgressWindow window;
    SteppingClock clock(std::chrono::milliseconds(600));  // every report redraws the window
    ScriptedMessageBoxes answers({}, true);
    int choice = 0;
    {
        RunProgress progress(window, clock);
        EXPECT_EQ(WalkFolder(dir.path(), choice, fs, progress).stamped, 2u);
    }
    EXPECT_TRUE(IsStamped(dir / "a"));
    EXPECT_TRUE(IsStamped(dir / "c"));
    EXPECT_NE(::access((dir / "b").c_str(), F_OK), 0);
    ASSERT_FALSE(window.updates.empty());
    EXPECT_EQ(window.updates.back().first, 2u);
}

TEST(FolderCommandTexts, StandAsTheUserSeesThem)
{
    // The umlaut is written as its two UTF-8 bytes, which keeps the check independent of the
    // source file's encoding. A hex escape runs on through any following hex digit; here the h
    // ends it.
    EXPECT_EQ(ResText(IDS_FOLDER_BROWSER_TITLE), "Bitte w\xC3\xA4hlen Sie das Verzeichnis ...");
    EXPECT_EQ(ResText(IDS_SUBFOLDER_QUESTION),
              "In dem Verzeichnis gibt es Unterverzeichnisse !\x0A"
              "Sollen die Unterverzeichnisse mit einbezogen werdden ?");
}

}  // namespace
}  // namespace chronak::test
