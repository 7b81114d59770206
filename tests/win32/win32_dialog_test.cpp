// The native dialog's parts under Wine: the resource template against the shared one, the
// conversions at the edges of the system's dialogs, and, on a display, the real dialog with its
// link labels, pickers and progress window.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/win32/advanced_dlg.h"
#include "frontend/win32/file_dialogs.h"
#include "frontend/win32/hyperlink.h"
#include "frontend/win32/pickers.h"
#include "frontend/win32/presenters.h"
#include "frontend/win32/progress_window.h"
#include "frontend/win32/stamp_dlg.h"
#include "platform/api/shell.h"
#include "platform/win32/wide_text.h"
#include "res/dialog_template.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "commands/commands.h"
#include "stamp/moment_text.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/win32/win32_dialog_fixture.h"
#include "tests/win32/win32_test_support.h"
#include "tests/win32/window_fit.h"
#include "ui/dialog_geometry.h"
#include "ui/selection_buffer.h"

namespace chronak {
namespace {

using namespace std::string_literals;
using test::Utf8;
using test::Win32Dialog;

// Reads an extended dialog template as the resource compiler laid it out.
class TemplateReader {
public:
    // Nothing is copied, so the template has to stay in memory as long as the reader is used. The
    // start is kept because alignment is counted from it.
    explicit TemplateReader(const void* data) : m_at(static_cast<const BYTE*>(data)), m_start(m_at) {}

    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    BYTE Byte() { return Take<BYTE>(); }
    // A zero-terminated UTF-16 text.
    std::wstring Text()
    {
        // The loop also consumes the terminating zero, which leaves the reader on whatever follows
        // the text. An empty text takes one word.
        std::wstring text;
        for (WORD c = Word(); c != 0; c = Word()) {
            text += static_cast<wchar_t>(c);
        }
        return text;
    }
    // A text, or 0xFFFF followed by a number ("#number").
    std::wstring TextOrNumber()
    {
        // Looks at the first word without moving on, because for a plain text that word is already
        // its first character and Text has to read it again.
        WORD first;
        std::memcpy(&first, m_at, sizeof first);
        if (first == 0xFFFF) {
            Word();
            // The marker has been skipped, so this reads the number itself: 0xFFFF 0x0080 becomes
            // "#128". An absent entry is a single zero word and comes out of Text as an empty
            // string.
            return L"#" + std::to_wstring(Word());
        }
        return Text();
    }
    // Moves to the next multiple of four from the start of the template: offset 30 becomes 32, and
    // 32 stays.
    void AlignToDword()
    {
        while ((m_at - m_start) % 4 != 0) {
            ++m_at;
        }
    }

private:
    // Values are copied out byte by byte because they need not lie at an address aligned for their
    // type, for instance a number right behind a text of odd length.
    template <typename T>
    T Take()
    {
        T value;
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }

