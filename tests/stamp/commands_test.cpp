// The two commands end to end without any toolkit: scripted dialogs and answers, real files.
#include "commands/commands.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/moment_text.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/system_time.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {

constexpr UINT kQuestion = MB_YESNO | MB_ICONEXCLAMATION;
constexpr char kFilesQuestion[] = "Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?";
// The text speaks of an unnamed file, so the stop box does not tell which file ended the run; the
// tests learn that from the write times instead.
constexpr char kAccessDenied[] = "Zugriff auf eine unbenannte Datei wurde verwehrt.";

class CommandTest : public ::testing::Test {
protected:
    TempDir dir;
    // The zone is written out as a rule: one hour ahead of UTC, two from the last Sunday in March
    // to the last in October. 14:30:15 on 16 June is therefore 12:30:15 UTC, which is kJune,
    // whatever zone the machine is set to.
    ScopedTimeZone tz{"CET-1CEST,M3.5.0,M10.5.0/3"};
    ScriptedOpenFileDialog files;
    ScriptedFolderBrowser folders;
    int dialogWindow = 0;  // stands for the main dialog as the owner of every window
    // Just the address matters: it gives a distinct non-null handle that the tests compare with
    // the owner recorded for each window.
    const OwnerWindow dialog = reinterpret_cast<OwnerWindow>(&dialogWindow);
    // Initialised from dialog, so it has to stay declared below it; members are initialised in the
    // order of their declaration.
    ScopedOwnerWindow owner{dialog};

    std::string MakeFile(const std::string& name, mode_t mode = 0644)
    {
        return test::MakeFile(dir / name, "content of " + name, mode);
    }

    static std::int64_t WriteTime(const std::string& path) { return LStat(path).st_mtim.tv_sec; }

    // The day of one value and the time of day of another, as the two pickers hold them.
    static CTimeValue Local(int year, int month, int day, int hour, int minute, int second)
    {
        return CTimeValue::FromLocalFields(year, month, day, hour, minute, second, -1);
    }
    // Each value carries a half that must not show up in the result. The day comes from here and
    // 14:30:15 from JuneTime, which gives kJune; a command that used 09:09:09 or 24 December 1999
    // would miss it.
    static CTimeValue JuneDate() { return Local(2003, 6, 16, 9, 9, 9); }
    static CTimeValue JuneTime() { return Local(1999, 12, 24, 14, 30, 15); }
};

TEST_F(CommandTest, FilesCommandAsksOnceThenStampsEveryChosenFileAndPassesOverAMissingOne)
{
    const std::string a = MakeFile("a.jpg"), b = MakeFile("b.jpg"), other = MakeFile("other");
    files.paths = {a, dir / "missing", b};
    ScriptedMessageBoxes boxes({IDYES}, true);
    RunFilesCommand(JuneDate(), JuneTime());

    EXPECT_EQ(files.calls, 1);
    EXPECT_EQ(files.title, "Bitte Dateien auswählen ... ");
    EXPECT_EQ(files.owner, dialog);
    ASSERT_EQ(boxes.requests.size(), 1u);  // no word about the missing file
    // The question says how many were chosen, the missing one among them.
    EXPECT_EQ(boxes.requests[0].text, std::string(kFilesQuestion) + "\n3 Dateien ausgewählt");
    EXPECT_EQ(boxes.requests[0].type, kQuestion);
    EXPECT_EQ(boxes.requests[0].owner, dialog);
    for (const auto& path : {a, b}) {
        EXPECT_EQ(WriteTime(path), kJune) << path;
        EXPECT_EQ(LStat(path).st_atim.tv_sec, kJune) << path;
    }
    EXPECT_EQ(WriteTime(other), kOld);
}

