// The stamp and the two commands through the Win32 back-end, on real files: scripted dialogs
// and answers, the real Windows calls underneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/string_table.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/win32/wide_text.h"

#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run_journal.h"
#include "stamp/target_rule.h"
#include "stamp/undo.h"
#include "tests/support/moments.h"
#include "tests/support/runs.h"
#include "tests/support/scripted_ui.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {
namespace {

constexpr char kSharingViolation[] =
    "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten.";
constexpr char kAccessDenied[] = "Zugriff auf eine unbenannte Datei wurde verwehrt.";

class Win32StampTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedOpenFileDialog files;
    ScriptedFolderBrowser folders;
    int dialogWindow = 0;
    ScopedOwnerWindow owner{reinterpret_cast<OwnerWindow>(&dialogWindow)};

    std::string MakeFile(const std::string& name) { return test::MakeFile(dir / name, "content of " + name); }

    // The pickers' values of the moment kJune, whatever the zone: the moment itself in both.
    static CTimeValue Moment() { return CTimeValue(kJune); }

    static void ExpectStamped(const std::string& path)
    {
        const FileTimes times = ReadFileTimes(path);
        EXPECT_EQ(times.lastWrite, kJune) << path;
        EXPECT_EQ(times.lastAccess, kJune) << path;
    }
    static void ExpectUntouched(const std::string& path)
    {
        const FileTimes times = ReadFileTimes(path);
        EXPECT_EQ(times.lastWrite, kOld) << path;
        EXPECT_EQ(times.lastAccess, kOld) << path;
    }

    // The file command on three files of which the second cannot be stamped: one box with the
    // text, the first stamped, the other two as they were.
    void ExpectTheSecondOfThreeEndsTheRun(const std::string& a, const std::string& refused,
                                          const std::string& c, const std::string& text)
    {
        files.paths = {a, refused, c};
        ScriptedMessageBoxes boxes({IDYES});
        RunCommand([&] { RunFilesCommand(Moment(), Moment()); }, true);
        ASSERT_EQ(boxes.requests.size(), 2u);
        // Below the text, the refused file as Windows writes its path.
        EXPECT_EQ(boxes.requests[1].text, text + "\n" + ShownPath(refused));
        EXPECT_EQ(boxes.requests[1].text.find('/'), std::string::npos);
        ExpectStamped(a);
        ExpectUntouched(refused);
        ExpectUntouched(c);
    }
};

TEST_F(Win32StampTest, StampFileSetsTheMoment)
{
    const std::string path = MakeFile("photo.jpg");
    StampFile({}, path, Moment());
    ExpectStamped(path);
}

TEST_F(Win32StampTest, StampFilePassesOverAMissingFileAndRefusesAFolder)
{
    EXPECT_EQ(StampFile({}, dir / "missing", Moment()), StampOutcome::Gone);
    EXPECT_EQ(StampFile({}, dir / "no-folder/missing", Moment()), StampOutcome::Gone);
    MakeFolder(dir / "folder");
    try {
        StampFile({}, dir / "folder", Moment());
        ADD_FAILURE() << "a folder was stamped";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
        std::string message;
        EXPECT_TRUE(e.GetErrorMessage(message));
        EXPECT_EQ(message, kAccessDenied);
    }
}

// Not gone but out of reach: the run names it at its end.
TEST_F(Win32StampTest, APathBeyondMaxPathIsPassedOverAsUnreached)
{
    EXPECT_EQ(StampFile({}, dir / std::string(MAX_PATH, 'x'), Moment()), StampOutcome::Unreached);
}

TEST_F(Win32StampTest, FilesCommandStampsEveryChosenFile)
{
    const std::string a = MakeFile("a.jpg"), b = MakeFile("b.jpg"), other = MakeFile("other");
    files.paths = {a, dir / "missing", b};
    ScriptedMessageBoxes boxes({IDYES}, true);
    RunFilesCommand(Moment(), Moment());
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n3 Dateien ausgewählt");
    ExpectStamped(a);
    ExpectStamped(b);
    ExpectUntouched(other);
}

TEST_F(Win32StampTest, AFileHeldForWritingEndsTheRunWithTheSharingViolationText)
{
    const std::string a = MakeFile("a"), busy = MakeFile("b"), c = MakeFile("c");
    HeldFile writer(busy, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.IsOpen()) << ::GetLastError();
    ExpectTheSecondOfThreeEndsTheRun(a, busy, c, kSharingViolation);
}

