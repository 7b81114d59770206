// The journal of a run and its undo through the Win32 back-end, on real files: the folder command
// with scripted answers stamps a tree, the undo command puts back every time to the 100 ns on the
// very files the run changed, and leaves every other file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/file_time.h"
#include "platform/api/state_storage.h"
#include "platform/win32/wide_text.h"
#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "stamp/journal_line.h"
#include "stamp/run_journal.h"
#include "stamp/run_history.h"
#include "commands/undo_command.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/win32/win32_call_counter.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {
namespace {

constexpr std::uint64_t kOldTicks = 126000000001234567;  // 2000-04-14, not on a whole second
constexpr char kToRetryOne[] = "\n\n1 Datei bleibt vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal.";
constexpr char kToRetryTwo[] =
    "\n\n2 Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal.";

std::uint64_t JuneTicks()
{
    return FileTimeTicks(FileTimeFromUnix(kJune, 0));
}

// Why creation times cannot be checked here; empty where they can.
std::string WhyCreationIsNotKept()
{
    const std::string wine = WineVersion();
    return wine.empty() ? std::string()
                        : "Wine " + wine + " keeps no creation time (it reads back as the last-write time): "
                                           "the creation times are not checked";
}

// A path as the system spells it at length (no 8.3 short names), by another call than the one
// the journal uses.
std::string LongPath(const std::string& path)
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetLongPathNameW(Wide(path).c_str(), buffer, MAX_PATH * 2);
    EXPECT_TRUE(length > 0 && length < MAX_PATH * 2) << path << ": " << ::GetLastError();
    std::string text;
    EXPECT_TRUE(win32::CorePath(buffer, text));
    return text;
}

// Puts an unrelated file in a path's place in one step, so that it cannot get the replaced one's
// identity back from a file system that reuses it.
void ReplaceWithAnotherFile(const std::string& path)
{
    const std::string other = path + ".new";
    WriteFile(other, "another file");
    ASSERT_TRUE(MoveFileExW(Wide(other).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) << ::GetLastError();
}

TEST(Win32SavedTimes, TheRecordNamesTheFileAsTheSystemReachesIt)
{
    TempDir dir;
    MakeFolder(dir / "Fotos");
    const std::string file = dir / "Fotos/Grüße.jpg";
    WriteFile(file, "x");
    const FileTicks old{kOldTicks - 5, kOldTicks + 1, kOldTicks + 8765432};
    SetFileTicks(file, old);
    const FileTicks written = ReadFileTicks(file);

    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, dir / "FOTOS/./grüße.JPG", EntryMemo{}, record))
        << GetLastError();
    EXPECT_EQ(record.path, LongPath(dir.path()) + "/Fotos/Grüße.jpg");
    const HANDLE handle = CreateFileW(Wide(file).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(handle, &info));
    CloseHandle(handle);
    EXPECT_EQ(record.identity.volume, info.dwVolumeSerialNumber);
    EXPECT_EQ(record.identity.index, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
    EXPECT_EQ(record.previous.lastWrite.nanos, 999999900);
    EXPECT_EQ(record.previous.lastAccess.nanos, 123456800);
    ASSERT_TRUE(record.previous.creation);
    EXPECT_FALSE(record.previous.creationRecord);
    EXPECT_EQ(FileTimeTicks(FileTimeFromUnix(record.previous.creation->seconds, record.previous.creation->nanos)),
              written.creation);

    SetFileTimes(dir / "Fotos", kJune);
    FileRecord folder;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, dir / "Fotos", EntryMemo{}, folder)) << GetLastError();
    EXPECT_EQ(folder.path, LongPath(dir.path()) + "/Fotos");
    EXPECT_EQ(folder.previous.lastWrite.seconds, kJune);

    FileRecord missing;
    EXPECT_FALSE(DefaultFileSystem().ReadSavedTimes(nullptr, dir / "missing", EntryMemo{}, missing));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// What the undo finds on one file, from the record ReadSavedTimes made before the stamp.