    const BYTE* m_at;
    const BYTE* m_start;
};

// A predefined class as the resource compiler writes it: by its number, or by its name, which
// the dialog manager takes alike (without regard to case).
bool IsPredefinedClass(const std::wstring& windowClass, int number, const wchar_t* name)
{
    return windowClass == L"#" + std::to_wstring(number) || _wcsicmp(windowClass.c_str(), name) == 0;
}

// A dialog of the resource script and the shared template it must match.
struct DialogResourceCase {
    const char* name;
    unsigned id;
    const DialogTemplate& (*shared)();
    DWORD extendedStyle;
    DWORD style;
    // The template gives each control's whole style; else it gives the control's own bits, and
    // the script's statements add those of the kind (a push button's Tab stop).
    bool wholeStyles;
};

class DialogResourceTest : public ::testing::TestWithParam<DialogResourceCase> {};

TEST_P(DialogResourceTest, IsTheSharedTemplateWithItsStylesAndClasses)
{
    const DialogResourceCase& c = GetParam();
    const HRSRC found = FindResourceExW(nullptr, MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(c.id),
                                        MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    ASSERT_NE(found, nullptr) << "no German " << c.name << " among the resources";
    TemplateReader reader(LockResource(LoadResource(nullptr, found)));
    const DialogTemplate& shared = c.shared();

    EXPECT_EQ(reader.Word(), 1);       // version of the extended template
    EXPECT_EQ(reader.Word(), 0xFFFF);  // its signature
    EXPECT_EQ(reader.Dword(), 0u);     // help id
    EXPECT_EQ(reader.Dword(), c.extendedStyle);
    EXPECT_EQ(reader.Dword(), c.style);
    const WORD count = reader.Word();
    ASSERT_EQ(count, shared.controls.size());
    EXPECT_EQ(reader.Short(), shared.x);
    EXPECT_EQ(reader.Short(), shared.y);
    EXPECT_EQ(reader.Short(), shared.cx);
    EXPECT_EQ(reader.Short(), shared.cy);
    EXPECT_EQ(reader.TextOrNumber(), L"");  // no menu
    EXPECT_EQ(reader.TextOrNumber(), L"");  // the dialog class
    EXPECT_EQ(Utf8(reader.Text()), DialogCaption(shared));
    EXPECT_EQ(reader.Word(), shared.fontPointSize);
    EXPECT_EQ(reader.Word(), 0);  // weight
    EXPECT_EQ(reader.Byte(), 0);  // not italic
    EXPECT_EQ(reader.Byte(), DEFAULT_CHARSET);
    EXPECT_EQ(Utf8(reader.Text()), shared.fontName);

    for (const ControlTemplate& control : shared.controls) {
        SCOPED_TRACE(control.id);
        reader.AlignToDword();
        EXPECT_EQ(reader.Dword(), 0u);  // help id
        EXPECT_EQ(reader.Dword(), 0u);  // extended style
        const DWORD style = reader.Dword();
        EXPECT_EQ(reader.Short(), control.x);
        EXPECT_EQ(reader.Short(), control.y);
        EXPECT_EQ(reader.Short(), control.cx);
        EXPECT_EQ(reader.Short(), control.cy);
        EXPECT_EQ(reader.Dword(), control.id);
        const std::wstring windowClass = reader.TextOrNumber();
        EXPECT_EQ(Utf8(reader.TextOrNumber()), ControlText(control));
        const WORD extra = reader.Word();
        for (WORD i = 0; i < extra; ++i) {
            reader.Byte();
        }
        if (c.wholeStyles) {
            EXPECT_EQ(style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE) | control.style);
        } else {
            EXPECT_EQ(style & 0xFFFF, control.style);
        }
        const DWORD kindStyle = c.wholeStyles ? static_cast<DWORD>(WS_CHILD | WS_VISIBLE) | (control.style & 0xFFFF0000)
                                              : static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::RadioButton:
        case ControlKind::CheckBox:
        case ControlKind::GroupBox:
            EXPECT_TRUE(IsPredefinedClass(windowClass, 128, L"Button")) << Utf8(windowClass);
            EXPECT_EQ(style & 0xFFFF0000, kindStyle);
            break;
        case ControlKind::Edit:
            EXPECT_TRUE(IsPredefinedClass(windowClass, 129, L"Edit")) << Utf8(windowClass);
            EXPECT_EQ(style & 0xFFFF0000, kindStyle);
            break;
        case ControlKind::DatePicker:
        case ControlKind::TimePicker:
            // Class names are compared without regard to case; the resource compiler writes capitals.
            EXPECT_EQ(_wcsicmp(windowClass.c_str(), L"SysDateTimePick32"), 0) << Utf8(windowClass);
            EXPECT_EQ(style & 0xFFFF0000, kindStyle);
            break;
        case ControlKind::Static:
            EXPECT_TRUE(IsPredefinedClass(windowClass, 130, L"Static")) << Utf8(windowClass);
            EXPECT_EQ(style & 0xFFFF0000, c.wholeStyles ? kindStyle : static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_GROUP));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogResourceTest,
    ::testing::Values(
        DialogResourceCase{"IDD_MAIN", IDD_MAIN, &MainDialogTemplate, WS_EX_APPWINDOW,
                           WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, false},
        // Shown by its loop once it stands over the main dialog.
        DialogResourceCase{"IDD_ADVANCED", IDD_ADVANCED, &AdvancedDialogTemplate, 0,
                           WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogResource, HasTheIconTheManifestAndTheVersionBlock)
{
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(IDI_APP), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    // Number 1 is the identifier under which Windows looks for the manifest of a program when it
    // starts it.
    const HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_NE(manifest, nullptr);
    // A resource has no terminating zero, so the length has to come from SizeofResource.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(nullptr, manifest))),
                           SizeofResource(nullptr, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16) /* RT_VERSION */), nullptr);
}

// One answer of the open-file dialog and the paths that have to come out of it.
struct SelectionCase {
    const wchar_t* name;
    // Holds zeros in the middle, which is why the rows use string literals with the s suffix: a
    // plain literal would end at the first zero.
    std::wstring answer;  // as the open-file dialog writes it
    std::vector<std::string> paths;
};

class SelectionFromWideTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionFromWideTest, GivesThePathsTheCommandSplits)
{
    const SelectionCase& c = GetParam();
    // Filled with other characters and longer than the answers need, so anything left over from
    // before would turn up as a wrong path.
    std::vector<char> buffer(100, 'x');
    ASSERT_TRUE(win32::SelectionFromWide(c.answer, buffer));
    std::vector<std::string> paths;
    // SplitSelection keeps its place in here from call to call and returns false once the list is
    // used up, so it has to start at 0 and stay untouched in between.
    std::size_t position = 0;
    std::string path;
    while (SplitSelection(buffer, position, path)) {
        paths.push_back(path);
    }
    EXPECT_EQ(paths, c.paths);
}

// A single file is one full path; several are the folder, then the bare names, each ended by a
// zero, with one more zero at the end. "D:\" already ends in a separator, so joining must not add
// a second one. The expected UTF-8 literals are split after \x9c and \x9f because the following b
// and e are hex digits and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Answers, SelectionFromWideTest,
    ::testing::Values(
        SelectionCase{L"OneFile", L"C:\\Daten\\Bild.jpg\0\0"s, {"C:/Daten/Bild.jpg"}},
        SelectionCase{L"ThreeFiles", L"D:\\Daten\0a.txt\0b.txt\0c.txt\0\0"s,
                      {"D:/Daten/a.txt", "D:/Daten/b.txt", "D:/Daten/c.txt"}},
        SelectionCase{L"DriveRoot", L"D:\\\0a.txt\0b.txt\0\0"s, {"D:/a.txt", "D:/b.txt"}},
        SelectionCase{L"Umlauts", L"C:\\M\u00e4rz\0\u00dcbersicht.txt\0Stra\u00dfe.jpg\0\0"s,
                      {"C:/M\xc3\xa4rz/\xc3\x9c" "bersicht.txt", "C:/M\xc3\xa4rz/Stra\xc3\x9f" "e.jpg"}}),
    [](const auto& info) { return Utf8(info.param.name); });

