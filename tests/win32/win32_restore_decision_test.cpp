// The undo's decision through the Win32 back-end for entries a run does not leave behind itself:
// a folder a record names, a link in the recorded file's place, and a creation-only record whose
// creation time another program changed since. The same cases run on Linux in
// tests/platform/restore_decision_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/file_time.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {
namespace {

constexpr std::int64_t kRunsMoment = 1055766615;  // 16.06.2003, 14:30:15 Uhr in Berlin
constexpr std::int64_t kBefore = 1000000000;
constexpr std::int64_t kSince = 1100000000;

std::uint64_t Ticks(std::int64_t seconds)
{
    return FileTimeTicks(FileTimeFromUnix(seconds, 0));
}

TEST(Win32RestoreDecision, AFolderARecordNamesIsLeftByItsTimesAndRefusedOnlyWhereTheyAreTheRuns)
{
    TempDir dir;
    const std::string folder = dir / "Fotos";
    MakeFolder(folder);
    SetFileTimes(folder, kBefore);
    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, folder, EntryMemo{}, record)) << GetLastError();
    record.written = {{kRunsMoment, 0}, {kRunsMoment, 0}};

    const struct {
        const char* what;
        std::int64_t now;  // the folder's times when the undo comes
        RestoreOutcome outcome;
        DWORD error;
    } cases[] = {
        {"its times as before", kBefore, RestoreOutcome::AsBefore, 0},
        {"times another program set", kSince, RestoreOutcome::ChangedSince, 0},
        {"the run's times", kRunsMoment, RestoreOutcome::Failed, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFileTimes(folder, c.now);
        EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), c.outcome) << GetLastError();
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(ReadFileTicks(folder).lastWrite, Ticks(c.now));
        EXPECT_EQ(ReadFileTicks(folder).lastAccess, Ticks(c.now));
    }
}

// The file may be behind the link still, and back once the link is gone: kept for a later undo.
TEST(Win32RestoreDecision, ALinkInTheRecordedFilesPlaceIsALinkOnTheWay)
{
    TempDir dir;
    const std::string file = dir / "a.txt", moved = dir / "a2", elsewhere = dir / "elsewhere";
    WriteFile(file, "x");
    MakeFolder(elsewhere);
    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, file, EntryMemo{}, record)) << GetLastError();
    record.written = {{kRunsMoment, 0}, {kRunsMoment, 0}};
    SetFileTimes(file, kRunsMoment);
    ASSERT_TRUE(MoveFileW(Wide(file).c_str(), Wide(moved).c_str())) << ::GetLastError();
    const FolderLink link(file, elsewhere);
    if (!link.WhyNot().empty()) {
        GTEST_SKIP() << link.WhyNot();
    }
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), RestoreOutcome::LinkOnTheWay) << GetLastError();
    EXPECT_EQ(ReadFileTicks(moved).lastWrite, Ticks(kRunsMoment));
}

// A run that set the creation time alone to the file's own last-write time writes no creation
// time of its own in its line: the run wrote that one. A creation time another program set since
// is not the undo's, the run's is taken back.
TEST(Win32RestoreDecision, ACreationTimeTheRunWroteAsTheLastWriteTimeIsTakenBackAndAnotherProgramsStays)
{
    const std::string wine = WineVersion();
    if (!wine.empty()) {
        GTEST_SKIP() << "Wine " << wine << " keeps no creation time (it reads back as the last-write time)";
    }
    TempDir dir;
    const std::string file = dir / "bericht.pdf";
    WriteFile(file, "x");
    SetFileTicks(file, {Ticks(kBefore), Ticks(kBefore), Ticks(kRunsMoment)});
    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, file, EntryMemo{}, record)) << GetLastError();
    record.chosen = {true, false, false};
    record.written = {record.previous.lastAccess, record.previous.lastWrite};

    SetFileTicks(file, {Ticks(kSince), Ticks(kBefore), Ticks(kRunsMoment)});
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), RestoreOutcome::ChangedSince) << GetLastError();
    EXPECT_EQ(ReadFileTicks(file).creation, Ticks(kSince));

    SetFileTicks(file, {Ticks(kRunsMoment), Ticks(kBefore), Ticks(kRunsMoment)});
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), RestoreOutcome::Restored) << GetLastError();
    EXPECT_EQ(ReadFileTicks(file).creation, Ticks(kBefore));
}

}  // namespace
}  // namespace chronak::test