TEST(Win32SavedTimes, OnlyTheFileThatStillHasWhatTheRunWroteGetsItsTimesBack)
{
    TempDir dir;
    const std::string file = dir / "file";
    WriteFile(file, "x");
    const FileTicks old{kOldTicks - 5, kOldTicks + 1, kOldTicks + 8765432};
    SetFileTicks(file, old);
    FileRecord before;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, file, EntryMemo{}, before)) << GetLastError();
    before.written = {{kJune, 0}, {kJune, 0}};
    const std::uint64_t june = JuneTicks(), later = JuneTicks() + 10'000'000;

    const struct {
        const char* what;
        FileTicks now;                 // the file's times when the undo comes
        void (*change)(FileRecord&);  // what differs in the record from the one made
        RestoreOutcome outcome;
        bool restored;  // the file then has its old times, else those it had
    } cases[] = {
        {"stamped", {june, june, june}, [](FileRecord&) {}, RestoreOutcome::Restored, true},
        {"stamped, the record's path in other letters", {june, june, june},
         [](FileRecord& r) { r.path = r.path.substr(0, r.path.size() - 4) + "FILE"; }, RestoreOutcome::Restored, true},
        {"its times already back", old, [](FileRecord&) {}, RestoreOutcome::AsBefore, true},
        {"changed after the run", {later, later, later}, [](FileRecord&) {}, RestoreOutcome::ChangedSince, false},
        {"last access changed after the run", {june, later, june}, [](FileRecord&) {}, RestoreOutcome::ChangedSince,
         false},
        {"another file", {june, june, june}, [](FileRecord& r) { ++r.identity.index; }, RestoreOutcome::OtherFile,
         false},
        {"another volume", {june, june, june}, [](FileRecord& r) { ++r.identity.volume; },
         RestoreOutcome::OtherFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFileTicks(file, c.now);
        const FileTicks now = ReadFileTicks(file);
        FileRecord record = before;
        c.change(record);
        EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), c.outcome) << GetLastError();
        const FileTicks after = ReadFileTicks(file);
        const FileTicks& expected = c.restored ? old : now;
        EXPECT_EQ(after.lastWrite, expected.lastWrite);
        EXPECT_EQ(after.lastAccess, expected.lastAccess);
        const std::string why = WhyCreationIsNotKept();
        if (why.empty()) {
            EXPECT_EQ(after.creation, expected.creation);
        }
    }

    // Times a journal line can spell but no file time can hold change nothing.
    SetFileTicks(file, {june, june, june});
    const PreciseTime unfit[] = {{-11644473601, 0}, {1LL << 40, 0}, {kJune, 1000000000}, {kJune, -1}};
    for (const PreciseTime& time : unfit) {
        FileRecord foreign = before;
        foreign.previous.lastWrite = time;
        EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(foreign), RestoreOutcome::Failed) << time.seconds << "." << time.nanos;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ReadFileTicks(file).lastWrite, june);
    }

    // Paths a journal line can hold but no final path is: nothing is opened.
    for (const char* path : {"//./NUL", "//?/C:/file", "relative/file", "/file", "C:file"}) {
        FileRecord foreign = before;
        foreign.path = path;
        EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(foreign), RestoreOutcome::Failed) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << path;
    }

    FileRecord missing = before;
    missing.path = dir / "missing";
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(missing), RestoreOutcome::Failed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    missing.path = dir / "no folder/file";
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(missing), RestoreOutcome::Failed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The stamp's open follows a link to a file, so the journal names what the link leads to; Windows
// shows this only where a user may make links (developer mode).
TEST(Win32SavedTimes, ALinkToAFileIsRecordedAsTheFileTheStampChanges)
{
    const std::string wine = WineVersion();
    if (!wine.empty()) {
        GTEST_SKIP() << "Wine " << wine << " makes no links itself and opens what a link of the Linux side leads "
                                           "to whatever the flags: a link cannot be told from its file here";
    }
    TempDir dir;
    const std::string target = dir / "target.txt", link = dir / "link.txt", dangling = dir / "dangling.txt";
    WriteFile(target, "x");
    for (const auto& [name, to] : {std::pair{link, target}, std::pair{dangling, dir / "missing.txt"}}) {
        if (!CreateSymbolicLinkW(Wide(name).c_str(), Wide(to).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
            GTEST_SKIP() << "no link to a file may be made here: " << ::GetLastError();
        }
    }
    FileRecord viaLink, direct;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, link, EntryMemo{}, viaLink)) << GetLastError();
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, target, EntryMemo{}, direct)) << GetLastError();
    EXPECT_EQ(viaLink, direct);
    EXPECT_EQ(viaLink.path, LongPath(dir.path()) + "/target.txt");
    FileRecord nowhere;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, dangling, EntryMemo{}, nowhere)) << GetLastError();
    EXPECT_EQ(nowhere.path, LongPath(dir.path()) + "/dangling.txt");
}