TEST(SelectionFromWide, IsExactlyAsLongAsTheConvertedSelectionHoweverLong)
{
    // Each "ä" is one UTF-16 unit but two UTF-8 bytes: the selection is as long as the UTF-8.
    const std::wstring name(60, L'\u00e4');
    // 3 + 60 + 2 = 65 UTF-16 units, which become 3 + 120 + 2 = 125 bytes. A buffer sized by the
    // number of units would cut the name.
    const std::wstring one = L"C:\\" + name + std::wstring(2, L'\0');
    // Far too small on purpose: the conversion has to give the vector its size itself.
    std::vector<char> selection(7, 'x');
    ASSERT_TRUE(win32::SelectionFromWide(one, selection));
    EXPECT_EQ(std::string(selection.begin(), selection.end()),
              "C:/" + Utf8(name) + std::string(2, '\0'));

    // 4,000 names of 48 characters: twice the 100,000 characters of the dialog's first room.
    std::wstring many = L"C:\\Fotos" + std::wstring(1, L'\0');
    std::vector<std::string> expected;
    for (int i = 0; i < 4000; ++i) {
        wchar_t file[64];
        swprintf(file, 64, L"Aufnahme-vom-Sommerurlaub-an-der-Ostsee-%04d.jpg", i);
        // The zero is added as a string of its own, since appending the array alone stops in front
        // of its terminator.
        many += file + std::wstring(1, L'\0');
        expected.push_back("C:/Fotos/" + Utf8(file));
    }
    // The second zero in a row, which ends the list.
    many += L'\0';
    ASSERT_TRUE(win32::SelectionFromWide(many, selection));
    // All of it is ASCII, so both forms have the same length: 9 for the folder and its zero, 4,000
    // * 49 for the names, 1 for the end, 196,010 in all.
    EXPECT_EQ(selection.size(), many.size());
    std::vector<std::string> paths;
    std::size_t position = 0;
    std::string path;
    while (SplitSelection(selection, position, path)) {
        paths.push_back(path);
    }
    EXPECT_EQ(paths, expected);
}

TEST(SelectionFromWide, TakesNothingFromAnAnswerWithoutItsZeroOrWithANameTheCoreCannotHold)
{
    const std::wstring cut = L"C:\\Daten\\Bild.jpg";  // no terminator inside the span
    std::vector<char> buffer(100, 'x');
    // The span covers the 17 characters of the path and leaves out the zero that the string keeps
    // behind them, so a conversion that looks past the span would wrongly succeed.
    EXPECT_FALSE(win32::SelectionFromWide(std::span<const wchar_t>(cut.data(), cut.size()), buffer));
    // A refused answer also empties the buffer, so nothing from an earlier selection stays behind.
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(win32::SelectionFromWide(std::span<const wchar_t>(), buffer));
    // \xD800 is the first half of a surrogate pair without its second half, and UTF-8 has no form
    // for it. One such name makes the whole selection fail, not just that file.
    const std::wstring loneHalf = L"C:\\Daten" + std::wstring(1, L'\0') + L"a\xD800.txt" + std::wstring(2, L'\0');
    EXPECT_FALSE(win32::SelectionFromWide(loneHalf, buffer));
    EXPECT_TRUE(buffer.empty());
}

// The system's open-file call as a test has it answer: a path written into the room the dialog
// was given, and the call's outcome.
class ScriptedOpenFileCall final : public win32::IOpenFileCall {
public:
    // Records what the dialog was asked with, then writes the answer whatever the outcome, so that
    // a caller who reads the buffer after a failure is caught. The answer has to fit into nMaxFile
    // characters.
    bool Choose(OPENFILENAMEW& dialog, DWORD& failureCode) override
    {
        flags = dialog.Flags;
        hooked = dialog.lpfnHook != nullptr;
        room = dialog.nMaxFile;
        std::copy(answer.begin(), answer.end(), dialog.lpstrFile);
        failureCode = failure;
        return chosen;
    }

    // Needs its own terminating zeros, as they are copied along with the text.
    std::wstring answer;
    bool chosen = false;
    // Looked at by the caller when nothing was chosen; 0 then means that the user cancelled.
    DWORD failure = 0;
    DWORD flags = 0;
    bool hooked = false;
    DWORD room = 0;

private:
    // Puts this object in the place of the system's call for as long as it lives. Being the last
    // member, it is set up after the fields above and gone before them.
    win32::ScopedOpenFileCall m_scope{*this};
};

TEST(OpenFileDialog, TheFileCommandStampsWhatWasChosenAndNamesEveryFailureOfTheDialogButACancel)
{
    test::TempDir dir;
    const std::string file = dir / "photo.jpg";
    std::wstring systemFile = test::Wide(file);
    std::replace(systemFile.begin(), systemFile.end(), L'/', L'\\');
    using test::kJune;
    using test::kOld;
    constexpr char kQuestion[] = "Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n1 Datei ausgewählt";
    struct Case {
        const char* name;
        bool chosen;
        DWORD failure;
        std::vector<std::pair<std::string, UINT>> boxes;
        std::int64_t writeTime;
    };
    const Case cases[] = {
        {"cancelled", false, 0, {}, kOld},
        {"more chosen than the room could take", false, FNERR_BUFFERTOOSMALL,
         {{"Es wurden zu viele Dateien auf einmal ausgewählt. Bitte wählen Sie weniger Dateien aus.",
           MB_OK | MB_ICONEXCLAMATION}},
         kOld},
        {"the dialog failed", false, CDERR_DIALOGFAILURE,
         {{"Die Dateiauswahl ist fehlgeschlagen (Fehlercode 0xFFFF). Es wurde keine Datei geändert.",
           MB_OK | MB_ICONSTOP}},
         kOld},
        {"chosen", true, 0, {{kQuestion, MB_YESNO | MB_ICONEXCLAMATION}}, kJune},
    };
    win32::COpenFileDialog dialog;
    const ScopedOpenFileDialog dialogScope(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(file, "photo");
        test::SetFileTimes(file, kOld);
        ScriptedOpenFileCall call;
        // Whatever the system left in the buffer counts only when it says the user chose.
        call.answer = systemFile + std::wstring(2, L'\0');
        call.chosen = c.chosen;
        call.failure = c.failure;
        test::ScriptedMessageBoxes boxes({IDYES}, true);
        RunFilesCommand(CTimeValue(kJune));
        std::vector<std::pair<std::string, UINT>> shown;
        for (const auto& request : boxes.requests) {
            shown.emplace_back(request.text, request.type);
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(test::ReadFileTimes(file).lastWrite, c.writeTime);
        EXPECT_EQ(call.flags, static_cast<DWORD>(OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY |
                                                 OFN_ENABLESIZING | OFN_ENABLEHOOK));
        EXPECT_TRUE(call.hooked);
        EXPECT_EQ(call.room, 100000u);
    }
}

// A run of one or two y is widened to four, one of four stays, and letters between quotes are not
// part of the picture.
TEST(PickerFormat, TheYearAlwaysHasFourDigits)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"dd.MM.yy", L"dd.MM.yyyy"},
        {L"d.M.yyyy", L"d.M.yyyy"},
        {L"M/d/y", L"M/d/yyyy"},
        {L"yy-MM-dd", L"yyyy-MM-dd"},
        {L"dd.MM.yy 'yy'", L"dd.MM.yyyy 'yy'"},  // quoted text is shown as it stands
    };
    for (const auto& [locale, expected] : cases) {
        EXPECT_EQ(win32::FourDigitYearDateFormat(locale), expected) << Utf8(locale);
    }
}

