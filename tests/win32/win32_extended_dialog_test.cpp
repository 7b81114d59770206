// The extended dialog under Wine over the real main dialog: its controls, the Tab order of each
// mode, and its buttons running the shared commands on real files.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <string>
#include <vector>

#include "frontend/win32/advanced_dlg.h"
#include "platform/api/file_system.h"
#include "platform/win32/wide_text.h"
#include "res/dialog_template.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/win32/win32_dialog_fixture.h"
#include "tests/win32/win32_test_support.h"
#include "ui/stamp_app.h"

namespace chronak::test {
namespace {

// The extended dialog over the main one, from its template, with the shared model behind it.
class ExtendedDialog {
public:
    explicit ExtendedDialog(win32::CStampDlg& main) : m_dialog(main.m_advanced)
    {
        EXPECT_TRUE(m_dialog.Create(main.window()));
    }

    HWND window() const { return m_dialog.window(); }
    HWND Item(unsigned id) const { return GetDlgItem(window(), static_cast<int>(id)); }
    std::string TextOf(unsigned id) const
    {
        wchar_t text[256] = {};
        GetWindowTextW(Item(id), text, 256);
        return Utf8(text);
    }
    void Click(unsigned id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    void Type(unsigned id, const char* text) const { SetWindowTextW(Item(id), Wide(text).c_str()); }
    // Tab as the dialog manager takes it from the control with the focus: the ids it reaches,
    // until it comes back to where it started.
    std::vector<unsigned> TabCycle() const
    {
        std::vector<unsigned> reached;
        const HWND start = GetFocus();
        for (int i = 0; i < 40; ++i) {
            MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
            IsDialogMessageW(window(), &tab);
            reached.push_back(static_cast<unsigned>(GetDlgCtrlID(GetFocus())));
            if (GetFocus() == start) {
                break;
            }
        }
        return reached;
    }

    win32::CAdvancedDlg m_dialog;
};

// Every control of the template with its text, the first mode chosen and all three times, the
// choice of mode enabling its own fields: Tab reaches the chosen mode, its fields, the times and
// the two buttons, and no field of another mode. Its boxes are its own while it is open.
TEST_F(Win32Dialog, TheExtendedDialogShowsItsControlsAndTabsThroughTheChosenModesFields)
{
    {
        ExtendedDialog extended(m_dialog);
        ASSERT_NE(extended.window(), nullptr);
        EXPECT_EQ(AfxGetApp().m_ownerWindow, extended.window());
        EXPECT_EQ(GetWindow(extended.window(), GW_OWNER), m_dialog.window());
        wchar_t caption[64] = {};
        GetWindowTextW(extended.window(), caption, 64);
        EXPECT_EQ(Utf8(caption), "Chronak - Erweitert");
        for (const ControlTemplate& control : AdvancedDialogTemplate().controls) {
            SCOPED_TRACE(control.id);
            ASSERT_NE(extended.Item(control.id), nullptr);
            if (control.kind != ControlKind::Edit) {
                EXPECT_EQ(extended.TextOf(control.id), ControlText(control));
            }
        }
        for (const unsigned field : {IDC_ADV_DAYS, IDC_ADV_HOURS, IDC_ADV_MINUTES, IDC_ADV_SECONDS}) {
            EXPECT_EQ(extended.TextOf(field), "0") << field;
        }
        EXPECT_EQ(extended.TextOf(IDC_ADV_STRIDE), "1");
        for (const unsigned box : {IDC_ADV_MOMENT, IDC_ADV_LATER, IDC_ADV_CREATED, IDC_ADV_MODIFIED, IDC_ADV_ACCESSED}) {
            EXPECT_EQ(IsDlgButtonChecked(extended.window(), static_cast<int>(box)), BST_CHECKED) << box;
        }
        EXPECT_EQ(GetFocus(), extended.Item(IDC_ADV_MOMENT));
        EXPECT_EQ(IsWindowEnabled(extended.Item(IDC_ADV_PHOTO)) != FALSE,
                  extended.m_dialog.m_model.ControlEnabled(IDC_ADV_PHOTO));

        constexpr unsigned kTail[] = {IDC_ADV_CREATED, IDC_ADV_MODIFIED, IDC_ADV_ACCESSED, IDC_ADV_SELECT_FILES,
                                      IDC_ADV_SELECT_FOLDER};
        struct Case {
            unsigned mode;
            std::vector<unsigned> fields;  // after the mode's button, before the times
        };
        const Case cases[] = {
            {IDC_ADV_SHIFT, {IDC_ADV_LATER, IDC_ADV_DAYS, IDC_ADV_HOURS, IDC_ADV_MINUTES, IDC_ADV_SECONDS}},
            {IDC_ADV_STEP, {IDC_ADV_STRIDE}},
            {IDC_ADV_REFERENCE, {IDC_ADV_REFERENCE_BROWSE}},
            {IDC_ADV_MOMENT, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            extended.Click(c.mode);
            EXPECT_EQ(IsDlgButtonChecked(extended.window(), static_cast<int>(c.mode)), BST_CHECKED);
            SetFocus(extended.Item(c.mode));
            std::vector<unsigned> expected = c.fields;
            expected.insert(expected.end(), std::begin(kTail), std::end(kTail));
            expected.push_back(c.mode);
            EXPECT_EQ(extended.TabCycle(), expected);
        }
    }
    EXPECT_EQ(AfxGetApp().m_ownerWindow, m_dialog.window()) << "the main dialog owns the boxes again";
}

// What the dialog held when it closed, typed or chosen, is what it shows when it opens again: the
// main dialog keeps its model.
TEST_F(Win32Dialog, TheExtendedDialogOpensAgainWithWhatItHeldWhenItClosed)
{
    {
        ExtendedDialog extended(m_dialog);
        extended.Click(IDC_ADV_SHIFT);
        extended.Click(IDC_ADV_ACCESSED);
        extended.Type(IDC_ADV_HOURS, "5");
        SendMessageW(extended.window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_FALSE(IsWindow(extended.window()));
    }
    ExtendedDialog again(m_dialog);
    EXPECT_EQ(IsDlgButtonChecked(again.window(), IDC_ADV_SHIFT), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(again.window(), IDC_ADV_ACCESSED), BST_UNCHECKED);
    EXPECT_EQ(again.TextOf(IDC_ADV_HOURS), "5");
}

// The folder button runs the shared command with the offset typed: the question names it and
// comes over the extended dialog, and every file of the tree moves by exactly the offset. A field
// out of its range is named in a box and gets the focus, and nothing changes.
TEST_F(Win32Dialog, TheExtendedDialogsFolderButtonShiftsTheTreeByTheTypedOffset)
{
    TempDir dir;
    const std::string top = dir / "top.txt";
    const std::string inner = dir / "sub/inner.txt";
    MakeFolder(dir / "sub");
    for (const std::string& file : {top, inner}) {
        WriteFile(file, "content");
        SetFileTimes(file, 1000000000);
    }
    ScriptedFolderBrowser folders;
    folders.folder = dir.path();
    ExtendedDialog extended(m_dialog);
    extended.Click(IDC_ADV_SHIFT);
    extended.Type(IDC_ADV_DAYS, "1");
    extended.Type(IDC_ADV_HOURS, "24");
    extended.Type(IDC_ADV_MINUTES, "3");
    extended.Type(IDC_ADV_SECONDS, "4");
    extended.Click(IDC_ADV_SELECT_FOLDER);
    ASSERT_EQ(m_boxes.requests.size(), 1u);
    EXPECT_EQ(m_boxes.requests[0].text,
              "Im Feld „Stunden“ muss eine ganze Zahl von 0 bis 23 stehen, nicht „24“.\nEs wurde nichts geändert.");
    EXPECT_EQ(GetFocus(), extended.Item(IDC_ADV_HOURS));
    EXPECT_EQ(folders.calls, 0);

    m_boxes.requests.clear();
    m_boxes.answers = {IDYES, IDYES};
    extended.Type(IDC_ADV_HOURS, "2");
    extended.Click(IDC_ADV_SELECT_FOLDER);
    EXPECT_EQ(folders.owner, extended.window());
    ASSERT_EQ(m_boxes.requests.size(), 2u);
    EXPECT_EQ(m_boxes.requests[0].text,
              "Die Zeiten aller Dateien in dem Verzeichnis werden um +1 Tag 2 Std. 03 Min. 04 Sek. verschoben.\n" +
                  ShownPath(*folders.folder));
    EXPECT_EQ(m_boxes.requests[0].owner, extended.window());
    EXPECT_EQ(m_boxes.requests[1].text, ResText(IDS_SUBFOLDER_QUESTION));
    constexpr std::int64_t kShifted = 1000000000 + 86400 + 2 * 3600 + 3 * 60 + 4;
    for (const std::string& file : {top, inner}) {
        EXPECT_EQ(ReadFileTimes(file).lastWrite, kShifted) << file;
        EXPECT_EQ(ReadFileTimes(file).lastAccess, kShifted) << file;
    }
}

// The reference file is chosen through the open-file dialog, and the line beside the button, the
// question and the box of a reference gone since name it as Windows writes a path; F1 in the
// dialog asks for its help.
TEST_F(Win32Dialog, TheExtendedDialogChoosesTheReferenceFileNamesItWithBackslashesAndAsksForItsHelp)
{
    TempDir dir;
    const std::string reference = dir / "vorlage.jpg";
    const std::string target = dir / "kopie.jpg";
    WriteFile(reference, "reference");
    WriteFile(target, "target");
    ScriptedOpenFileDialog files;
    files.paths = {reference};
    ScriptedHelpViewer help;
    ExtendedDialog extended(m_dialog);
    extended.Click(IDC_ADV_REFERENCE);
    extended.Click(IDC_ADV_REFERENCE_BROWSE);
    EXPECT_EQ(extended.m_dialog.m_model.m_referencePath, reference);
    const std::string shown = ShownPath(reference);
    ASSERT_EQ(shown.find('/'), std::string::npos) << shown;
    EXPECT_EQ(extended.TextOf(IDC_ADV_REFERENCE_PATH), shown);

    files.paths = {target};
    m_boxes.answers = {IDNO};
    extended.Click(IDC_ADV_SELECT_FILES);
    ASSERT_EQ(m_boxes.requests.size(), 1u);
    EXPECT_EQ(m_boxes.requests[0].text, "Die Zeiten von 1 Datei werden auf die der Datei „" + shown + "“ gesetzt.");

    m_boxes.requests.clear();
    ASSERT_TRUE(DeleteFileW(Wide(reference).c_str()));
    extended.Click(IDC_ADV_SELECT_FILES);
    ASSERT_EQ(m_boxes.requests.size(), 1u);
    EXPECT_EQ(m_boxes.requests[0].text, ResText(IDS_REFERENCE_UNREADABLE, {shown}));

    HELPINFO asked{sizeof asked, HELPINFO_WINDOW, IDC_ADV_REFERENCE_BROWSE, extended.Item(IDC_ADV_REFERENCE_BROWSE), 0, {}};
    SendMessageW(extended.window(), WM_HELP, 0, reinterpret_cast<LPARAM>(&asked));
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].second, static_cast<DWORD>(0x20000 + IDD_ADVANCED));
}

// Fortlaufend through the folder button: the moment of the main dialog's pickers for the first
// file, the stride typed for each next one, in natural name order folder by folder through the
// Windows listing; the undo gives every file its times back.
TEST_F(Win32Dialog, TheExtendedDialogsStepGivesATreeItsMomentsInNaturalOrderAndIsUndone)
{
    TempDir dir;
    for (const char* folder : {"b10", "b2", "b2/deep"}) {
        MakeFolder(dir / folder);
    }
    const char* const inOrder[] = {"IMG_2", "img_3", "IMG_10", "b2/IMG_1", "b2/deep/x", "b10/z"};
    for (const char* name : inOrder) {
        WriteFile(dir / name, name);
        SetFileTimes(dir / name, 1000000000);
    }
    const SYSTEMTIME day{2003, 6, 1, 16, 0, 0, 0, 0};
    const SYSTEMTIME time{2003, 6, 1, 16, 14, 30, 15, 0};
    SendMessageW(Item(IDC_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    SendMessageW(Item(IDC_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    ScriptedFolderBrowser folders;
    folders.folder = dir.path();
    {
        ExtendedDialog extended(m_dialog);
        extended.Click(IDC_ADV_STEP);
        extended.Type(IDC_ADV_STRIDE, "90");
        m_boxes.answers = {IDYES, IDYES};
        extended.Click(IDC_ADV_SELECT_FOLDER);
    }
    ASSERT_EQ(m_boxes.requests.size(), 2u);
    EXPECT_EQ(m_boxes.requests[0].text,
              "Die Zeiten aller Dateien in dem Verzeichnis werden fortlaufend gesetzt: die erste Datei auf den "
              "16.06.2003, 14:30:15 Uhr, jede weitere 90 Sekunden später.\n" +
                  ShownPath(dir.path()));
    std::int64_t expected = kJune;
    for (const char* name : inOrder) {
        EXPECT_EQ(ReadFileTimes(dir / name).lastWrite, expected) << name;
        EXPECT_EQ(ReadFileTimes(dir / name).lastAccess, expected) << name;
        expected += 90;
    }

    m_boxes.requests.clear();
    m_boxes.answers = {IDYES, IDOK};
    m_dialog.m_model.OnUndoKey();
    ASSERT_FALSE(m_boxes.requests.empty());
    EXPECT_NE(m_boxes.requests[0].text.find("Fortlaufend ab 16.06.2003, 14:30:15 Uhr, je Datei 90 Sekunden später\n6 Dateien"),
              std::string::npos)
        << m_boxes.requests[0].text;
    for (const char* name : inOrder) {
        EXPECT_EQ(ReadFileTimes(dir / name).lastWrite, 1000000000) << name;
        EXPECT_EQ(ReadFileTimes(dir / name).lastAccess, 1000000000) << name;
    }
}

}  // namespace
}  // namespace chronak::test