class Win32UndoTest : public ::testing::Test {
protected:
    TempDir dir;
    TempDir state;
    // A profile whose name is no ANSI text: every journal operation must take it in wide characters.
    std::string local = state / "Jürgen Groß";
    ScopedStateHome stateHome{local};
    RunHistory history;  // a fresh process's
    ScopedRunHistory historyScope{history};
    ScriptedFolderBrowser folders;
    int dialogWindow = 0;
    ScopedOwnerWindow owner{reinterpret_cast<OwnerWindow>(&dialogWindow)};
    std::map<std::string, FileTicks> before;

    void SetUp() override { MakeFolder(local); }

    // Files with distinct times that are not whole seconds, in a folder and a subfolder.
    void MakeOldTree(const std::string& root, int files)
    {
        MakeFolder(root + "/sub");
        for (int n = 0; n < files; ++n) {
            const std::string path = root + (n % 2 == 0 ? "/" : "/sub/") + "file " + std::to_string(n) + ".txt";
            WriteFile(path, "x");
            const auto step = static_cast<std::uint64_t>(n);
            const FileTicks old{kOldTicks - 86400'0000000 + step * 3331, kOldTicks + step * 10'0000000 + 1 + step * 7,
                                kOldTicks - 3600'0000000 + step * 104729};
            SetFileTicks(path, old);
            before[path] = ReadFileTicks(path);
            ASSERT_EQ(before[path].lastWrite, old.lastWrite) << path;
            ASSERT_EQ(before[path].lastAccess, old.lastAccess) << path;
        }
    }

    void StampFolderSayingYes(const std::string& root)
    {
        folders.folder = root;
        int subfolderChoice = 0;
        ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
        RunFolderCommand(CTimeValue(kJune), CTimeValue(kJune), subfolderChoice);
        ASSERT_EQ(boxes.requests.size(), 2u);
    }

    // The undo command answered Ja; the boxes it showed.
    static std::vector<MessageBoxRequest> Undo()
    {
        ScriptedMessageBoxes boxes({IDYES, IDOK});
        UndoLastRun();
        return boxes.requests;
    }

    std::string JournalFolder() const { return local + "/Chronak"; }

    // The journals in the state folder, whatever their state; the undo's lock file is none.
    std::vector<std::string> JournalNames() const
    {
        auto names = StateStorage().List(JournalFolder());
        std::erase_if(names, [](const std::string& name) { return !name.starts_with("run-"); });
        std::sort(names.begin(), names.end());
        return names;
    }

    // What the one journal of the state folder says, read as the program's storage reads it.
    std::optional<JournaledRun> TheJournal() const
    {
        const auto names = JournalNames();
        EXPECT_EQ(names.size(), 1u);
        if (names.size() != 1) {
            return std::nullopt;
        }
        StateFileState state = StateFileState::Failed;
        const auto reader = StateStorage().Open(JournalFolder() + "/" + names[0], state);
        EXPECT_EQ(state, StateFileState::Opened);
        if (!reader) {
            return std::nullopt;
        }
        std::string text(reader->Size(), '\0');
        EXPECT_EQ(reader->ReadAt(0, text), static_cast<std::int64_t>(text.size()));
        return ParseJournal(text);
    }

    void ExpectTimes(const std::string& path, const FileTicks& expected)
    {
        const FileTicks now = ReadFileTicks(path);
        EXPECT_EQ(now.lastWrite, expected.lastWrite) << path;
        EXPECT_EQ(now.lastAccess, expected.lastAccess) << path;
        if (WhyCreationIsNotKept().empty()) {
            EXPECT_EQ(now.creation, expected.creation) << path;
        }
    }

    void ExpectStamped(const std::string& path)
    {
        EXPECT_EQ(ReadFileTicks(path).lastWrite, JuneTicks()) << path;
        EXPECT_EQ(ReadFileTicks(path).lastAccess, JuneTicks()) << path;
    }
};

TEST_F(Win32UndoTest, EveryFileGetsItsTimesBackExceptThoseChangedReplacedGoneOrBusy)
{
    const std::string root = dir / "tree";
    MakeFolder(root);
    MakeOldTree(root, 1000);
    ASSERT_FALSE(HasFailure());
    StampFolderSayingYes(root);
    for (const auto& [path, old] : before) {
        ASSERT_EQ(ReadFileTicks(path).lastWrite, JuneTicks()) << path;
    }
    const auto names = JournalNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("run-") && names[0].ends_with(".journal")) << names[0];