// The ending is replaced only if the last part of the path has one. In "C:/v1.2/Chronak" the dot
// belongs to a folder, so ".html" is appended instead of cutting the path at "v1".
TEST(HelpPage, StandsBesideTheProgramNamedLikeIt)
{
    EXPECT_EQ(HelpPagePath("C:/Programme/Chronak/Chronak.HLP"), "C:/Programme/Chronak/Chronak.html");
    EXPECT_EQ(HelpPagePath("C:/v1.2/Chronak"), "C:/v1.2/Chronak.html");
}

// Records what the shell is asked to open, and answers as an open that worked unless told.
class RecordingShell final : public IShell {
public:
    struct Opened {
        std::string operation, file;
        int showCommand;
    };

    int Execute(HWND, const char* operation, const char* file, const char*, const char*, int showCommand) override
    {
        opened.push_back({operation != nullptr ? operation : "", file != nullptr ? file : "", showCommand});
        return answer;
    }
    LONG OpenKey(HKEY, const char*, DWORD, DWORD, HKEY*) override { return ERROR_FILE_NOT_FOUND; }
    LONG QueryValue(HKEY, const char*, char*, LONG*) override { return ERROR_FILE_NOT_FOUND; }
    LONG CloseKey(HKEY) override { return ERROR_SUCCESS; }
    UINT WinExec(const char*, int) override { return 0; }

    std::vector<Opened> opened;
    int answer = 42;
};

// The page opens through the shell only where there is one; where it cannot be opened, the
// failure says why (no page, no program for it, the shell's other refusals) and names the page.
TEST(HelpViewer, OpensThePageBesideTheHelpPathOrSaysWhyNotAndWhichPage)
{
    test::TempDir dir;
    const std::string help = dir / "Chronak.HLP";
    const std::string page = dir / "Chronak.html";
    RecordingShell shell;
    const ScopedShell shellScope(shell);
    win32::CHelpViewer viewer;

    std::optional<HelpFailure> failure = viewer.ShowHelp(help, 0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, unsigned{IDS_HELP_PAGE_MISSING});
    EXPECT_EQ(failure->page, page);
    test::MakeFolder(page);
    failure = viewer.ShowHelp(help, 0);
    ASSERT_TRUE(failure) << "a folder named like the page";
    EXPECT_EQ(failure->reason, unsigned{IDS_HELP_PAGE_MISSING});
    EXPECT_TRUE(shell.opened.empty());

    ASSERT_TRUE(RemoveDirectoryW(test::Wide(page).c_str()));
    test::WriteFile(page, "<html></html>");
    EXPECT_EQ(viewer.ShowHelp(help, 0), std::nullopt);
    ASSERT_EQ(shell.opened.size(), 1u);
    std::string systemPage = page;
    std::replace(systemPage.begin(), systemPage.end(), '/', '\\');
    EXPECT_EQ(shell.opened[0].operation, "open");
    EXPECT_EQ(shell.opened[0].file, systemPage);
    EXPECT_EQ(shell.opened[0].showCommand, SW_SHOWNORMAL);

    const std::pair<int, unsigned> refusals[] = {
        {SE_ERR_NOASSOC, IDS_HELP_NO_PAGE_PROGRAM},        {SE_ERR_ASSOCINCOMPLETE, IDS_HELP_NO_PAGE_PROGRAM},
        {SE_ERR_ACCESSDENIED, IDS_HELP_PAGE_NOT_OPENED},   {SE_ERR_DDEFAIL, IDS_HELP_PAGE_NOT_OPENED},
        {0, IDS_HELP_PAGE_NOT_OPENED},
    };
    for (const auto& [answer, reason] : refusals) {
        SCOPED_TRACE(answer);
        shell.answer = answer;
        failure = viewer.ShowHelp(help, 0);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, reason);
        EXPECT_EQ(failure->page, page);
    }
}

TEST_F(Win32Dialog, StandsCentredInTheWorkArea)
{
    RECT work, frame;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The work area is this display's: a prefix keeps the screen of the display its desktop came
    // up on last, and hands it on until the desktop comes up on this one, maybe while the dialog
    // centres itself.
    char size[32] = "";
    if (GetEnvironmentVariableA("CHRONAK_DISPLAY_SIZE", size, sizeof size) > 0 && size[0] != '\0') {
        EXPECT_EQ(std::to_string(work.right - work.left) + "x" + std::to_string(work.bottom - work.top), size);
    } else {
        std::printf("CHRONAK_DISPLAY_SIZE is not set: the work area is not compared with the display\n");
    }
    GetWindowRect(m_dialog.window(), &frame);
    const WinPoint expected = CenteredPosition({work.left, work.top, work.right, work.bottom},
                                               frame.right - frame.left, frame.bottom - frame.top);
    EXPECT_EQ(frame.left, expected.x);
    EXPECT_EQ(frame.top, expected.y);
}

