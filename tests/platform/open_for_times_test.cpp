// The open for setting times relies on what the look at the same entry read, handed over in its
// memo: it writes to that entry or to none, and a memo never stands for another entry.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/file_time.h"
#include "platform/posix/posix_file_system.h"
#include "platform/api/win_errors.h"
#include "tests/support/folder_listing.h"
#include "tests/support/moments.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

using chronak::test::kOld;

// The journal keeps what the look at an entry read: the stamp may write only to the file looked
// at. A look through a listing opens the file first and so keeps it whatever comes under its name;
// a look by name meets a replacement at the open and leaves it to whoever put it there.
TEST(PosixOpenForTimes, AnEntryReplacedAfterItWasLookedAtIsLeftToWhoeverReplacedIt)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> replace;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const std::string&) {}},
        {"now another file", [](const std::string& p) { test::WriteFile(p, "another"); }},
        {"now a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"now a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
        {"now a link", [](const std::string& p) { ASSERT_EQ(symlink("target", p.c_str()), 0); }},
    };
    PosixFileSystem fs;
    for (const bool throughListing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (throughListing ? ", looked at through the listing" : ", by path"));
            const bool unchanged = std::string(c.name) == "unchanged";
            test::TempDir dir;
            const std::string path = dir / "entry";
            test::MakeFile(dir / "target");
            test::MakeFile(path);
            // A second name keeps the file looked at within reach after its first name is taken.
            ASSERT_EQ(link(path.c_str(), (dir / "looked-at").c_str()), 0);
            std::unique_ptr<test::FolderListing> listing;
            FindData looked;
            if (throughListing) {
                // The listing reads the folder's entries, as a walk does before it stamps them.
                listing = std::make_unique<test::FolderListing>(dir.path());
                while (fs.FindNext(listing->handle(), looked) != FALSE && looked.fileName != "entry") {
                }
                ASSERT_EQ(looked.fileName, "entry");
            }
            const HANDLE folder = listing ? listing->handle() : nullptr;
            ASSERT_TRUE(fs.FindEntry(folder, path, looked));
            EntryMemo memo = looked.memo;
            ASSERT_EQ(fs.GetAttributes(folder, path, memo), FILE_ATTRIBUTE_ARCHIVE);
            if (!unchanged) {
                ASSERT_EQ(unlink(path.c_str()), 0);
                c.replace(path);
                test::SetTimes(path, kOld, 0, kOld, 0);
            }
            const int descriptors = test::OpenDescriptorCount();
            SetLastError(0);
            const HANDLE file = fs.OpenForTimes(folder, path, memo);
            const bool opens = unchanged || throughListing;
            ASSERT_EQ(file != INVALID_HANDLE_VALUE, opens);
            if (opens) {
                const FILETIME when = FileTimeFromUnix(1300000000, 0);
                EXPECT_TRUE(fs.SetTimes(file, &when, &when, &when));
                EXPECT_TRUE(fs.CloseHandle(file));
            } else {
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            }
            memo = {};
            looked = {};
            // The look's own descriptor, if it made one, is gone with the stamp or the memo.
            EXPECT_LE(test::OpenDescriptorCount(), descriptors);
            EXPECT_EQ(test::LStat(dir / "looked-at").st_mtim.tv_sec, opens ? 1300000000 : kOld);
            if (!unchanged) {
                EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, kOld);
            }
            EXPECT_EQ(test::LStat(dir / "target").st_mtim.tv_sec, kOld);
        }
    }
}

TEST(PosixOpenForTimes, WhatTheAttributeLookupSawCountsOnlyForItsOwnEntry)
{
    test::TempDir dir;
    test::WriteFile(dir / "writable", "x", 0644);
    test::WriteFile(dir / "locked", "x", 0444);
    PosixFileSystem fs;
    EntryMemo memo;

    // Another path is looked up afresh.
    ASSERT_NE(fs.GetAttributes(nullptr, dir / "writable", memo), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "locked", memo), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // So is the same path in another folder's terms: here, reached through a listing.
    {
        const test::FolderListing listing(dir.path());
        ASSERT_EQ(chmod((dir / "writable").c_str(), 0444), 0);
        EXPECT_EQ(fs.OpenForTimes(listing.handle(), dir / "writable", memo), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        ASSERT_EQ(chmod((dir / "writable").c_str(), 0644), 0);
    }

    // Made read-only through SetAttributes after the lookup: the memo says so, and it is refused.
    ASSERT_NE(fs.GetAttributes(nullptr, dir / "writable", memo), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(fs.SetAttributes(nullptr, dir / "writable", FILE_ATTRIBUTE_READONLY, memo));
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "writable", memo), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Made writable again through SetAttributes: the memo follows and the open succeeds.
    ASSERT_TRUE(fs.SetAttributes(nullptr, dir / "writable", 0, memo));
    const HANDLE first = fs.OpenForTimes(nullptr, dir / "writable", memo);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.CloseHandle(first));

    // An open given no memo looks again and sees a change made behind the memo's back.
    ASSERT_EQ(chmod((dir / "writable").c_str(), 0444), 0);
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "writable", EntryMemo{}), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The memo FindEntry fills: from it the open needs no look of its own, for this entry only.
TEST(PosixOpenForTimes, FindEntrysMemoStandsForTheEntryFoundAndNoOther)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x", 0644);
    test::WriteFile(dir / "locked", "x", 0444);
    PosixFileSystem fs;
    FindData found;
    ASSERT_TRUE(fs.FindEntry(nullptr, dir / "file", found));
    ASSERT_TRUE(found.memo);

    const HANDLE file = fs.OpenForTimes(nullptr, dir / "file", found.memo);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.CloseHandle(file));
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "locked", found.memo), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // A memo another implementation wrote means nothing here: the entry is looked at afresh.
    ASSERT_EQ(chmod((dir / "file").c_str(), 0444), 0);
    const EntryMemo foreign{&found, found.memo.facts};
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "file", foreign), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Nothing found, nothing known.
    FindData missing;
    EXPECT_FALSE(fs.FindEntry(nullptr, dir / "missing", missing));
    EXPECT_FALSE(missing.memo);
    EntryMemo memo = found.memo;
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "missing", memo), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(memo);
}

}  // namespace
}  // namespace chronak