    const std::string touched = root + "/sub/file 5.txt";
    const std::string deleted = root + "/file 8.txt";
    const std::string replaced = root + "/sub/file 9.txt";
    const std::string busy = root + "/file 10.txt";
    const FileTicks touchedTicks{kOldTicks + 77, kOldTicks + 77, kOldTicks + 77};
    SetFileTicks(touched, touchedTicks);
    ASSERT_TRUE(DeleteFileW(Wide(deleted).c_str())) << ::GetLastError();
    // In its place a file that has the very times the run wrote: only which file it is tells.
    ReplaceWithAnotherFile(replaced);
    SetFileTimes(replaced, kJune);
    ASSERT_FALSE(HasFailure());
    {
        FileHolderProcess writer(busy);
        ASSERT_TRUE(writer.Holds());
        const auto boxes = Undo();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].text.find("Gesetzt auf 16.06.2003, "), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("\n1.000 Dateien\n"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[1].text,
                  "996 Dateien haben ihre früheren Zeiten zurückerhalten.\n\n"
                  "4 Dateien unverändert gelassen:\n1 seit dem Lauf geändert\n1 nicht mehr dieselbe Datei\n"
                  "1 nicht mehr vorhanden\n1 von einem anderen Programm geöffnet" +
                      std::string(kToRetryTwo));
    }
    for (const auto& [path, old] : before) {
        if (path == deleted) {
            continue;
        }
        if (path == replaced || path == busy) {
            ExpectStamped(path);
        } else {
            ExpectTimes(path, path == touched ? touchedTicks : old);
        }
    }
    if (!WhyCreationIsNotKept().empty()) {
        std::printf("%s\n", WhyCreationIsNotKept().c_str());
    }
    // The two that could not be reached stay in a journal of their own, in the run's place.
    const auto after = JournalNames();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(after[0].ends_with(".undone")) << after[0];
    EXPECT_TRUE(after[1].ends_with("~1.journal")) << after[1];

    // Once the other program has let go, the next undo takes back what it could not before.
    const auto again = Undo();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(again[0].text.find("\n2 Dateien\n"), std::string::npos) << again[0].text;
    EXPECT_EQ(again[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.\n\n1 Datei unverändert gelassen:\n"
                             "1 nicht mehr vorhanden" +
                                 std::string(kToRetryOne));
    ExpectTimes(busy, before[busy]);
    ExpectStamped(replaced);
}

// Each line names the file by the path on which the system reached it, however the run was told
// the folder: in other letters, or through a link.
// A run and its undo ask each volume once and take each file's entry from the listing that found
// it: the calls of the volume, of a lookup and of the whole look at a file are as many for a tree
// of 40 files as for one of 10, and every file gets its times back all the same.
TEST_F(Win32UndoTest, TheRunAndItsUndoAskTheVolumeAndTheEntryNotOncePerFile)
{
    constexpr int kFiles[] = {10, 40};
    std::map<std::string, unsigned> stamping[2], undoing[2];
    for (int k = 0; k < 2; ++k) {
        const std::string root = dir / ("tree of " + std::to_string(kFiles[k]));
        MakeFolder(root);
        MakeOldTree(root, kFiles[k]);
        ASSERT_FALSE(HasFailure());
        {
            const SystemCallCounter counter;
            ASSERT_TRUE(counter.Counting());
            StampFolderSayingYes(root);
            stamping[k] = counter.Calls();
        }
        for (const auto& [path, ticks] : before) {
            if (path.starts_with(root + "/")) {
                ExpectStamped(path);
            }
        }
        {
            const SystemCallCounter counter;
            Undo();
            undoing[k] = counter.Calls();
        }
        for (const auto& [path, ticks] : before) {
            if (path.starts_with(root + "/")) {
                ExpectTimes(path, ticks);
            }
        }
    }
    EXPECT_EQ(stamping[0], stamping[1]) << "the run";
    EXPECT_EQ(undoing[0], undoing[1]) << "the undo";
}

