/*
 * Checks that a fault set with FailAt makes the chosen call fail with the chosen error code while
 * the calls around it still reach real files.
 */
#include "platform/testing/faulty_file_system.h"

#include <gtest/gtest.h>

#include "platform/api/win_errors.h"
#include "tests/support/test_support.h"

namespace chronak::faults {
namespace {

TEST(FaultyFileSystem, FailsExactlyTheChosenCallWithTheChosenCode)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    FaultyFileSystem fs;
    EntryMemo memo;
    fs.FailAt(FsOp::GetAttributes, 2, 1234);
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "file", memo), 0x20u);
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "file", memo), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "file", memo), 0x20u);
    // The failed call is counted too.
    EXPECT_EQ(fs.Calls(FsOp::GetAttributes), 3u);

    // Call number 0 makes both calls below fail until Clear, and code 0 replaces the 77 set
    // beforehand, which gives a failure without an error code.
    fs.FailAt(FsOp::QueryVolume, 0, 0);
    SetLastError(77);
    EXPECT_FALSE(fs.QueryVolume("/"));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_FALSE(fs.QueryVolume("/"));
    fs.Clear();
    EXPECT_TRUE(fs.QueryVolume("/"));
}

TEST(FaultyFileSystem, AFailedCloseStillReleasesTheHandle)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    FaultyFileSystem fs;
    // Counted before the open, so a close that reports failure must still bring the number back
    // down.
    const int before = test::OpenDescriptorCount();
    fs.FailAt(FsOp::CloseHandle, 1, ERROR_INVALID_HANDLE);
    const HANDLE file = fs.OpenForTimes(nullptr, dir / "file", {});
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(test::OpenDescriptorCount(), before + 1);
    EXPECT_FALSE(fs.CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(test::OpenDescriptorCount(), before);
}

}  // namespace
}  // namespace chronak::faults