TEST_F(Win32StampTest, AFileAnotherProcessWritesEndsTheRunWithTheSharingViolationText)
{
    const std::string a = MakeFile("a"), busy = MakeFile("b"), c = MakeFile("c");
    FileHolderProcess writer(busy);
    ASSERT_TRUE(writer.Holds());
    ExpectTheSecondOfThreeEndsTheRun(a, busy, c, kSharingViolation);
}

TEST_F(Win32StampTest, AReadOnlyFileEndsTheRunWithTheAccessDeniedText)
{
    const std::string why = WhyReadOnlyIsNotRefused();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string a = MakeFile("a"), locked = MakeFile("b"), c = MakeFile("c");
    ASSERT_TRUE(SetFileAttributesW(Wide(locked).c_str(), FILE_ATTRIBUTE_READONLY)) << ::GetLastError();
    ExpectTheSecondOfThreeEndsTheRun(a, locked, c, kAccessDenied);
}

TEST_F(Win32StampTest, FolderCommandStampsTheTreeWhenSubfoldersAreIncluded)
{
    const std::string top = MakeFile("top");
    MakeFolder(dir / "sub");
    const std::string inner = MakeFile("sub/inner");
    folders.folder = dir.path();
    int subfolderChoice = 0;
    ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
    RunFolderCommand(Moment(), Moment(), subfolderChoice);
    ASSERT_EQ(boxes.requests.size(), 2u);
    // The chosen folder on a line of its own, as Windows writes its path.
    EXPECT_EQ(boxes.requests[0].text, ResText(IDS_FOLDER_QUESTION) + "\n" + ShownPath(dir.path()));
    EXPECT_EQ(boxes.requests[0].text.find('/'), std::string::npos);
    EXPECT_NE(boxes.requests[0].text.find('\\'), std::string::npos);
    EXPECT_EQ(boxes.requests[1].text, ResText(IDS_SUBFOLDER_QUESTION));
    ExpectStamped(top);
    ExpectStamped(inner);
}

TEST_F(Win32StampTest, FolderWalkLeavesSubfoldersOutWhenAnsweredNo)
{
    const std::string top = MakeFile("top");
    MakeFolder(dir / "sub");
    const std::string inner = MakeFile("sub/inner");
    int subfolderChoice = 0;
    ScriptedMessageBoxes boxes({IDNO}, true);
    WalkFolder(dir.path(), subfolderChoice);
    EXPECT_EQ(subfolderChoice, -1);
    ExpectStamped(top);
    ExpectUntouched(inner);
}

// A step through the Windows listing: natural name order, each folder's files before its
// subfolders, each subfolder walked whole before the next, however deep.
TEST_F(Win32StampTest, AStepGivesEachFileTheNextMomentInNaturalOrderFolderByFolder)
{
    for (const char* folder : {"top", "top/b10", "top/b2", "top/b2/deep"}) {
        MakeFolder(dir / folder);
    }
    const char* const inOrder[] = {"top/IMG_2",    "top/img_3",       "top/IMG_10",   "top/b2/IMG_1",
                                   "top/b2/IMG_01a", "top/b2/deep/x", "top/b10/z"};
    for (const char* name : inOrder) {
        MakeFile(name);
    }
    // Each folder is listed while the listings of the folders above it are still open: how many
    // listings are open at each one's start.
    faults::FaultyFileSystem observed;
    std::vector<std::pair<std::string, int>> openAtStart;
    int open = 0;
    observed.beforeCall = [&](faults::FsOp op, const std::string& path) {
        if (op == faults::FsOp::FindFirst) {
            openAtStart.emplace_back(path.substr(dir.path().size() + 1), open++);
        } else if (op == faults::FsOp::FindClose) {
            --open;
        }
    };
    const StepRule rule{Moment(), 60};
    StampPlan plan(rule, TimeChoice{});
    {
        RunTracker run(StampContext{observed}, NoRunObserver());
        SubfolderDecision subfolders = SubfolderDecision::Given(true);
        StampFolder(run, dir / "top", plan, subfolders);
    }
    const std::vector<std::pair<std::string, int>> expectedListings = {
        {"top/*.*", 0}, {"top/b2/*.*", 1}, {"top/b2/deep/*.*", 2}, {"top/b10/*.*", 1}};
    EXPECT_EQ(openAtStart, expectedListings);
    EXPECT_EQ(open, 0);
    std::int64_t expected = kJune;
    for (const char* name : inOrder) {
        const FileTimes times = ReadFileTimes(dir / name);
        EXPECT_EQ(times.lastWrite, expected) << name;
        EXPECT_EQ(times.lastAccess, expected) << name;
        expected += 60;
    }
}

