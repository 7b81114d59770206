// The main dialog without widgets: pickers that answer as told, scripted dialogs and answers,
// real files.
#include "dialog_model/stamp_dialog_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/undo_command.h"
#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/moment_text.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/system_time.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {


class StampDialogModelTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedTimeZone tz{"CET-1CEST,M3.5.0,M10.5.0/3"};
    ScriptedOpenFileDialog files;
    ScriptedFolderBrowser folders;
    ScriptedPicker datePicker;
    ScriptedPicker timePicker;
    CStampDialogModel model;
    // The dialog's stand-in owns the boxes: the model never looks at it, only hands it on.
    int dialogWindow = 0;
    ScopedOwnerWindow owner{reinterpret_cast<OwnerWindow>(&dialogWindow)};

    void SetUp() override
    {
        model.AttachPickers(datePicker, timePicker);
        // The day of one picker and the time of day of the other make the June moment.
        datePicker.fields = SystemTimeAt(2003, 6, 16, 9, 9, 9);
        timePicker.fields = SystemTimeAt(1999, 12, 24, 14, 30, 15);
    }

    std::string MakeFile(const std::string& name) { return test::MakeFile(dir / name, "content of " + name); }
    static std::int64_t WriteTime(const std::string& path) { return LStat(path).st_mtim.tv_sec; }
};

TEST_F(StampDialogModelTest, BothPickersStartAtThePresentMoment)
{
    const std::time_t before = std::time(nullptr);
    model.ShowStartValues();
    ASSERT_EQ(datePicker.shownFlag, DWORD{GDT_VALID});
    ASSERT_EQ(timePicker.shownFlag, DWORD{GDT_VALID});
    EXPECT_EQ(std::memcmp(&datePicker.shown, &timePicker.shown, sizeof(SYSTEMTIME)), 0);
    const std::int32_t shown = MakeStampMoment(datePicker.shown, timePicker.shown).GetTime();
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, std::time(nullptr));
    ASSERT_TRUE(model.m_date && model.m_time);
    EXPECT_EQ(std::memcmp(&*model.m_date, &datePicker.shown, sizeof(SYSTEMTIME)), 0);
}

// Each command reads the pickers when it starts and uses what they held then, whatever they show
// while its chooser is open; a picker that names no day refuses the moment before any chooser,
// and one that holds no value leaves the fields read before.
TEST_F(StampDialogModelTest, EachCommandTakesThePickersAsTheyAreAtItsStart)
{
    struct Case {
        const char* name;
        void (CStampDialogModel::*command)();
        DWORD dateAnswer;
        std::int64_t stamped;  // 0: refused with the range box
    };
    const Case cases[] = {
        {"files", &CStampDialogModel::SelectFiles, GDT_VALID, kJune},
        {"folder", &CStampDialogModel::SelectFolder, GDT_VALID, kJune},
        {"files, no day", &CStampDialogModel::SelectFiles, GDT_ERROR, 0},
        {"folder, no day", &CStampDialogModel::SelectFolder, GDT_ERROR, 0},
        {"files, no value", &CStampDialogModel::SelectFiles, GDT_NONE, kJune},
        {"folder, no value", &CStampDialogModel::SelectFolder, GDT_NONE, kJune},
    };
    const std::string file = MakeFile("photo.jpg");
    files.paths = {file};
    folders.folder = dir.path();
    const auto changePickers = [this] {
        datePicker.fields = SystemTimeAt(2010, 1, 1, 1, 1, 1);
        timePicker.fields = SystemTimeAt(2010, 1, 1, 2, 2, 2);
    };
    files.whileOpen = changePickers;
    folders.whileOpen = changePickers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimes(file, kOld, 0, kOld, 0);
        model.m_date = SystemTimeAt(2003, 6, 16, 9, 9, 9);  // read before
        model.m_time.reset();
        datePicker.answer = c.dateAnswer;
        datePicker.fields = SystemTimeAt(2003, 6, 16, 23, 0, 0);
        timePicker.fields = SystemTimeAt(1999, 12, 24, 14, 30, 15);
        const int fileCalls = files.calls, folderCalls = folders.calls;
        ScriptedMessageBoxes boxes({IDYES});
        (model.*c.command)();
        if (c.stamped == 0) {
            EXPECT_FALSE(model.m_date);
            ASSERT_EQ(boxes.requests.size(), 1u);
            EXPECT_EQ(boxes.requests[0].text, MomentRangeText());
            EXPECT_EQ(files.calls + folders.calls, fileCalls + folderCalls);
            EXPECT_EQ(WriteTime(file), kOld);
            continue;
        }
        EXPECT_EQ(WriteTime(file), c.stamped);
        ASSERT_TRUE(model.m_date && model.m_time);
        EXPECT_EQ(model.m_date->wYear, 2003);
        EXPECT_EQ(model.m_time->wYear, 1999);  // the time picker keeps its own date
    }
}