// A chosen file whose path is one byte too long to be reached is not passed over in silence as
// a missing one is: the run ends with one box that counts it and names it.
TEST_F(CommandTest, AChosenFileTheRunCannotReachIsNamedInTheClosingBox)
{
    // A folder whose path leaves room for a three-letter name and the terminator, no more.
    std::string folder = dir.path();
    // The 5 bytes are a slash, three letters and the terminator. Were PathLimit() 4096, the folder
    // would take 4091 bytes: "/abc" makes 4095 and fits with its terminator, while "/abcd" makes
    // 4096 and needs one byte more.
    const std::size_t target = PathLimit() - 5;
    while (folder.size() < target) {
        // A single name may hold at most 255 bytes on the usual Linux file systems, so the path
        // grows by one nested folder at a time. With 300 bytes still to fill, the first step adds
        // a slash and 255 letters, the second a slash and 43, which meets the target exactly.
        folder += '/' + std::string(std::min<std::size_t>(target - folder.size() - 1, 255), 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    // The full path of abcd is too long for a system call, so creating, checking and removing the
    // files goes through this descriptor with the short names.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const char* name : {"abc", "abcd"}) {
        const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        const timespec old[2] = {{kOld, 0}, {kOld, 0}};
        ::futimens(file, old);
        ::close(file);
    }
    files.paths = {folder + "/abc", folder + "/xyz", folder + "/abcd"};  // xyz: missing
    ScriptedMessageBoxes boxes({IDYES}, true);
    // The script starts with just the Yes for the question. The OK is added when a box with the
    // expected words is on show, so it cannot be used up by some other box.
    boxes.whileShown = [&](const MessageBoxRequest& request) {
        if (request.text.find("Nicht erreichbar") != std::string::npos) {
            boxes.answers.push_front(IDOK);
        }
    };
    RunFilesCommand(JuneDate(), JuneTime());

    ASSERT_EQ(boxes.requests.size(), 2u);
    // The three chosen paths end in three ways: abc is counted as stamped, abcd is counted and
    // named as unreachable, and the missing xyz appears in neither number.
    EXPECT_EQ(boxes.requests[1].text, "1 Datei wurde gestempelt.\nNicht erreichbar war 1 Datei:\n" + folder +
                                          "/abcd\nSie blieben unverändert (kein Zugriff oder Pfad zu lang).");
    EXPECT_EQ(boxes.requests[1].type, MB_OK | MB_ICONEXCLAMATION);
    struct stat st {};
    ASSERT_EQ(::fstatat(fd, "abc", &st, 0), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kJune);
    ASSERT_EQ(::fstatat(fd, "abcd", &st, 0), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kOld);
    ::unlinkat(fd, "abc", 0);
    ::unlinkat(fd, "abcd", 0);
    ::close(fd);
}

TEST_F(CommandTest, TheFirstFailingFileEndsTheRunAndNothingAfterItIsTouched)
{
    const std::string a = MakeFile("a"), locked = MakeFile("b", 0444), c = MakeFile("c");
    files.paths = {a, locked, c};
    ScriptedMessageBoxes boxes({IDYES});
    RunCommand([&] { RunFilesCommand(JuneDate(), JuneTime()); }, true);

    ASSERT_EQ(boxes.requests.size(), 2u);
    // The file error's text as it was, and below it the file it was raised for.
    EXPECT_EQ(boxes.requests[1].text, std::string(kAccessDenied) + "\n" + locked);
    EXPECT_EQ(boxes.requests[1].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(WriteTime(a), kJune);
    EXPECT_EQ(WriteTime(locked), kOld);
    EXPECT_EQ(WriteTime(c), kOld);
}

// A file that cannot be stamped reads the same in chronak-stamp as in the dialog's box: the file
// error's text, and below it the file it was raised for, each line of the program's own.
TEST_F(CommandTest, AFailureReadsTheSameInTheDialogAndInChronakStamp)
{
    if (::access(CHRONAK_STAMP_EXECUTABLE, X_OK) != 0) {
        GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
    }
    const std::string locked = MakeFile("schreibgeschützt.jpg", 0444);
    files.paths = {locked};
    ScriptedMessageBoxes boxes({IDYES});
    RunCommand([&] { RunFilesCommand(JuneDate(), JuneTime()); }, true);
    ASSERT_EQ(boxes.requests.size(), 2u);

    TempDir state;
    ChildEnvironment environment = ChildEnvironment().Set("XDG_STATE_HOME", state.path());
    const std::string output = state / "output";
    ASSERT_EQ(RunProcess({CHRONAK_STAMP_EXECUTABLE, "-m", "@" + std::to_string(kJune), locked}, output, environment),
              1);
    std::string told;
    std::istringstream lines(ReadFile(output));
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.starts_with("chronak-stamp: ")) << line;
        told += (told.empty() ? "" : "\n") + line.substr(std::strlen("chronak-stamp: "));
    }
    EXPECT_EQ(told, boxes.requests[1].text);
    EXPECT_EQ(WriteTime(locked), kOld);
}

