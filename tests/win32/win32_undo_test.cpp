// The journal of a run and its undo through the Win32 back-end, on real files: the folder command
// with scripted answers stamps a tree, the undo command puts back every time to the 100 ns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/api/file_time.h"
#include "stamp/commands.h"
#include "stamp/run_journal.h"
#include "stamp/run_history.h"
#include "stamp/undo.h"
#include "tests/support/scripted_ui.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {
namespace {

constexpr std::int32_t kJune = 1055766615;
constexpr std::uint64_t kOldTicks = 126000000001234567;  // 2000-04-14, not on a whole second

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

// %LOCALAPPDATA% for this test alone, so that its journals lie in a folder of its own.
class ScopedLocalAppData {
public:
    explicit ScopedLocalAppData(const std::string& folder)
    {
        if (const wchar_t* old = _wgetenv(L"LOCALAPPDATA")) {
            m_old = old;
        }
        _wputenv((L"LOCALAPPDATA=" + Wide(folder)).c_str());
    }
    ~ScopedLocalAppData() { _wputenv((L"LOCALAPPDATA=" + m_old).c_str()); }
    ScopedLocalAppData(const ScopedLocalAppData&) = delete;
    ScopedLocalAppData& operator=(const ScopedLocalAppData&) = delete;

private:
    std::wstring m_old;  // empty: it was not set, and "NAME=" removes it again
};

class Win32UndoTest : public ::testing::Test {
protected:
    TempFolder dir;
    TempFolder state;
    ScopedLocalAppData localAppData{state.path()};
    RunHistory history;  // a fresh process's
    ScopedRunHistory historyScope{history};
    ScriptedFolderBrowser folders;
    int dialogWindow = 0;
    std::map<std::string, FileTicks> before;

    void SetUp() override { AfxGetApp().m_mainWindow = reinterpret_cast<HWND>(&dialogWindow); }
    void TearDown() override { AfxGetApp().m_mainWindow = nullptr; }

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

    std::vector<std::string> JournalNames() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Wide(state / "Chronak"), error)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

TEST(Win32SavedTimes, EveryTimeComesBackTo100Nanoseconds)
{
    TempFolder dir;
    const std::string file = dir / "file";
    WriteFile(file, "x");
    const FileTicks old{kOldTicks - 5, kOldTicks + 1, kOldTicks + 8765432};
    SetFileTicks(file, old);
    const FileTicks written = ReadFileTicks(file);

    IFileSystem& fs = FileSystem();
    SavedTimes saved;
    ASSERT_TRUE(fs.ReadSavedTimes(nullptr, file, EntryMemo{}, saved)) << GetLastError();
    EXPECT_EQ(saved.lastWrite.nanos, 999999900);
    EXPECT_EQ(saved.lastAccess.nanos, 123456800);
    ASSERT_TRUE(saved.creation);
    EXPECT_FALSE(saved.creationRecord);
    EXPECT_EQ(FileTimeTicks(FileTimeFromUnix(saved.creation->seconds, saved.creation->nanos)), written.creation);

    SetFileTicks(file, {JuneTicks(), JuneTicks(), JuneTicks()});
    ASSERT_TRUE(fs.RestoreSavedTimes(file, saved)) << GetLastError();
    const FileTicks restored = ReadFileTicks(file);
    EXPECT_EQ(restored.lastWrite, old.lastWrite);
    EXPECT_EQ(restored.lastAccess, old.lastAccess);
    const std::string why = WhyCreationIsNotKept();
    if (why.empty()) {
        EXPECT_EQ(restored.creation, old.creation);
    } else {
        std::printf("%s\n", why.c_str());
    }

    // Times a journal line can spell but no file time can hold change nothing.
    const PreciseTime unfit[] = {{-11644473601, 0}, {1LL << 40, 0}, {kJune, 1000000000}, {kJune, -1}};
    for (const PreciseTime& time : unfit) {
        SavedTimes foreign = saved;
        foreign.lastWrite = time;
        EXPECT_FALSE(fs.RestoreSavedTimes(file, foreign)) << time.seconds << "." << time.nanos;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ReadFileTicks(file).lastWrite, old.lastWrite);
    }

    SavedTimes missing;
    EXPECT_FALSE(fs.ReadSavedTimes(nullptr, dir / "missing", EntryMemo{}, missing));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(fs.RestoreSavedTimes(dir / "missing", saved));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32UndoTest, EveryFileGetsItsTimesBackExceptOneTouchedAndOneDeleted)
{
    const std::string root = dir / "tree";
    MakeFolder(root);
    MakeOldTree(root, 12);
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
    const FileTicks touchedTicks{kOldTicks + 77, kOldTicks + 77, kOldTicks + 77};
    SetFileTicks(touched, touchedTicks);
    ASSERT_TRUE(DeleteFileW(Wide(deleted).c_str())) << ::GetLastError();

    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("\n12 Dateien\n"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[1].text,
              "10 Dateien haben ihre früheren Zeiten zurückerhalten.\n\n"
              "2 Dateien unverändert gelassen:\n1 seit dem Lauf geändert\n1 nicht mehr vorhanden");
    const std::string why = WhyCreationIsNotKept();
    for (const auto& [path, old] : before) {
        if (path == deleted) {
            continue;
        }
        const FileTicks now = ReadFileTicks(path);
        const FileTicks& expected = path == touched ? touchedTicks : old;
        EXPECT_EQ(now.lastWrite, expected.lastWrite) << path;
        EXPECT_EQ(now.lastAccess, expected.lastAccess) << path;
        if (why.empty()) {
            EXPECT_EQ(now.creation, expected.creation) << path;
        }
    }
    if (!why.empty()) {
        std::printf("%s\n", why.c_str());
    }
    const auto after = JournalNames();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].ends_with(".undone")) << after[0];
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
    EXPECT_EQ(boxes[1].text,
              "1 Datei hat ihre früheren Zeiten zurückerhalten.\n\n"
              "1 Datei unverändert gelassen:\n1 Zugriff verweigert");
    EXPECT_EQ(ReadFileTicks(locked).lastWrite, JuneTicks());
    EXPECT_EQ(ReadFileTicks(locked).lastAccess, JuneTicks());
    EXPECT_EQ(GetFileAttributesW(Wide(locked).c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReadFileTicks(open).lastWrite, before[open].lastWrite);
    EXPECT_EQ(ReadFileTicks(open).lastAccess, before[open].lastAccess);
}

// A file journaled, stamped and undone here, for the Linux side to check with its own stat (a
// test of its own that follows this one); runs only when that test names the folder. Wine cannot
// query the volume of drive Z:, where the stamp passes a file over: the journal line and the
// stamp are made here, the undo is the command's.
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
        RunJournal journal(history.Folder(), CTimeValue(kJune));
        journal.AboutToChange(nullptr, file, file, EntryMemo{});
        journal.Finish();
        ASSERT_TRUE(journal.Complete());
        ASSERT_EQ(journal.Entries(), 1u);
    }
    SetFileTicks(file, {JuneTicks(), JuneTicks(), JuneTicks()});
    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
}

}  // namespace
}  // namespace chronak::test