TEST_F(Win32Dialog, PickersShowTheMomentTheyWereGiven)
{
    SYSTEMTIME date{}, time{};
    // Asks the native controls themselves, not the dialog's wrappers, for what they show.
    ASSERT_EQ(SendMessageW(Item(IDC_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)), GDT_VALID);
    ASSERT_EQ(SendMessageW(Item(IDC_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)), GDT_VALID);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Compares the year and not the whole moment, since the clock has moved on since the dialog
    // was created.
    EXPECT_EQ(date.wYear, now.wYear);

    win32::CDateTimePicker picker(Item(IDC_TIME), win32::CDateTimePicker::Kind::Time);
    // SYSTEMTIME has the weekday between month and day: this is June, a Monday (1), the 16th,
    // 14:30:15.
    SYSTEMTIME set{2003, 6, 1, 16, 14, 30, 15, 0};
    picker.SetSystemTime(GDT_VALID, &set);
    SYSTEMTIME read{};
    ASSERT_EQ(picker.GetSystemTime(read), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(read.wHour, 14);
    EXPECT_EQ(read.wMinute, 30);
    EXPECT_EQ(read.wSecond, 15);
    // Beyond what a time value holds the picker shows what it was given: the command refuses it
    // with the limits named, where a range would put another year in its place without a word.
    SYSTEMTIME late{2040, 1, 0, 1, 0, 0, 0, 0};
    picker.SetSystemTime(GDT_VALID, &late);
    ASSERT_EQ(picker.GetSystemTime(read), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(read.wYear, 2040);
}

// The stamped values hold for Berlin, one hour ahead of UTC in January. 04:14:07 on 19 January
// 2038 is 03:14:07 UTC, or 2147483647, the largest 32-bit value; one second more is refused.
// 01:00:00 is midnight UTC, 11,647 seconds earlier: 2147472000. 00:30 on 1 January 1970 is still
// 1969 in UTC, half an hour before zero, and is refused as well.
TEST_F(Win32Dialog, TheCommandTakesTheDayOfTheDatePickerAndTheTimeOfTheTimePickerOnly)
{
    test::TempDir dir;
    const std::string file = dir / "photo.jpg";
    test::WriteFile(file, "photo");
    test::ScriptedOpenFileDialog files;
    // Stands in for the open-file dialog and hands the one file to the command.
    files.paths = {file};
    struct Case {
        SYSTEMTIME date, time;
        std::int64_t stamped;  // 0: refused with the range box
    };
    // The date picker's own 23:59:59 on the last day, and the time picker's own day before 1970,
    // lie outside the range: neither counts.
    const Case cases[] = {
        {{2038, 1, 2, 19, 23, 59, 59, 0}, {1969, 7, 0, 20, 4, 14, 7, 0}, 2147483647},
        {{2038, 1, 2, 19, 23, 59, 59, 0}, {1969, 7, 0, 20, 1, 0, 0, 0}, 2147472000},
        {{2038, 1, 2, 19, 0, 0, 0, 0}, {2000, 1, 6, 1, 4, 14, 8, 0}, 0},
        {{1970, 1, 4, 1, 23, 0, 0, 0}, {2000, 1, 6, 1, 0, 30, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamped);
        test::SetFileTimes(file, 1000000000);
        // Sent straight to the controls, so the command has to read both pickers when it runs.
        SendMessageW(Item(IDC_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&c.date));
        SendMessageW(Item(IDC_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&c.time));
        // The list keeps growing over the rows, and the count below is meant for this row alone.
        m_boxes.requests.clear();
        m_boxes.answers = {IDYES};
        m_dialog.m_model.SelectFiles();
        // A refusal leaves the file with its old time and shows exactly one box, so the question
        // is not asked either.
        if (c.stamped == 0) {
            EXPECT_EQ(test::ReadFileTimes(file).lastWrite, 1000000000);
            ASSERT_EQ(m_boxes.requests.size(), 1u);
            EXPECT_EQ(m_boxes.requests[0].text, MomentRangeText());
            // The limit is written in local time, so this text is right only where the clock
            // stands at UTC+1 in January.
            EXPECT_NE(m_boxes.requests[0].text.find("dem 19.01.2038, 04:14:07 Uhr."), std::string::npos)
                << m_boxes.requests[0].text << " (a zone other than Berlin?)";
        } else {
            EXPECT_EQ(test::ReadFileTimes(file).lastWrite, c.stamped);
        }
    }
}

TEST_F(Win32Dialog, LinksAreFittedUnderlinedAndShowTheirUrlInTheTip)
{
    for (const auto* link : {&m_dialog.m_webLink, &m_dialog.m_mailLink}) {
        SCOPED_TRACE(link->GetLinkURL());
        ASSERT_NE(link->window(), nullptr);
        wchar_t text[128];
        GetWindowTextW(link->window(), text, 128);
        EXPECT_EQ(Utf8(text), link->GetLinkURL());

        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link->window(), WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfUnderline, 1);

        SIZE extent{};
        const HDC dc = GetDC(link->window());
        // The text has to be measured in the link's own font, as a new device context starts with
        // the system font. The previous font is selected again before the context goes back.
        const HGDIOBJ previous = SelectObject(dc, link->linkFont());
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
        SelectObject(dc, previous);
        ReleaseDC(link->window(), dc);
        RECT client;
        GetClientRect(link->window(), &client);
        // Exactly equal: a larger area would react to the mouse beside the text, a smaller one
        // would cut it.
        EXPECT_EQ(client.right, extent.cx);
        EXPECT_EQ(client.bottom, extent.cy);

        wchar_t tip[128] = {};
        TOOLINFOW tool{};
        // A tool is found by its window together with its number, so both have to match what the
        // link registered. The size field tells the control which form of the structure it gets.
        tool.cbSize = sizeof tool;
        tool.hwnd = link->window();
        tool.uId = 1;
        tool.lpszText = tip;
        SendMessageW(link->tooltip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(Utf8(tip), link->GetLinkURL());
    }
}

// The subclassed static holds the capture while the pointer is over it and gives it up when it
// opens its link and when it loses the keyboard, so no later click elsewhere reaches it.
TEST_F(Win32Dialog, ALinkGivesUpTheCaptureWhenItOpensAndWhenItLosesTheFocus)
{
    const HWND link = m_dialog.m_webLink.window();
    ASSERT_NE(link, nullptr);
    const LPARAM inside = MAKELPARAM(2, 2);
    SendMessageW(link, WM_MOUSEMOVE, 0, inside);
    EXPECT_EQ(GetCapture(), link);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(link, WM_LBUTTONUP, 0, inside);
    EXPECT_EQ(m_opener.opened.size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    SendMessageW(link, WM_MOUSEMOVE, 0, inside);
    EXPECT_EQ(GetCapture(), link);
    SetFocus(link);
    SetFocus(Item(IDC_SELECT_FILES));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(m_opener.opened.size(), 1u);
}

// A static that was given no font draws with the system font: the link keeps its auto-size and is
// fitted to its whole text in that font, so none of it is cut.
TEST_F(Win32Dialog, ALinkWithoutAFontIsFittedToItsWholeTextInTheSystemFont)
{
    const std::wstring text = L"https://chronak.example/eine/lange/Adresse";
    // 20 by 8 pixels is much too small for the text, so the sizes below can only be right if the
    // link has resized the label.
    const HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 20, 8,
                                       m_dialog.window(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(label, nullptr);
    // The precondition of the test: a static answers 0 as long as no font has been set and it
    // draws with the system font.
    ASSERT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), 0);
    {
        // Lives in an inner block, so the link is gone before the label's window is destroyed.
        win32::CHyperLink link;
        ASSERT_TRUE(link.SubclassWindow(label));
        // The missing font must not make the link give up fitting itself to its text.
        EXPECT_NE(link.GetLinkStyle() & CHyperLinkCore::HLS_AUTOSIZE, 0u);

        SIZE extent{};
        const HDC dc = GetDC(label);
        const HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, previous);
        ReleaseDC(label, dc);
        RECT client;
        GetClientRect(label, &client);
        EXPECT_EQ(client.right, extent.cx);
        EXPECT_EQ(client.bottom, extent.cy);
    }
    DestroyWindow(label);
}

TEST_F(Win32Dialog, LinkColourFollowsFocusAndVisit)
{
    const HWND web = m_dialog.m_webLink.window();
    EXPECT_EQ(TextColorOf(web), RGB(0, 0, 255));
    SetFocus(web);
    // The focus outranks the visited state: after the space key the link counts as visited, but
    // its colour changes only when the focus moves to another control.
    EXPECT_EQ(TextColorOf(web), RGB(0, 128, 128));  // active while it has the focus
    // The space key opens the link. The scripted opener records the call, so no browser starts.
    SendMessageW(web, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(m_opener.opened.size(), 1u);
    EXPECT_EQ(m_opener.opened[0].first, "https://chronak.example");
    SetFocus(Item(IDC_SELECT_FILES));
    EXPECT_EQ(TextColorOf(web), RGB(128, 0, 128));  // visited once it has lost the focus
}

TEST_F(Win32Dialog, LinkOpensOnAClickAndTakesTheWholeWindowForTheMouse)
{
    const HWND mail = m_dialog.m_mailLink.window();
    // A static without SS_NOTIFY answers HTTRANSPARENT, and the mouse messages would go to the
    // dialog behind it.
    EXPECT_EQ(SendMessageW(mail, WM_NCHITTEST, 0, MAKELPARAM(0, 0)), HTCLIENT);
    // Pressing the button gives the link the focus without opening it.
    SendMessageW(mail, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(GetFocus(), mail);
    EXPECT_TRUE(m_opener.opened.empty());  // it opens when the button comes up
    SendMessageW(mail, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(m_opener.opened.size(), 1u);
    EXPECT_EQ(m_opener.opened[0].first, "mailto:hi@chronak.example");
    EXPECT_EQ(m_opener.opened[0].second, SW_SHOW);
}

TEST_F(Win32Dialog, LinkShowsTheHandCursorAndHoldsTheMouseWhileHovered)
{
    const HWND web = m_dialog.m_webLink.window();
    // Without this, a cursor that failed to load would go unnoticed below, where null could be
    // compared with null.
    ASSERT_NE(win32::CHyperLink::GetHoverCursor(), nullptr);
    // TRUE tells Windows that the cursor is set; otherwise the default handling would go on and
    // could replace the hand.
    EXPECT_EQ(SendMessageW(web, WM_SETCURSOR, reinterpret_cast<WPARAM>(web), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), win32::CHyperLink::GetHoverCursor());
    SendMessageW(web, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    // With the capture the link also gets moves outside its window, which is how it learns that
    // the mouse has left.
    EXPECT_EQ(GetCapture(), web);
    // Coordinates are signed 16-bit halves of the parameter, so -5 is packed as a WORD and read
    // back as negative.
    SendMessageW(web, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-5), 1));  // left of it
    EXPECT_NE(GetCapture(), web);
}

TEST_F(Win32Dialog, AFailedOpenSoundsTheWarningAndSaysWhy)
{
    // One of the shell's error codes, which are all 32 or less.
    m_opener.result = SE_ERR_NOASSOC;
    SendMessageW(m_dialog.m_webLink.window(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(m_boxes.beeps, 1);
    ASSERT_EQ(m_boxes.requests.size(), 1u);
    // The type also holds the buttons, so it is masked down to the icon.
    EXPECT_EQ(m_boxes.requests[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    // A failed open does not count as a visit, in contrast to the successful one in the colour
    // test.
    EXPECT_FALSE(m_dialog.m_webLink.WasVisited());
}

TEST_F(Win32Dialog, ProgressWindowDisablesTheDialogAndAbbrechenStopsTheRun)
{
    win32::CProgressWindow progress;
    progress.Open(ProgressKind::Stamping);
    ASSERT_NE(progress.window(), nullptr);
    // The window behaves like a modal one: the dialog below takes no input until Close enables it
    // again.
    EXPECT_FALSE(IsWindowEnabled(m_dialog.window()));
    progress.Update(1234, "C:/Daten/Urlaub");
    EXPECT_FALSE(progress.CancelRequested());
    const HWND cancel = GetDlgItem(progress.window(), IDCANCEL);
    wchar_t text[64];
    GetWindowTextW(cancel, text, 64);
    EXPECT_EQ(Utf8(text), "Abbrechen");
    // Posted and not sent, so the click waits in the queue. Nothing else here fetches messages, so
    // CancelRequested has to handle the waiting ones itself before it answers.
    PostMessageW(cancel, BM_CLICK, 0, 0);
    EXPECT_TRUE(progress.CancelRequested());
    progress.Close();
    EXPECT_TRUE(IsWindowEnabled(m_dialog.window()));
}

// The folder line names the folder as Windows writes it.
TEST_F(Win32Dialog, ProgressWindowShowsTheFolderWithBackslashes)
{
    win32::CProgressWindow progress;
    progress.Open(ProgressKind::Stamping);
    ASSERT_NE(progress.window(), nullptr);
    progress.Update(7, "Z:/daten/fotos/ordner_001");
    std::vector<std::string> texts;
    // The callback is a plain function without captures, so the list reaches it through the
    // parameter. Returning TRUE goes on to the next child. The search covers all texts, so it does
    // not depend on which control holds the folder line.
    EnumChildWindows(
        progress.window(),
        [](HWND child, LPARAM found) {
            wchar_t text[256] = {};
            GetWindowTextW(child, text, 256);
            reinterpret_cast<std::vector<std::string>*>(found)->push_back(Utf8(text));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    progress.Close();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Verzeichnis: Z:\\daten\\fotos\\ordner_001"), texts.end())
        << ::testing::PrintToString(texts);
}

// Files and folders dropped from the Explorer become the run's selection: the line says what was
// given, one button stands in place of the two and takes the focus.
TEST_F(Win32Dialog, DroppedPathsBecomeTheSelectionWithTheLineAndTheOneButton)
{
    // The button is created only when paths are given, so at first there is no such control at
    // all, not just a hidden one.
    EXPECT_EQ(Item(IDC_STAMP_GIVEN), nullptr);
    test::TempDir dir;
    test::WriteFile(dir / "a.jpg", "a");
    test::WriteFile(dir / "b.jpg", "b");
    ASSERT_TRUE(CreateDirectoryW(test::Wide(dir / "folder").c_str(), nullptr));
    // The block the shell hands over: DROPFILES, then the wide paths, each ended by a zero, and
    // one zero more.
    std::wstring names;
    // The last name is not on the disk: the line below counts two files and one folder and leaves
    // it out.
    for (const char* name : {"a.jpg", "b.jpg", "folder", "missing.jpg"}) {
        std::wstring path = test::Wide(dir / name);
        std::replace(path.begin(), path.end(), L'/', L'\\');
        names += path;
        names += L'\0';
    }
    names += L'\0';
    // GHND gives movable memory filled with zeros, so the header fields that are not set below are
    // zero.
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    ASSERT_NE(block, nullptr);
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    // The offset of the list from the start of the block. Together with fWide it tells the
    // receiver where the names begin and that they are UTF-16.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    // Copied by size, since the list has zeros between the names.
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    SendMessageW(m_dialog.window(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);  // the dialog frees it
    Pump();

    ASSERT_NE(Item(IDC_STAMP_GIVEN), nullptr);
    EXPECT_TRUE(IsWindowVisible(Item(IDC_STAMP_GIVEN)));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_SELECT_FILES)));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_SELECT_FOLDER)));
    wchar_t text[128] = {};
    GetWindowTextW(Item(IDC_GIVEN_PATHS), text, 128);
    EXPECT_EQ(Utf8(text), "2 Dateien und 1 Verzeichnis übergeben");
    GetWindowTextW(Item(IDC_STAMP_GIVEN), text, 128);
    EXPECT_EQ(Utf8(text), "Datum zuweisen");
    EXPECT_EQ(GetFocus(), Item(IDC_STAMP_GIVEN));
    // First in the tab order, before the date picker.
    EXPECT_EQ(GetNextDlgTabItem(m_dialog.window(), Item(IDC_STAMP_GIVEN), FALSE), Item(IDC_DATE));
}

// Every window of the program at the screen's DPI, run once per DPI by dpi_test.sh, which sets
// the DPI for the session and names it here: each control has room for its text, and a picture
// of each window is kept.
class Win32DialogAtDpi : public Win32Dialog {
protected:
    // The settings are read before the base class creates any window, and without an expected DPI
    // the test is skipped with no dialog made. The base may still skip it for want of a display.
    void SetUp() override
    {
        wchar_t value[32] = {};
        if (GetEnvironmentVariableW(L"CHRONAK_EXPECTED_DPI", value, 32) == 0) {
            GTEST_SKIP() << "no DPI set for the session: run through dpi_test.sh";
        }
        m_expectedDpi = static_cast<UINT>(_wtoi(value));
        wchar_t pictures[MAX_PATH] = {};
        // Pictures are optional: without the variable the path stays empty and Inspect checks
        // without saving.
        if (GetEnvironmentVariableW(L"CHRONAK_PICTURES", pictures, MAX_PATH) > 0) {
            m_pictures = Utf8(pictures);
        }
        Win32Dialog::SetUp();
    }

    // Checked and pictured: "name-DPI.bmp" in the pictures folder.
    void Inspect(HWND window, const std::string& name) const
    {
        const auto fits = test::ControlFits(window);
        // An empty list would have no overflowing control either and pass the next check without
        // anything having been measured.
        EXPECT_FALSE(fits.empty()) << name;
        for (const auto& fit : fits) {
            std::printf("%s at %u DPI: %s\n", name.c_str(), m_expectedDpi, fit.Describe().c_str());
        }
        // Overflowing returns a description of the controls whose text does not fit, so an empty
        // string means that all of them do.
        EXPECT_EQ(test::Overflowing(fits), "") << name << " at " << m_expectedDpi << " DPI";
        if (!m_pictures.empty()) {
            EXPECT_TRUE(test::SaveWindowPicture(window, m_pictures + "/" + name + "-" + std::to_string(m_expectedDpi) +
                                                            ".bmp"))
                << name;
        }
    }

    UINT m_expectedDpi = 0;
    std::string m_pictures;
};

TEST_F(Win32DialogAtDpi, EveryWindowIsAwareOfItsScreensDpiAndHasRoomForEveryText)
{
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE)
        << "the manifest does not make the program aware of each screen's DPI";
    ASSERT_EQ(GetDpiForWindow(m_dialog.window()), m_expectedDpi) << "the session's DPI did not reach the program";
    RECT frame;
    GetWindowRect(m_dialog.window(), &frame);
    std::printf("screen %dx%d, dialog at %ld,%ld, %ldx%ld\n", GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN), frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    Inspect(m_dialog.window(), "dialog");
    {
        win32::CAdvancedDlg extended(m_dialog.m_advanced);
        ASSERT_TRUE(extended.Create(m_dialog.window()));
        ShowWindow(extended.window(), SW_SHOW);
        Pump();
        EXPECT_EQ(GetDpiForWindow(extended.window()), m_expectedDpi);
        Inspect(extended.window(), "extended");
    }

    {
        win32::CProgressWindow progress;
        progress.Open(ProgressKind::Stamping);
        ASSERT_NE(progress.window(), nullptr);
        progress.Update(1234567, "Z:/daten/fotos/ordner_001/unterordner_mit_einem_langen_namen/und_noch_einer");
        Pump();
        EXPECT_EQ(GetDpiForWindow(progress.window()), m_expectedDpi);
        Inspect(progress.window(), "progress");
        progress.Close();
    }

    // A box is modal: it is looked at from another thread while this one runs it.
    win32::CMessageBoxPresenter presenter;
    const DWORD thread = GetCurrentThreadId();
    std::thread looker([this, thread] {
        // The box is the other dialog of the thread.
        std::pair<HWND, HWND> search{m_dialog.window(), nullptr};
        HWND& box = search.second;
        for (int tenth = 0; tenth < 100 && box == nullptr; ++tenth) {
            EnumThreadWindows(
                thread,
                [](HWND window, LPARAM parameter) {
                    auto* found = reinterpret_cast<std::pair<HWND, HWND>*>(parameter);
                    wchar_t className[16] = {};
                    GetClassNameW(window, className, 16);
                    if (window != found->first && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
                        found->second = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (box == nullptr) {
                Sleep(100);
            }
        }
        if (box == nullptr) {
            ADD_FAILURE() << "no box came up";
            return;
        }
        Inspect(box, "box");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    presenter.Show({m_dialog.window(), "Chronak", MomentRangeText(), MB_OK | MB_ICONEXCLAMATION});
    looker.join();
}

// Moved to a screen of another DPI, the dialog gets a font of that size: the link takes it over
// and fits itself to its text again. The parent here keeps the font it is given, as the dialog
// manager keeps the one it makes for the new DPI.
TEST_F(Win32Dialog, ALinkFollowsItsDialogsFontToAnotherDpi)
{
    WNDCLASSEXW parentClass{};
    parentClass.cbSize = sizeof parentClass;
    parentClass.lpszClassName = L"ChronakTestFontKeeper";
    parentClass.hInstance = GetModuleHandleW(nullptr);
    // Keeps the font handle in the window's user data and returns it on WM_GETFONT, which the
    // default procedure does not do for a plain window. The lambda captures nothing, so it can
    // serve as a window procedure.
    parentClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_SETFONT) {
            SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
            return 0;
        }
        if (message == WM_GETFONT) {
            return GetWindowLongPtrW(window, GWLP_USERDATA);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    RegisterClassExW(&parentClass);
    const HWND parent = CreateWindowExW(0, L"ChronakTestFontKeeper", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    const HWND label = CreateWindowExW(0, L"STATIC", L"https://chronak.example", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                       10, 10, 50, 12, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(m_dialog.window(), WM_GETFONT, 0, 0));
    // Parent and label start with the same font, so the first size of the link is that of the
    // dialog's own font.
    SendMessageW(parent, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
    {
        win32::CHyperLink link;
        ASSERT_TRUE(link.SubclassWindow(label));
        link.SetLinkURL("https://chronak.example");
        RECT before;
        GetWindowRect(label, &before);

        LOGFONTW larger{};
        GetObjectW(dialogFont, sizeof larger, &larger);
        // Half as large again, as in a change from 96 to 144 DPI. The sign is kept: -12 becomes
        // -18.
        larger.lfHeight = larger.lfHeight * 3 / 2;
        const HFONT font = CreateFontIndirectW(&larger);
        // Only the parent gets the new font. The label is told nothing but that the DPI has
        // changed and has to fetch the font from its parent, so the parent has to come first.
        SendMessageW(parent, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageW(label, WM_DPICHANGED_AFTERPARENT, 0, 0);

        LOGFONTW taken{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), sizeof taken, &taken);
        // The link uses an underlined copy, not the parent's font itself, so height and underline
        // are compared and not the handles.
        EXPECT_EQ(taken.lfHeight, larger.lfHeight);
        EXPECT_TRUE(taken.lfUnderline);
        RECT after;
        GetWindowRect(label, &after);
        EXPECT_GT(after.right - after.left, before.right - before.left);
        EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
        // Measured over the parent's children, so it fails if the label grew less than its text
        // needs.
        EXPECT_EQ(test::Overflowing(test::ControlFits(parent)), "");
        // The windows go before the font, because a font should not be deleted while a window
        // still uses it.
        DestroyWindow(parent);
        DeleteObject(font);
    }
}

}  // namespace
}  // namespace chronak