// The dialog keeps the answer of the last folder run, and each run asks anew.
TEST_F(StampDialogModelTest, EveryFolderRunAsksTheSubfolderQuestionAgainAndTheDialogKeepsTheAnswer)
{
    MakeFile("top");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    const std::string below = MakeFile("sub/below");
    folders.folder = dir.path();
    {
        ScriptedMessageBoxes boxes({IDYES, IDNO}, true);
        model.OnFolderButton();
        EXPECT_EQ(boxes.requests.size(), 2u);
        EXPECT_EQ(model.m_nSubfolderChoice, -1);
        EXPECT_EQ(WriteTime(below), kOld);
    }
    ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
    model.OnFolderButton();
    EXPECT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(model.m_nSubfolderChoice, 1);
    EXPECT_EQ(WriteTime(below), kJune);
}

// Paths from the command line or a drop: each existing one once, absolute, counted as files and
// folders for the line under the pickers; names of nothing are left out.
TEST_F(StampDialogModelTest, GivenPathsAreCountedOnceAndWhatNamesNothingIsLeftOut)
{
    const std::string a = MakeFile("a.jpg");
    const std::string b = MakeFile("b.jpg");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "other").c_str(), 0755), 0);
    const std::string missing = dir / "missing.jpg";
    struct Case {
        std::vector<std::string> paths;
        const char* line;  // nullptr: nothing usable was given
    };
    const Case cases[] = {
        {{a, b, dir / "folder"}, "2 Dateien und 1 Verzeichnis übergeben"},
        {{dir / "folder", dir / "other"}, "2 Verzeichnisse übergeben"},
        {{a, a, missing}, "1 Datei übergeben"},
        {{dir / "folder", b, b, dir / "folder"}, "1 Datei und 1 Verzeichnis übergeben"},
        {{missing, ""}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        CStampDialogModel fresh;
        EXPECT_EQ(fresh.GivePaths(c.paths), c.line != nullptr);
        EXPECT_EQ(fresh.HasGivenPaths(), c.line != nullptr);
        if (c.line != nullptr) {
            EXPECT_EQ(fresh.GivenPathsLine(), c.line);
        }
    }
    // A drop of nothing usable keeps what was given before; a later start adds its paths.
    ASSERT_TRUE(model.GivePaths({a}));
    EXPECT_FALSE(model.GivePaths({missing}));
    EXPECT_EQ(model.GivenPathsLine(), "1 Datei übergeben");
    EXPECT_TRUE(model.GivePaths({b, a, dir / "folder"}, CStampDialogModel::GivenHow::Adding));
    EXPECT_EQ(model.GivenPathsLine(), "2 Dateien und 1 Verzeichnis übergeben");
    EXPECT_TRUE(model.GivePaths({b}));
    EXPECT_EQ(model.GivenPathsLine(), "1 Datei übergeben");
    // A relative path is taken from the folder the program started in.
    const GivenPaths relative = SortGivenPaths({"."});
    ASSERT_EQ(relative.paths.size(), 1u);
    EXPECT_EQ(relative.paths[0].path.front(), '/');
    EXPECT_TRUE(relative.paths[0].folder);
}