TEST_F(Win32UndoTest, EachJournalLineNamesTheFileByItsFinalPath)
{
    const std::string root = dir / "Baum";
    MakeFolder(root);
    MakeOldTree(root, 4);
    ASSERT_FALSE(HasFailure());
    const std::string link = dir / "link";
    const FolderLink linked(link, root);
    const std::string& whyNoLink = linked.WhyNot();
    struct Chosen {
        const char* how;
        std::string folder;
    };
    std::vector<Chosen> chosen = {{"in other letters", dir / "BAUM"}};
    if (whyNoLink.empty()) {
        chosen.push_back({"through a link", link});
    } else {
        std::printf("no run through a link: %s\n", whyNoLink.c_str());
    }
    const std::string real = LongPath(dir.path()) + "/Baum";
    for (const auto& c : chosen) {
        SCOPED_TRACE(c.how);
        StampFolderSayingYes(c.folder);
        const auto run = TheJournal();
        ASSERT_TRUE(run);
        std::vector<std::string> paths;
        for (const FileRecord& entry : run->entries) {
            paths.push_back(entry.path);
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (std::vector<std::string>{real + "/file 0.txt", real + "/file 2.txt",
                                                   real + "/sub/file 1.txt", real + "/sub/file 3.txt"}));
        EXPECT_EQ(Undo().size(), 2u);
        for (const auto& [path, old] : before) {
            ExpectTimes(path, old);
        }
        for (const auto& name : JournalNames()) {
            ASSERT_TRUE(StateStorage().Remove(JournalFolder() + "/" + name));
        }
    }
}

// A folder on the way swapped for a link to where it went: the files are the same, but the path
// the journal names no longer leads to them without a link. They stay for a later undo, which
// takes them back once the folder is where it was.
TEST_F(Win32UndoTest, AFolderTurnedIntoALinkLeavesItsFilesAlone)
{
    const std::string root = dir / "tree";
    MakeFolder(root);
    MakeOldTree(root, 4);
    ASSERT_FALSE(HasFailure());
    StampFolderSayingYes(root);
    const std::string moved = root + "/moved";
    ASSERT_TRUE(MoveFileW(Wide(root + "/sub").c_str(), Wide(moved).c_str())) << ::GetLastError();
    std::optional<FolderLink> linked(std::in_place, root + "/sub", moved);
    if (!linked->WhyNot().empty()) {
        GTEST_SKIP() << linked->WhyNot();
    }
    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "2 Dateien haben ihre früheren Zeiten zurückerhalten.\n\n"
                             "2 Dateien unverändert gelassen:\n2 nicht mehr dieselbe Datei\n\n"
                             "2 Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal.");
    for (const char* name : {"file 1.txt", "file 3.txt"}) {
        ExpectStamped(moved + "/" + name);
    }
    for (const char* name : {"file 0.txt", "file 2.txt"}) {
        ExpectTimes(root + "/" + name, before[root + "/" + name]);
    }

    linked.reset();
    ASSERT_TRUE(MoveFileW(Wide(moved).c_str(), Wide(root + "/sub").c_str())) << ::GetLastError();
    const auto again = Undo();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].text, "2 Dateien haben ihre früheren Zeiten zurückerhalten.");
    for (const auto& [path, old] : before) {
        ExpectTimes(path, old);
    }
}

