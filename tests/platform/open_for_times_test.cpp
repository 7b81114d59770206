// The open for setting times relies on the type that the attribute lookup read just before on
// the same path; an entry that changed since must still be handled as what it is now.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/api/file_time.h"
#include "platform/posix/posix_file_system.h"
#include "platform/api/win_errors.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

constexpr std::int64_t kOld = 1000000000;

TEST(PosixOpenForTimes, AnEntryReplacedAfterItsAttributesWereReadIsTakenAsItIsNow)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> replace;
        bool opens;       // else access denied
        bool stamped;
        bool keepsOpen;   // a regular file stays open (with its lease) until the handle closes
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const std::string&) {}, true, true, true},
        {"now a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, true, true, false},
        {"now a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, false, false, false},
        {"now a link", [](const std::string& p) { ASSERT_EQ(symlink("target", p.c_str()), 0); }, true, true, false},
    };
    PosixFileSystem fs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "entry";
        test::WriteFile(dir / "target", "x");
        test::SetTimes(dir / "target", kOld, 0, kOld, 0);
        test::WriteFile(path, "x");
        ASSERT_EQ(fs.GetAttributes(path), FILE_ATTRIBUTE_ARCHIVE);
        if (std::string(c.name) != "unchanged") {
            ASSERT_EQ(unlink(path.c_str()), 0);
            c.replace(path);
            test::SetTimes(path, kOld, 0, kOld, 0);
        }
        const int descriptors = test::OpenDescriptorCount();
        SetLastError(0);
        const HANDLE file = fs.OpenForTimes(path);
        ASSERT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
            continue;
        }
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors + (c.keepsOpen ? 1 : 0));
        const FILETIME when = FileTimeFromUnix(1300000000, 0);
        EXPECT_TRUE(fs.SetTimes(file, &when, &when, &when));
        EXPECT_TRUE(fs.CloseHandle(file));
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
        EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, c.stamped ? 1300000000 : kOld);
        EXPECT_EQ(test::LStat(dir / "target").st_mtim.tv_sec, kOld);
    }
}

TEST(PosixOpenForTimes, WhatTheAttributeLookupSawCountsOnlyForItsOwnPathAndOnlyOnce)
{
    test::TempDir dir;
    test::WriteFile(dir / "writable", "x", 0644);
    test::WriteFile(dir / "locked", "x", 0444);
    PosixFileSystem fs;

    // Another path is looked up afresh.
    ASSERT_NE(fs.GetAttributes(dir / "writable"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(fs.OpenForTimes(dir / "locked"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Made read-only through SetAttributes after the lookup: refused.
    ASSERT_NE(fs.GetAttributes(dir / "writable"), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(fs.SetAttributes(dir / "writable", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(fs.OpenForTimes(dir / "writable"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Used once: a second open looks again and sees the change made in between.
    ASSERT_TRUE(fs.SetAttributes(dir / "writable", 0));
    ASSERT_NE(fs.GetAttributes(dir / "writable"), INVALID_FILE_ATTRIBUTES);
    const HANDLE first = fs.OpenForTimes(dir / "writable");
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.CloseHandle(first));
    ASSERT_EQ(chmod((dir / "writable").c_str(), 0444), 0);
    EXPECT_EQ(fs.OpenForTimes(dir / "writable"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
}  // namespace chronak