TEST_F(CommandTest, CancelledDeclinedOrFailedTouchesNothingAndOnlyAFailureIsNamed)
{
    const std::string file = MakeFile("file");
    files.paths = {file};
    struct Case {
        const char* name;
        bool cancel;
        DWORD failure;
        std::vector<int> answers;
        std::vector<std::pair<std::string, UINT>> boxes;
    };
    const Case cases[] = {
        {"dialog cancelled", true, 0, {}, {}},
        {"question answered No", false, 0, {IDNO}, {{std::string(kFilesQuestion) + "\n1 Datei ausgewählt", kQuestion}}},
        {"question closed", false, 0, {IDCANCEL}, {{std::string(kFilesQuestion) + "\n1 Datei ausgewählt", kQuestion}}},
        {"more chosen than the dialog could hand over", false, FNERR_BUFFERTOOSMALL, {IDOK},
         {{"Es wurden zu viele Dateien auf einmal ausgewählt. Bitte wählen Sie weniger Dateien aus.",
           MB_OK | MB_ICONEXCLAMATION}}},
        {"dialog failed", false, 0xFFFF, {IDOK},
         {{"Die Dateiauswahl ist fehlgeschlagen (Fehlercode 0xFFFF). Es wurde keine Datei geändert.",
           MB_OK | MB_ICONSTOP}}},
        {"invalid name", false, 0x3002, {IDOK},
         {{"Die Dateiauswahl ist fehlgeschlagen (Fehlercode 0x3002). Es wurde keine Datei geändert.",
           MB_OK | MB_ICONSTOP}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.cancel = c.cancel;
        files.failure = c.failure;
        ScriptedMessageBoxes boxes(c.answers, true);
        RunFilesCommand(JuneDate(), JuneTime());
        std::vector<std::pair<std::string, UINT>> shown;
        for (const auto& request : boxes.requests) {
            shown.emplace_back(request.text, request.type);
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(WriteTime(file), kOld);
    }
}

TEST_F(CommandTest, AMomentOutsideTheRangeIsRefusedBeforeAnyWindowAndNothingIsTouched)
{
    const std::string file = MakeFile("file");
    files.paths = {file};
    folders.folder = dir.path();
    // 00:30 on the first day lies before 1970 in UTC here; 01:00:00 is 0, which holds no time.
    for (const CTimeValue time : {Local(1970, 1, 1, 0, 30, 0), Local(1970, 1, 1, 1, 0, 0)}) {
        ScriptedMessageBoxes boxes({}, false);
        // An arbitrary value that the refused folder command has to leave as it is.
        int choice = 7;
        // The date's own 12:00 would be storable, so the refusal must come from the combined
        // moment: 00:30 gives -1800 and 01:00 gives 0.
        RunFilesCommand(Local(1970, 1, 1, 12, 0, 0), time);
        RunFolderCommand(Local(1970, 1, 1, 12, 0, 0), time, choice);
        ASSERT_EQ(boxes.requests.size(), 2u);
        for (const auto& request : boxes.requests) {
            EXPECT_NE(request.text.find("19.01.2038"), std::string::npos) << request.text;
            EXPECT_EQ(request.type, MB_OK | MB_ICONEXCLAMATION);
        }
        EXPECT_EQ(choice, 7);
    }
    // Counted over both rounds: the range check has to come before either dialog opens.
    EXPECT_EQ(files.calls, 0);
    EXPECT_EQ(folders.calls, 0);
    EXPECT_EQ(WriteTime(file), kOld);
}

TEST_F(CommandTest, FolderCommandAsksTheSubfolderQuestionOnceForTheWholeTree)
{
    const std::string top = MakeFile("top");
    for (const char* folder : {"one", "one/deep", "two"}) {
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    }
    const std::string deep = MakeFile("one/deep/file"), second = MakeFile("two/file");
    folders.folder = dir.path();
    ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
    int choice = -1;  // what an earlier run left
    RunFolderCommand(JuneDate(), JuneTime(), choice);

    EXPECT_EQ(folders.title, "Bitte wählen Sie das Verzeichnis ...");
    EXPECT_EQ(folders.owner, dialog);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].text, "Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen ?\n" + dir.path());
    EXPECT_EQ(boxes.requests[1].text,
              "In dem Verzeichnis gibt es Unterverzeichnisse !\nSollen die Unterverzeichnisse mit einbezogen werdden ?");
    EXPECT_EQ(boxes.requests[1].type, kQuestion);
    EXPECT_EQ(choice, 1);
    for (const auto& path : {top, deep, second}) {
        EXPECT_EQ(WriteTime(path), kJune) << path;
    }
}

TEST_F(CommandTest, FolderCommandFailureIsOneStopBoxAndLaterFilesKeepTheirTimes)
{
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    const std::string locked = MakeFile("sub/locked", 0444);
    folders.folder = dir / "sub";
    ScriptedMessageBoxes boxes({IDYES});
    int choice = 0;
    RunCommand([&] { RunFolderCommand(JuneDate(), JuneTime(), choice); }, true);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].text, "Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen ?\n" + *folders.folder);
    EXPECT_EQ(boxes.requests[1].text, std::string(kAccessDenied) + "\n" + locked);
    EXPECT_EQ(boxes.requests[1].type, MB_OK | MB_ICONSTOP);
}


