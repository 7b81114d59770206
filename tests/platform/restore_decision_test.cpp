// The undo's decision on Linux for entries a run does not leave behind itself: a folder a record
// names, and a creation-only record whose value another program changed since. The same cases
// run through the Win32 back-end in tests/win32/win32_restore_decision_test.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/file_time.h"
#include "platform/api/win_errors.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {

constexpr std::int64_t kRunsMoment = 1055766615;  // 16.06.2003, 14:30:15 Uhr in Berlin
constexpr std::int64_t kBefore = 1000000000;
constexpr std::int64_t kSince = 1100000000;

// A folder is never stamped, so a line of one is judged as any entry's: by its times. Only
// where they are the run's would anything be put back, and there the stamp's refusal of a folder
// holds.
TEST(RestoreDecision, AFolderARecordNamesIsLeftByItsTimesAndRefusedOnlyWhereTheyAreTheRuns)
{
    TempDir dir;
    const std::string folder = dir / "Fotos";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    SetTimes(folder, kBefore, 5, kBefore, 5);
    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, folder, EntryMemo{}, record)) << GetLastError();
    record.written = {{kRunsMoment, 0}, {kRunsMoment, 0}};

    const struct {
        const char* what;
        std::int64_t now;  // the folder's two times when the undo comes
        long nanos;
        RestoreOutcome outcome;
        DWORD error;
    } cases[] = {
        {"its times as before", kBefore, 5, RestoreOutcome::AsBefore, 0},
        {"times another program set", kSince, 0, RestoreOutcome::ChangedSince, 0},
        {"the run's times", kRunsMoment, 0, RestoreOutcome::Failed, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetTimes(folder, c.now, c.nanos, c.now, c.nanos);
        EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), c.outcome) << GetLastError();
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(LStat(folder).st_mtim.tv_sec, c.now);
        EXPECT_EQ(LStat(folder).st_atim.tv_nsec, c.nanos);
    }
}

// A run that set the creation time alone to the file's own last-write time writes no creation
// time of its own in its line: the run wrote that one. A value another program wrote since is
// not the undo's, the run's value is taken back.
TEST(RestoreDecision, ACreationTimeTheRunWroteAsTheLastWriteTimeIsTakenBackAndAnotherProgramsStays)
{
    TempDir dir;
    const std::string file = dir / "bericht.pdf";
    WriteFile(file, "x");
    SetTimes(file, kBefore, 0, kRunsMoment, 0);
    if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << dir.path() << " keeps no user attributes: Linux keeps a creation time nowhere else";
    }
    ::removexattr(file.c_str(), "user.probe");
    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, file, EntryMemo{}, record)) << GetLastError();
    ASSERT_FALSE(record.previous.creationRecord);
    record.chosen = {true, false, false};
    record.written = {record.previous.lastAccess, record.previous.lastWrite};

    // The stamp's own write of the run's creation time, and then another program's value.
    const HANDLE stamp = DefaultFileSystem().OpenForTimes(nullptr, file, EntryMemo{});
    ASSERT_NE(stamp, INVALID_HANDLE_VALUE) << GetLastError();
    const FILETIME runs = FileTimeFromUnix(kRunsMoment, 0);
    ASSERT_TRUE(DefaultFileSystem().SetTimes(stamp, &runs, nullptr, nullptr)) << GetLastError();
    DefaultFileSystem().CloseHandle(stamp);
    const std::optional<std::string> runsValue = DosAttribOf(file);
    ASSERT_TRUE(runsValue);

    const std::string other(runsValue->size(), '\x07');
    ASSERT_EQ(::setxattr(file.c_str(), "user.DOSATTRIB", other.data(), other.size(), 0), 0);
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), RestoreOutcome::ChangedSince) << GetLastError();
    EXPECT_EQ(DosAttribOf(file), other);

    ASSERT_EQ(::setxattr(file.c_str(), "user.DOSATTRIB", runsValue->data(), runsValue->size(), 0), 0);
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), RestoreOutcome::Restored) << GetLastError();
    EXPECT_FALSE(DosAttribOf(file));
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, kRunsMoment);
}

}  // namespace
}  // namespace chronak::test