// A given path means what the system makes of it, as it does for chronak-stamp and every other
// program: after a link, ".." is the folder above the link's target, not the one the link lies in.
TEST_F(StampDialogModelTest, AGivenPathMeansWhatTheSystemMakesOfIt)
{
    for (const char* folder : {"dd", "dd/real", "dd/real/sub"}) {
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    }
    ASSERT_EQ(::symlink("real/sub", (dir / "dd/link").c_str()), 0);
    const std::string meant = MakeFile("dd/real/t.jpg");
    const std::string beside = MakeFile("dd/t.jpg");
    const ScopedWorkingFolder here(dir.path());
    ASSERT_TRUE(model.GivePaths({"dd/link/../t.jpg"}));
    ScriptedMessageBoxes boxes({IDYES}, true);
    model.OnGivenPathsButton();
    EXPECT_EQ(WriteTime(meant), kJune);
    EXPECT_EQ(WriteTime(beside), kOld);
}

// The one button stamps files and folders in one run after one question (the folder command's
// when only folders were given) and the subfolder question; the undo takes the whole run back.
TEST_F(StampDialogModelTest, GivenPathsAreStampedInOneRunThatOneUndoTakesBack)
{
    const ScopedStateHome state(dir / "state");
    const std::string a = MakeFile("a.jpg");
    const std::string b = MakeFile("b.jpg");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "folder/sub").c_str(), 0755), 0);
    const std::string inner = MakeFile("folder/inner.jpg");
    const std::string deep = MakeFile("folder/sub/deep.jpg");
    const std::string untouched = MakeFile("c.jpg");

    ASSERT_TRUE(model.GivePaths({dir / "folder"}));
    {
        ScriptedMessageBoxes boxes({IDNO}, true);
        model.OnGivenPathsButton();
        ASSERT_EQ(boxes.requests.size(), 1u);
        EXPECT_EQ(boxes.requests[0].text, ResText(IDS_FOLDER_QUESTION));
        EXPECT_EQ(WriteTime(inner), kOld);
    }
    ASSERT_TRUE(model.GivePaths({a, dir / "folder", b}));
    {
        ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
        model.OnGivenPathsButton();
        ASSERT_EQ(boxes.requests.size(), 2u);
        EXPECT_EQ(boxes.requests[0].text, ResText(IDS_FILES_QUESTION));
        EXPECT_EQ(boxes.requests[1].text, ResText(IDS_SUBFOLDER_QUESTION));
    }
    for (const std::string& path : {a, b, inner, deep}) {
        EXPECT_EQ(WriteTime(path), kJune) << path;
    }
    EXPECT_EQ(WriteTime(untouched), kOld);

    ScriptedMessageBoxes report({IDOK}, true);
    EXPECT_EQ(UndoLastRun(UndoConfirmation::Given), UndoResult::TakenBack);
    for (const std::string& path : {a, b, inner, deep}) {
        EXPECT_EQ(WriteTime(path), kOld) << path;
    }
    ASSERT_EQ(report.requests.size(), 1u);
    EXPECT_NE(report.requests[0].text.find("4 Dateien haben ihre früheren Zeiten zurückerhalten"), std::string::npos)
        << report.requests[0].text;
}