// The undo opens a file as the stamp does, and Windows refuses a read-only file that open.
TEST_F(Win32UndoTest, AFileMadeReadOnlySinceTheRunIsRefusedAndStaysReadOnly)
{
    const std::string why = WhyReadOnlyIsNotRefused();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string root = dir / "tree";
    MakeFolder(root);
    MakeOldTree(root, 2);
    ASSERT_FALSE(HasFailure());
    StampFolderSayingYes(root);
    const std::string locked = root + "/sub/file 1.txt", open = root + "/file 0.txt";
    ASSERT_TRUE(SetFileAttributesW(Wide(locked).c_str(), FILE_ATTRIBUTE_READONLY)) << ::GetLastError();

    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.\n\n"
                             "1 Datei unverändert gelassen:\n1 Zugriff verweigert" +
                                 std::string(kToRetryOne));
    ExpectStamped(locked);
    EXPECT_EQ(GetFileAttributesW(Wide(locked).c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReadFileTicks(open).lastWrite, before[open].lastWrite);
    EXPECT_EQ(ReadFileTicks(open).lastAccess, before[open].lastAccess);
}

// A file journaled, stamped and undone here, for the Linux side to check with its own stat (a
// test of its own that follows this one); runs only when that test names the folder.
TEST_F(Win32UndoTest, LinuxSideUndoesTheRunInTheFolderTheLinuxSideChecks)
{
    const char* folder = std::getenv("CHRONAK_FOLDER_FOR_LINUX_UNDO_CHECK");
    if (folder == nullptr) {
        GTEST_SKIP() << "CHRONAK_FOLDER_FOR_LINUX_UNDO_CHECK not set: run by the test win32_undo_seen_by_linux";
    }
    const std::string file = std::string(folder) + "/undone";
    WriteFile(file, "checked by Linux");
    // 2001-09-09 01:46:40.1234567 UTC, and 1.6419754 s later.
    const std::uint64_t write = FileTimeTicks(FileTimeFromUnix(1000000000, 123456700));
    SetFileTicks(file, {write, write + 16419754, write});
    ASSERT_FALSE(HasFailure());
    {
        RunJournal journal(DefaultFileSystem(), history.Folder(), CTimeValue(kJune));
        journal.AboutToChange(nullptr, file, EntryMemo{}, WrittenTimes{{kJune, 0}, {kJune, 0}});
        SetFileTicks(file, {JuneTicks(), JuneTicks(), JuneTicks()});
        journal.Changed();
        journal.Finish();
        ASSERT_TRUE(journal.Complete());
        ASSERT_EQ(journal.Entries(), 1u);
    }
    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
}

// The file command over a, read-only b and c ends at b, whose line was written before its stamp
// was refused: the question counts the one file the run changed, and the undo leaves b alone
// even once another program has given it the run's moment.
TEST_F(Win32UndoTest, ARunThatEndedAtAReadOnlyFileCountsAndTakesBackOnlyTheFileItChanged)
{
    const std::string why = WhyReadOnlyIsNotRefused();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string a = dir / "a", b = dir / "b", c = dir / "c";
    const FileTicks old{kOldTicks - 5, kOldTicks + 1, kOldTicks + 8765432};
    for (const std::string& path : {a, b, c}) {
        WriteFile(path, "x");
        SetFileTicks(path, old);
        before[path] = ReadFileTicks(path);
    }
    ASSERT_TRUE(SetFileAttributesW(Wide(b).c_str(), FILE_ATTRIBUTE_READONLY)) << ::GetLastError();
    {
        ScriptedOpenFileDialog chooser;
        chooser.paths = {a, b, c};
        ScriptedMessageBoxes answers({IDYES}, true);
        bool refused = false;
        try {
            RunFilesCommand(CTimeValue(kJune));
        } catch (const CFileException&) {
            refused = true;
        }
        ASSERT_TRUE(refused) << "b was not refused";
    }
    ExpectStamped(a);
    ExpectTimes(b, before[b]);
    ExpectTimes(c, before[c]);
    // Another program gives b the run's moment afterwards.
    ASSERT_TRUE(SetFileAttributesW(Wide(b).c_str(), FILE_ATTRIBUTE_NORMAL)) << ::GetLastError();
    SetFileTicks(b, {JuneTicks(), JuneTicks(), JuneTicks()});

    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("\n1 Datei"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
    ExpectTimes(a, before[a]);
    ExpectStamped(b);
    ExpectTimes(c, before[c]);
}

}  // namespace
}  // namespace chronak::test