// A link to a folder out of the chosen one, made on the Linux side (the test's fixture), which
// the Windows listing gives as a folder that is a reparse point: the walk does not follow it.
TEST(LinuxSideLink, AWalkDoesNotFollowALinkToAFolderOutOfTheChosenOne)
{
    wchar_t given[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"CHRONAK_TREE_WITH_LINK", given, MAX_PATH) == 0) {
        GTEST_SKIP() << "no tree with a link from the Linux side: run as the test win32_walk_leaves_links";
    }
    std::string tree;
    ASSERT_TRUE(win32::CorePath(given, tree));
    const DWORD link = GetFileAttributesW(Wide(tree + "/chosen/link").c_str());
    ASSERT_NE(link, INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(link & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        << "the link is not listed as a link to a folder";
    ScriptedMessageBoxes boxes({IDYES}, true);
    int subfolderChoice = 0;
    WalkFolder(tree + "/chosen", subfolderChoice);
    EXPECT_EQ(ReadFileTimes(tree + "/chosen/inside").lastWrite, kJune);
    EXPECT_EQ(ReadFileTimes(tree + "/chosen/sub/deeper").lastWrite, kJune);
    EXPECT_EQ(ReadFileTimes(tree + "/outside/x").lastWrite, kOld) << "the walk followed the link";
}

// What another program meets when it opens the file for writing at a step of the stamp: 0 when
// it could, else the error.
DWORD WriteOpenError(const std::string& path)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::GetLastError();
    }
    CloseHandle(file);
    return 0;
}

// A journaled file is opened once, as the stamp opens it, before its line is written: what the
// line says is what that handle then changes, and no other program writes the file in between.
// Where the stamp's open fails after the line, the handle is not left open.
TEST_F(Win32StampTest, AJournaledFileIsOpenedOnceFromItsSavedTimesToItsStamp)
{
    struct Case {
        const char* name;
        bool openFails;
    };
    for (const Case& row : {Case{"stamped", false}, Case{"open refused", true}}) {
        SCOPED_TRACE(row.name);
        const std::string file = MakeFile(std::string("held-") + (row.openFails ? "refused" : "stamped"));
        TempDir journals;
        faults::FaultyFileSystem observed;
        RunJournal journal(observed, journals.path(), Moment());
        const StampContext stamping{observed, journal};
        std::vector<DWORD> beforeTheStampsOpen;
        observed.beforeCall = [&](faults::FsOp op, const std::string& path) {
            if (op == faults::FsOp::GetAttributes || op == faults::FsOp::OpenForTimes) {
                beforeTheStampsOpen.push_back(WriteOpenError(path));
            }
        };
        if (row.openFails) {
            observed.FailAt(faults::FsOp::OpenForTimes, 1, ERROR_ACCESS_DENIED);
            EXPECT_THROW(StampFile(stamping, file, Moment()), CFileException);
            ExpectUntouched(file);
        } else {
            EXPECT_EQ(StampFile(stamping, file, Moment()), StampOutcome::Stamped);
            ExpectStamped(file);
        }
        EXPECT_EQ(journal.Entries(), 1u);
        EXPECT_EQ(beforeTheStampsOpen, (std::vector<DWORD>{ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION}));
        observed.beforeCall = nullptr;
        EXPECT_EQ(WriteOpenError(file), 0u) << "the file is still held after the stamp";
        journal.Finish();
    }
}

// The core keeps '/' inside; what a box names is written as Windows writes it.
TEST(ShownPathOnWindows, BoxesNameAPathWithBackslashesOnly)
{
    const std::string path = "Z:/daten/fotos/ordner_001/bild.jpg";
    EXPECT_EQ(ShownPath(path), "Z:\\daten\\fotos\\ordner_001\\bild.jpg");
    const std::string texts[] = {
        [&] {
            std::string message;
            EXPECT_TRUE(CFileException(CFileException::accessDenied, 5, path).GetErrorMessage(message));
            return message;
        }(),
        UnreadableJournalText(path),
    };
    for (const std::string& text : texts) {
        EXPECT_NE(text.find(ShownPath(path)), std::string::npos) << text;
        EXPECT_EQ(text.find('/'), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace chronak::test