// Paths handed over while a run asks or goes belong to the next run, never to the one going.
TEST_F(StampDialogModelTest, PathsGivenWhileARunGoesAreLeftForTheNextRun)
{
    const std::string first = MakeFile("first.jpg");
    const std::string later = MakeFile("later.jpg");
    ASSERT_TRUE(model.GivePaths({first}));
    ScriptedMessageBoxes boxes({IDYES}, true);
    boxes.whileShown = [&](const MessageBoxRequest&) { model.GivePaths({later}); };
    model.OnGivenPathsButton();
    EXPECT_EQ(WriteTime(first), kJune);
    EXPECT_EQ(WriteTime(later), kOld);
    EXPECT_EQ(model.GivenPathsLine(), "1 Datei übergeben");
}

TEST_F(StampDialogModelTest, HelpAsksForTheDialogsContextAndSaysWhenNoViewerCanShowIt)
{
    AfxGetApp().SetModulePath("/opt/chronak/bin/Chronak");
    ScriptedHelpViewer viewer;
    ScriptedMessageBoxes boxes;
    model.OnHelpKey();
    ASSERT_EQ(viewer.calls.size(), 1u);
    EXPECT_EQ(viewer.calls[0].first, "/opt/chronak/bin/Chronak.HLP");
    EXPECT_EQ(viewer.calls[0].second, DWORD{0x20066});
    EXPECT_TRUE(boxes.requests.empty());

    viewer.answer = false;
    model.OnHelpKey();
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Die Hilfe konnte nicht aufgerufen werden.");
    EXPECT_EQ(boxes.requests[0].type, MB_OK | MB_ICONEXCLAMATION);

    // A viewer that tells why: the reason, and the page on a line of its own as the system writes
    // its path.
    viewer.failure = {IDS_HELP_NO_PAGE_PROGRAM, "/opt/chronak/bin/Chronak.html"};
    model.OnHelpKey();
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[1].text, "Die Hilfe konnte nicht aufgerufen werden.\n" + ResText(IDS_HELP_NO_PAGE_PROGRAM) +
                                          "\n" + ShownPath("/opt/chronak/bin/Chronak.html"));
    EXPECT_EQ(boxes.requests[1].type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(StampDialogModelTest, TheContextMenuOffersTheUndo)
{
    EXPECT_EQ(CStampDialogModel::UndoEntryText(), "Letzten Lauf rückgängig machen ...\tStrg+Z");
}

// A failure that escapes a command ends in one box, never beyond the dialog: one from a button or
// the menu entry counts as from a control, one from a key as a failed command.
TEST_F(StampDialogModelTest, AFailureThatEscapesACommandIsReportedAsFromTheControlOrKeyThatStartedIt)
{
    struct Case {
        const char* name;
        void (CStampDialogModel::*start)();
        const char* report;
    };
    const Case cases[] = {
        {"files button", &CStampDialogModel::OnFilesButton, "Interner Anwendungsfehler."},
        {"folder button", &CStampDialogModel::OnFolderButton, "Interner Anwendungsfehler."},
        {"undo entry", &CStampDialogModel::OnUndoEntry, "Interner Anwendungsfehler."},
        {"Ctrl+Z", &CStampDialogModel::OnUndoKey, "Befehl fehlgeschlagen."},
        {"F1", &CStampDialogModel::OnHelpKey, "Befehl fehlgeschlagen."},
    };
    files.paths = {MakeFile("photo.jpg")};
    folders.folder = dir.path();
    ScriptedHelpViewer viewer;
    viewer.answer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command's first box (its question, or what it has to say) fails.
        ScriptedMessageBoxes boxes;
        boxes.whileShown = [&boxes](const MessageBoxRequest&) {
            if (boxes.requests.size() == 1) {
                throw std::runtime_error("the box failed");
            }
        };
        EXPECT_NO_THROW((model.*c.start)());
        ASSERT_EQ(boxes.requests.size(), 2u);
        EXPECT_EQ(boxes.requests[1].text, c.report);
        EXPECT_EQ(boxes.requests[1].type, MB_OK | MB_ICONSTOP);
    }
    EXPECT_EQ(WriteTime(files.paths[0]), kOld);
}

}  // namespace
}  // namespace chronak::test