TEST_F(CommandTest, TheMomentIsTheDayOfOnePickerWithTheTimeOfTheOtherWhateverElseTheyHold)
{
    const std::string file = MakeFile("file");
    files.paths = {file};
    folders.folder = dir.path();
    // The zone is an hour ahead of UTC in January, so 04:14:07 on 19 January 2038 is 03:14:07 UTC,
    // or 2147483647, the last second a signed 32-bit value holds. One second later is refused, as
    // is 01:00:00 on 1 January 1970, which is 0, while 01:00:01 gives 1. 31 February and hour 25
    // are refused too, not carried over into the next month or day.
    struct Case {
        SYSTEMTIME date, time;
        std::int64_t stamped;  // kOld: refused with the range box
    };
    // The date picker's own 23:59:59 on the last day lies beyond the range, the time picker's
    // own day before it: neither counts.
    const Case cases[] = {
        {SystemTimeAt(2038, 1, 19, 23, 59, 59), SystemTimeAt(1960, 5, 5, 4, 14, 7), 2147483647},
        {SystemTimeAt(2038, 1, 19, 23, 59, 59), SystemTimeAt(1960, 5, 5, 1, 0, 0), 2147472000},
        {SystemTimeAt(1970, 1, 1, 0, 0, 0), SystemTimeAt(2038, 12, 31, 1, 0, 1), 1},
        {SystemTimeAt(2038, 1, 19, 0, 0, 0), SystemTimeAt(2000, 1, 1, 4, 14, 8), kOld},
        {SystemTimeAt(1970, 1, 1, 12, 0, 0), SystemTimeAt(2000, 1, 1, 1, 0, 0), kOld},
        {SystemTimeAt(2001, 2, 31, 12, 0, 0), SystemTimeAt(2000, 1, 1, 12, 0, 0), kOld},
        {SystemTimeAt(2001, 2, 28, 12, 0, 0), SystemTimeAt(2000, 1, 1, 25, 0, 0), kOld},
        {SystemTimeAt(1969, 6, 15, 12, 0, 0), SystemTimeAt(2000, 1, 1, 12, 0, 0), kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamped);
        for (const bool folder : {false, true}) {
            // An accepted moment leaves its stamp on the file, so the old time is put back before
            // each run; otherwise a later refusal could not be told from a stamp.
            SetTimes(file, kOld, 0, kOld, 0);
            ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
            int choice = 0;
            if (folder) {
                RunFolderCommand(c.date, c.time, choice);
            } else {
                RunFilesCommand(c.date, c.time);
            }
            EXPECT_EQ(WriteTime(file), c.stamped);
            if (c.stamped == kOld) {
                // The single box is the range text itself, so a refused moment never gets as far
                // as the question.
                ASSERT_EQ(boxes.requests.size(), 1u);
                EXPECT_EQ(boxes.requests[0].text, MomentRangeText());
            }
        }
    }
    // A picker whose fields name no day or no time hands none over.
    ScriptedMessageBoxes boxes({}, true);
    boxes.answers = {IDOK};
    // A valid time without a date is refused with the same range box as a moment out of range.
    RunFilesCommand(std::nullopt, SystemTimeAt(2000, 1, 1, 12, 0, 0));
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, MomentRangeText());
}

TEST(RangeBox, NamesTheFirstAndLastStorableSecondOfTheZoneInForce)
{
    // The limits are the seconds 1 and 2147483647 in local time. A TZ rule counts its offset
    // westward, so "<+14>-14" is 14 hours ahead and turns 03:14:07 UTC into 17:14:07, while
    // EST5EDT lies five hours behind and moves both limits to the day before.
    const std::pair<const char*, const char*> cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", "01.01.1970, 01:00:01 Uhr und dem 19.01.2038, 04:14:07 Uhr."},
        {"EST5EDT,M3.2.0,M11.1.0", "31.12.1969, 19:00:01 Uhr und dem 18.01.2038, 22:14:07 Uhr."},
        {"UTC0", "01.01.1970, 00:00:01 Uhr und dem 19.01.2038, 03:14:07 Uhr."},
        {"<+14>-14", "01.01.1970, 14:00:01 Uhr und dem 19.01.2038, 17:14:07 Uhr."},
        {"<+0545>-5:45", "01.01.1970, 05:45:01 Uhr und dem 19.01.2038, 08:59:07 Uhr."},
    };
    for (const auto& [zone, limits] : cases) {
        ScopedTimeZone tz(zone);
        EXPECT_EQ(MomentRangeText(), std::string("Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern.\n"
                                                 "Bitte wählen Sie einen Zeitpunkt zwischen dem ") +
                                         limits)
            << zone;
    }
}

TEST(StartUp, BothPickersShowThePresentMoment)
{
    // The clock is read before and after the call, because a second may pass in between and an
    // exact comparison would then fail now and then.
    const std::time_t before = std::time(nullptr);
    const PickerValues values = InitialPickerValues();
    const std::time_t after = std::time(nullptr);
    // The two pickers must agree to the second; values taken from separate clock readings could
    // differ when a second passes between them.
    EXPECT_EQ(values.date, values.time);
    EXPECT_GE(values.date.GetTime(), before);
    EXPECT_LE(values.date.GetTime(), after);
}

}  // namespace
}  // namespace chronak::test
