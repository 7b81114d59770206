/*
 * Drives PosixFileSystem and the path and errno helpers beside it against real entries in
 * temporary folders, expecting Win32 style answers: attribute words, FILETIME values, handles and
 * GetLastError codes. Most tests make their entries with POSIX calls, act through the file system
 * object and read the result back with a separate LStat, so the tested code does not vouch for
 * itself. A folder argument of nullptr means that the path alone is followed, while the
 * PosixFolderHandle fixture passes a listing's handle and swaps the folder under it. The errno
 * tests share one table and end at the message text a raised error carries.
 */
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/api/file_time.h"
#include "platform/posix/errno_map.h"
#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "tests/support/folder_listing.h"
#include "tests/support/moments.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

using test::kOld;

// A given path keeps every component for the kernel to resolve: only the working folder comes in
// front of a relative one.
TEST(PosixAbsoluteGivenPath, PutsTheWorkingFolderInFrontAndNothingElse)
{
    test::TempDir dir;
    // Declared after dir and so destroyed before it: the working folder is given up first, the
    // folder itself afterwards.
    test::ScopedWorkingFolder cwd(dir.path());
    const std::string here = dir.path();
    // "link/../t.jpg" must stay as written, because for the kernel ".." after a link is the parent
    // of the link's target. Folding it to "t.jpg" by text could name another file. For the same
    // reason "./a//b/" keeps its dot, its doubled slash and its trailing slash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"name", here + "/name"},
        {"link/../t.jpg", here + "/link/../t.jpg"},
        {"./a//b/", here + "/./a//b/"},
        {"/abs/link/../x", "/abs/link/../x"},
        {"..", here + "/.."},
    };
    for (const auto& [given, absolute] : cases) {
        std::string made;
        ASSERT_TRUE(AbsoluteGivenPath(given, made)) << given;
        EXPECT_EQ(made, absolute) << given;
    }
    // A refused path must leave the output string as it was, which the last check of this test
    // relies on after three failing calls.
    std::string made = "unchanged";
    EXPECT_FALSE(AbsoluteGivenPath("", made));
    // The length of 3 is needed: built from the pointer alone, the string would end at the NUL and
    // be the valid name "a".
    EXPECT_FALSE(AbsoluteGivenPath(std::string("a\0b", 3), made));
    // One slash and PATH_MAX letters make PATH_MAX + 1 characters, so even an absolute path that
    // needs nothing put in front is refused for its length.
    EXPECT_FALSE(AbsoluteGivenPath("/" + std::string(PATH_MAX, 'x'), made));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILENAME_EXCED_RANGE});
    EXPECT_EQ(made, "unchanged");
}

TEST(PosixFullPath, IsLexicalAndKeepsBackslashes)
{
    test::TempDir dir;
    test::ScopedWorkingFolder cwd(dir.path());
    PosixFileSystem fs;
    const std::string here = dir.path();
    // Here the path is resolved as text, unlike with AbsoluteGivenPath: "./a/../b" becomes "b" in
    // the working folder without a look at whether "a" exists or is a link. A ".." at the root
    // stays at the root, runs of slashes shrink to one, a trailing slash survives, and a backslash
    // is an ordinary character of a name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"name", here + "/name"},
        {"./a/../b", here + "/b"},
        {"a\\b", here + "/a\\b"},
        {"/a/./b/../c", "/a/c"},
        {"/a//b///c", "/a/b/c"},
        {"/a/b/", "/a/b/"},
        {"/a/b//*.*", "/a/b/*.*"},
        {"/..", "/"},
        {"/", "/"},
        {"//", "/"},
        {"/link-not-resolved/..", "/"},
    };
    for (const auto& [input, expected] : cases) {
        std::string full;
        // The return value is the length without a terminating NUL, so 0 is free to mean failure.
        EXPECT_EQ(fs.FullPathName(input, full), expected.size()) << input;
        EXPECT_EQ(full, expected) << input;
    }
}

TEST(PosixFullPath, FailsForEmptyOverlongAndNulPaths)
{
    PosixFileSystem fs;
    std::string full = "kept";
    // Cleared first, so that an error code left over from an earlier call cannot satisfy the check
    // that some code was set.
    SetLastError(0);
    EXPECT_EQ(fs.FullPathName("", full), 0u);
    EXPECT_NE(GetLastError(), 0u);

    // The limit counts the terminating NUL: one slash and PathLimit() - 2 letters give PathLimit()
    // - 1 characters, the longest path accepted. The "y" added below makes it exactly PathLimit()
    // characters, which is one too many.
    const std::string fits = "/" + std::string(PathLimit() - 2, 'x');  // 4095 characters
    EXPECT_EQ(fs.FullPathName(fits, full), PathLimit() - 1);
    EXPECT_EQ(fs.FullPathName(fits + "y", full), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

    EXPECT_EQ(fs.FullPathName(std::string("/a\0b", 4), full), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(PosixAttributes, FollowTheEntryItself)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain", "x", 0644);
    test::WriteFile(dir / "locked", "x", 0444);
    test::WriteFile(dir / ".hidden", "x", 0600);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "sealed").c_str(), 0555), 0);
    // The link points at the read-only file on purpose: were it followed, the answer would be 0x21
    // instead of the link's own 0x480.
    ASSERT_EQ(symlink("locked", (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);

    PosixFileSystem fs;

    EntryMemo memo;
    // The words are sums of Win32 attribute bits: 0x21 is archive 0x20 with read-only 0x01, 0x22
    // is archive with hidden 0x02 for the leading dot, 0x11 is directory 0x10 with read-only, and
    // 0x480 is reparse point 0x400 with normal 0x80. Read-only follows from the missing write
    // bits, so the expected words are the same when root runs the test.
    const std::vector<std::pair<std::string, DWORD>> cases = {
        {"plain", 0x20}, {"locked", 0x21}, {".hidden", 0x22}, {"folder", 0x10},
        {"sealed", 0x11}, {"link", 0x480}, {"fifo", 0x80},   {"folder/", 0x10},
    };
    for (const auto& [name, expected] : cases) {
        // Both ways of asking, the attribute call and the full lookup, have to agree on the same
        // word for an entry.
        EXPECT_EQ(fs.GetAttributes(nullptr, dir / name, memo), expected) << name;
        FindData entry;
        ASSERT_TRUE(fs.FindEntry(nullptr, dir / name, entry)) << name;
        EXPECT_EQ(entry.dwFileAttributes, expected) << name;
    }
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "missing", memo), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A regular file in the middle of the path is a different error from a missing last name: the
    // kernel reports ENOTDIR here and ENOENT above, and the two codes keep them apart.
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "plain/below", memo), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(PosixAttributes, ReadOnlyIsSetAndClearedThroughTheWriteBits)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x", 0664);
    PosixFileSystem fs;
    EntryMemo memo;
    ASSERT_TRUE(fs.SetAttributes(nullptr, dir / "file", 0x21, memo));
    EXPECT_EQ(test::LStat(dir / "file").st_mode & 07777, 0444u);
    // Clearing read-only gives the write bit back to the owner alone: 0664 became 0444 above, and
    // now becomes 0644, not 0664. The group's bit was lost when read-only was set and is not
    // remembered.
    ASSERT_TRUE(fs.SetAttributes(nullptr, dir / "file", 0x20, memo));
    EXPECT_EQ(test::LStat(dir / "file").st_mode & 07777, 0644u);
    // Bits without a POSIX meaning change nothing.
    ASSERT_TRUE(fs.SetAttributes(nullptr, dir / "file", 0x20 | 0x04 | 0x02 | 0x800, memo));
    EXPECT_EQ(test::LStat(dir / "file").st_mode & 07777, 0644u);
}

TEST(PosixEntry, ReportsSizeTimesAndName)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", std::string(12345, 'z'));
    // The arguments are the access time, then the write time, each as seconds and nanoseconds. A
    // FILETIME counts steps of 100 ns, so the 5 ns of the access time vanish and compare equal to
    // 0 below, while the 700 ns of the write time survive as 7 steps.
    test::SetTimes(dir / "file", 1000000000, 5, 1100000000, 700);
    PosixFileSystem fs;
    FindData entry;
    ASSERT_TRUE(fs.FindEntry(nullptr, dir / "file", entry));
    EXPECT_EQ(entry.nFileSizeLow, 12345u);
    EXPECT_EQ(entry.nFileSizeHigh, 0u);
    EXPECT_EQ(FileTimeTicks(entry.ftLastAccessTime), FileTimeTicks(FileTimeFromUnix(1000000000, 0)));
    EXPECT_EQ(FileTimeTicks(entry.ftLastWriteTime), FileTimeTicks(FileTimeFromUnix(1100000000, 700)));
    EXPECT_EQ(entry.fileName, "file");
    EXPECT_FALSE(fs.FindEntry(nullptr, dir / "missing", entry));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(PosixOpenForTimes, RefusesFoldersReadOnlyAndMissingEntries)
{
    test::TempDir dir;
    test::WriteFile(dir / "locked", "x", 0444);
    test::WriteFile(dir / "file", "x", 0644);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    PosixFileSystem fs;
    // Root passes the kernel's permission checks, so the refusal of the folder and of the 0444
    // file has to come from their type and mode, not from a failed open.
    const std::vector<std::pair<std::string, DWORD>> cases = {
        {"folder", ERROR_ACCESS_DENIED},     // also for root
        {"locked", ERROR_ACCESS_DENIED},     // also for root
        {"missing", ERROR_FILE_NOT_FOUND},
        {"file/below", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& [name, code] : cases) {
        SetLastError(0);
        EXPECT_EQ(fs.OpenForTimes(nullptr, dir / name, {}), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), code) << name;
    }
}

TEST(PosixSetTimes, SetsSecondsExactlyAndLeavesNullTimesAlone)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "content");
    // Both times start with odd nanoseconds, so the checks below can tell a time that was written
    // from one that was left alone.
    test::SetTimes(dir / "file", 1000000000, 123, 1000000000, 456);
    PosixFileSystem fs;
    const HANDLE file = fs.OpenForTimes(nullptr, dir / "file", {});
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME write = FileTimeFromUnix(1234567890, 0);
    // The order is creation, access, write; a null pointer means that this time is to stay.
    ASSERT_TRUE(fs.SetTimes(file, nullptr, nullptr, &write));
    ASSERT_TRUE(fs.CloseHandle(file));
    const struct stat st = test::LStat(dir / "file");
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    // 123 ns is no multiple of 100, so an access time read into a FILETIME and written back would
    // show up here as 100.
    EXPECT_EQ(st.st_atim.tv_nsec, 123);

    EXPECT_FALSE(fs.SetTimes(INVALID_HANDLE_VALUE, nullptr, nullptr, &write));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(fs.CloseHandle(nullptr));
}

TEST(PosixSetTimes, ALinkAndASocketAreStampedAsThemselves)
{
    test::TempDir dir;
    test::WriteFile(dir / "target", "x");
    test::SetTimes(dir / "target", 1000000000, 0, 1000000000, 0);
    ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);

    // A socket cannot be opened with open(), and opening the link in the usual way would reach its
    // target. Both entries therefore need a way to be stamped that does without an ordinary open
    // of the path.
    const test::BoundSocket socket(dir / "socket");

    PosixFileSystem fs;
    const FILETIME when = FileTimeFromUnix(1300000000, 0);
    for (const char* name : {"link", "socket"}) {
        const HANDLE entry = fs.OpenForTimes(nullptr, dir / name, {});
        ASSERT_NE(entry, INVALID_HANDLE_VALUE) << name;
        ASSERT_TRUE(fs.SetTimes(entry, &when, &when, &when)) << name;
        ASSERT_TRUE(fs.CloseHandle(entry));
        EXPECT_EQ(test::LStat(dir / name).st_mtim.tv_sec, 1300000000) << name;
    }
    // The target keeps its old time, which shows that the link was stamped and not followed.
    EXPECT_EQ(test::LStat(dir / "target").st_mtim.tv_sec, 1000000000);
}

TEST(PosixListing, ListsEveryEntryWithDotsAndTypes)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
    PosixFileSystem fs;
    FindData entry;
    // The doubled slash before the pattern is accepted, and "*.*" matches names without a dot too,
    // such as "sub", as it does on Windows.
    const HANDLE find = fs.FindFirst(nullptr, dir.path() + "//*.*", entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // Keyed by name, because a folder hands out its entries in no fixed order.
    std::map<std::string, DWORD> seen;
    // FindFirst has already filled in the first entry, so the body must run before FindNext
    // overwrites it.
    do {
        seen[entry.fileName] = entry.dwFileAttributes;
    } while (fs.FindNext(find, entry));
    // Checked before FindClose, whose own work could replace the code. This code is what tells a
    // finished listing from one that broke off.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(fs.FindClose(find));
    const std::map<std::string, DWORD> expected = {
        {".", 0x10}, {"..", 0x10}, {"file", 0x20}, {"sub", 0x10}, {"link", 0x480}};
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(fs.FindFirst(nullptr, dir / "missing/*.*", entry), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Given the listing of the folder it lies in, an entry is reached in that very folder: after the
// folder was renamed and a link to elsewhere put under its old name, its path leads elsewhere,
// but what the operations read and change is still the entry in the listed folder.
class PosixFolderHandle : public ::testing::Test {
protected:
    test::TempDir dir;
    test::TempDir outside;
    PosixFileSystem fs;

    void SetUp() override
    {
        // The same names in the listed folder and outside, told apart by their sizes.
        for (const auto& [folder, content] : {std::pair{dir / "sub", std::string("in")},
                                              std::pair{outside.path(), std::string("outside")}}) {
            // The outside folder already exists as a TempDir; only "sub" has to be made.
            if (folder != outside.path()) {
                ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            }
            test::WriteFile(folder + "/file", content);
            ASSERT_EQ(symlink("file", (folder + "/link").c_str()), 0);
            ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0644), 0);
            ASSERT_EQ(mkdir((folder + "/inner").c_str(), 0755), 0);
            // The file in "inner" is named after the content, "in" or "outside", so a listing of
            // "inner" tells by that one name which of the two folders was read.
            test::WriteFile(folder + "/inner/" + content, "x");
            for (const char* name : {"file", "link", "fifo"}) {
                test::SetTimes(folder + "/" + name, kOld, 0, kOld, 0);
            }
        }
        // Only the listed folder has this link; it serves to show that a listing's handle does not
        // lead through a link to a folder.
        ASSERT_EQ(symlink("inner", (dir / "sub/to-inner").c_str()), 0);
    }

    // Renames the listed folder away and puts a link to the outside folder in its place.
    void SwapListedFolder()
    {
        // An open handle belongs to the folder itself and goes along with the rename, while the
        // old path now leads through the new link. A test must therefore open its listing before
        // it calls this.
        ASSERT_EQ(rename((dir / "sub").c_str(), (dir / "moved").c_str()), 0);
        ASSERT_EQ(symlink(outside.path().c_str(), (dir / "sub").c_str()), 0);
    }

    std::vector<std::string> Listed(HANDLE parent, const std::string& pattern)
    {
        FindData entry;
        const HANDLE find = fs.FindFirst(parent, pattern, entry);
        if (find == INVALID_HANDLE_VALUE) {
            // A failed FindFirst and a folder without entries both give an empty list, so a test
            // of a refusal calls FindFirst itself.
            return {};
        }
        std::vector<std::string> names;
        do {
            if (entry.fileName != "." && entry.fileName != "..") {
                names.push_back(entry.fileName);
            }
        } while (fs.FindNext(find, entry));
        EXPECT_TRUE(fs.FindClose(find));
        return names;
    }
};

TEST_F(PosixFolderHandle, LookupsAndListingsReadTheEntryInTheListedFolder)
{
    const test::FolderListing listing(dir / "sub");
    SwapListedFolder();
    FindData entry;
    ASSERT_TRUE(fs.FindEntry(listing.handle(), dir / "sub/file", entry));
    // 2 is the length of "in", the content in the listed folder; the 7 further down is the length
    // of "outside", reached by the same path without the handle.
    EXPECT_EQ(entry.nFileSizeLow, 2u);
    EXPECT_EQ(entry.fileName, "file");
    ASSERT_TRUE(fs.FindEntry(nullptr, dir / "sub/file", entry));
    EXPECT_EQ(entry.nFileSizeLow, 7u);

    EntryMemo memo;
    EXPECT_EQ(fs.GetAttributes(listing.handle(), dir / "sub/link", memo), 0x480u);
    ASSERT_TRUE(fs.SetAttributes(listing.handle(), dir / "sub/file", FILE_ATTRIBUTE_READONLY, memo));
    // The changed file is looked up under the folder's new name "moved"; its namesake outside must
    // keep its 0644.
    EXPECT_EQ(test::LStat(dir / "moved/file").st_mode & 07777, 0444u);
    EXPECT_EQ(test::LStat(outside / "file").st_mode & 07777, 0644u);

    // A subfolder opened through its parent's listing is the one in the listed folder, and
    // never one a link leads to; without the listing, the path is followed.
    EXPECT_EQ(Listed(listing.handle(), dir / "sub/inner/*.*"), std::vector<std::string>{"in"});
    EXPECT_EQ(Listed(nullptr, dir / "sub/inner/*.*"), std::vector<std::string>{"outside"});
    FindData first;
    // "to-inner" does lie in the listed folder, but it is a link, so opening it through the handle
    // fails. The next line follows the same link by path and finds "in".
    EXPECT_EQ(fs.FindFirst(listing.handle(), dir / "sub/to-inner/*.*", first), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Listed(nullptr, dir / "moved/to-inner/*.*"), std::vector<std::string>{"in"});
}

TEST_F(PosixFolderHandle, FilesLinksAndFifosAreStampedInTheListedFolder)
{
    const test::FolderListing listing(dir / "sub");
    SwapListedFolder();
    const FILETIME when = FileTimeFromUnix(1300000000, 0);
    for (const char* name : {"file", "link", "fifo"}) {
        // Each entry is stamped once with an empty memo and once with the memo that GetAttributes
        // filled, as both must lead to the same entry.
        for (const bool memoFromLookup : {false, true}) {
            SCOPED_TRACE(std::string(name) + (memoFromLookup ? ", with the lookup's memo" : ""));
            // The round before has already set the new time; without this reset the second round
            // would pass even if it wrote nothing.
            test::SetTimes(dir / "moved" + "/" + name, kOld, 0, kOld, 0);
            EntryMemo memo;
            if (memoFromLookup) {
                ASSERT_NE(fs.GetAttributes(listing.handle(), dir / "sub" + "/" + name, memo),
                          INVALID_FILE_ATTRIBUTES);
            }
            const HANDLE file = fs.OpenForTimes(listing.handle(), dir / "sub" + "/" + name, memo);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(fs.SetTimes(file, &when, &when, &when));
            EXPECT_TRUE(fs.CloseHandle(file));
            EXPECT_EQ(test::LStat(dir / "moved" + "/" + name).st_mtim.tv_sec, 1300000000);
            EXPECT_EQ(test::LStat(outside / name).st_mtim.tv_sec, kOld);
        }
    }
    // The file's rounds came first, so this also shows that resetting the link to kOld afterwards
    // did not reach through to its target.
    EXPECT_EQ(test::LStat(dir / "moved/file").st_mtim.tv_sec, 1300000000);
}

TEST_F(PosixFolderHandle, AHandleThatIsNoListingOrAPathWithoutANameIsRefused)
{
    const test::FolderListing listing(dir / "sub");
    // A valid handle, but one for setting times and not a listing, so it must be refused as a
    // folder.
    const HANDLE file = fs.OpenForTimes(nullptr, dir / "sub/file", {});
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    struct Case {
        HANDLE folder;
        std::string path;
        DWORD error;
    };
    // INVALID_HANDLE_VALUE is not the same as nullptr: it is an error, not a request to follow the
    // path. With a good listing the path must still end in a real name, since "sub/", "." and ".."
    // name no entry inside the folder.
    const std::vector<Case> cases = {
        {file, dir / "sub/file", ERROR_INVALID_HANDLE},
        {INVALID_HANDLE_VALUE, dir / "sub/file", ERROR_INVALID_HANDLE},
        {listing.handle(), dir / "sub/", ERROR_INVALID_NAME},
        {listing.handle(), dir / "sub/.", ERROR_INVALID_NAME},
        {listing.handle(), dir / "sub/..", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EntryMemo memo;
        FindData entry;
        // Cleared before each of the five calls, so that each has to set the code itself and
        // cannot pass on the one its predecessor left.
        SetLastError(0);
        EXPECT_FALSE(fs.FindEntry(c.folder, c.path, entry));
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(fs.GetAttributes(c.folder, c.path, memo), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(fs.SetAttributes(c.folder, c.path, 0, memo));
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(fs.OpenForTimes(c.folder, c.path, memo), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(fs.FindFirst(c.folder, c.path + "/*.*", entry), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(fs.CloseHandle(file));
}

TEST(PosixTime, CalendarFieldsToFileTime)
{
    struct Case {
        WORD year, month, day, hour, minute, second;
        bool ok;
        std::int64_t unixSeconds;
    };
    // The rows sit on the edges: 1601 is the first year a FILETIME can hold, 2147483648 is one
    // second past what 32 signed bits hold, and 2000 is a leap year while 1900 is not. Second 60
    // is refused, so a leap second has no value here. In the failing rows the last column is
    // unused.
    const Case cases[] = {
        {1601, 1, 1, 0, 0, 0, true, -kFileTimeUnixEpochSeconds},
        {1970, 1, 1, 0, 0, 0, true, 0},
        {2003, 6, 16, 12, 30, 15, true, 1055766615},
        {2000, 2, 29, 0, 0, 0, true, 951782400},
        {2038, 1, 19, 3, 14, 8, true, 2147483648LL},
        {2001, 2, 29, 0, 0, 0, false, 0},
        {1900, 2, 29, 0, 0, 0, false, 0},
        {1600, 12, 31, 0, 0, 0, false, 0},
        {2003, 13, 1, 0, 0, 0, false, 0},
        {2003, 1, 0, 0, 0, 0, false, 0},
        {2003, 1, 1, 24, 0, 0, false, 0},
        {2003, 1, 1, 0, 60, 0, false, 0},
        {2003, 1, 1, 0, 0, 60, false, 0},
    };
    PosixFileSystem fs;
    for (const Case& c : cases) {
        SYSTEMTIME st;
        st.wYear = c.year;
        st.wMonth = c.month;
        st.wDay = c.day;
        st.wHour = c.hour;
        st.wMinute = c.minute;
        st.wSecond = c.second;
        FILETIME fileTime;
        EXPECT_EQ(fs.SystemTimeToFileTime(st, fileTime) != FALSE, c.ok) << c.year << "-" << c.month;
        if (c.ok) {
            EXPECT_EQ(UnixSecondsFromFileTime(fileTime), c.unixSeconds) << c.year;
        } else {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
    }
}

// Every row of the map, each error with the code whose text fits it; the texts a user then sees
// are checked further below.
const std::vector<std::pair<int, DWORD>>& ErrnoRows()
{
    // Built on the first call and returned by reference, so begin() and end() taken from two
    // separate calls belong to the same vector.
    static const std::vector<std::pair<int, DWORD>> rows = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},
        {ESTALE, ERROR_INVALID_HANDLE},  // a stale NFS handle: the file is gone on the server
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EROFS, ERROR_WRITE_PROTECT},
        {ENOMEDIUM, ERROR_NOT_READY},
        {ENXIO, ERROR_NOT_READY},
        {ENODEV, ERROR_NOT_READY},
        {EIO, ERROR_CRC},
        {EAGAIN, ERROR_SHARING_VIOLATION},  // a lease another process holds
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {EBUSY, ERROR_SHARING_VIOLATION},
        {ENOLCK, ERROR_LOCK_VIOLATION},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    };
    return rows;
}

TEST(ErrnoMap, EachErrnoTakesTheCodeWhoseTextFits)
{
    for (const auto& [error, code] : ErrnoRows()) {
        EXPECT_EQ(Win32ErrorFromErrno(error), code)
            << "errno " << error << " (" << std::strerror(error) << ")";
    }
    // The numbers Windows gives them.
    EXPECT_EQ(Win32ErrorFromErrno(ENOENT), 2u);
    // The table compares against the named constants and would agree with a wrongly defined one;
    // the bare numbers pin the constants as well.
    EXPECT_EQ(Win32ErrorFromErrno(ESTALE), 6u);
    EXPECT_EQ(Win32ErrorFromErrno(EBUSY), 32u);
    EXPECT_EQ(Win32ErrorFromErrno(ENOLCK), 33u);
    EXPECT_EQ(Win32ErrorFromErrno(ELOOP), 1921u);
}

TEST(ErrnoMap, AnyOtherErrnoKeepsItsNumberAsAnApplicationCode)
{
    // With the rows above this covers every error the system knows: a row the map gains or
    // loses without the table shows here or there.
    for (int error = 1; error < 256; ++error) {
        // Errors that have a row are left to the test above, among them those whose code several
        // errors share.
        const bool listed = std::any_of(ErrnoRows().begin(), ErrnoRows().end(),
                                        [error](const auto& row) { return row.first == error; });
        if (!listed) {
            // The bit marks a code as the application's own and keeps it clear of the system's
            // codes. EPIPE, for one, is 32 on Linux and without the bit would read as
            // ERROR_SHARING_VIOLATION, which is what EBUSY maps to.
            EXPECT_EQ(Win32ErrorFromErrno(error), APPLICATION_ERROR_BIT | static_cast<DWORD>(error))
                << "errno " << error << " (" << std::strerror(error) << ")";
        }
    }
}

TEST(ErrnoMap, EachErrorAStampCanMeetReachesTheUserInFittingWords)
{
    // Two translations run in a row, errno to Win32 code and code to text, and the second merges
    // more: EACCES, EEXIST and EROFS have three different codes but one sentence. No file name is
    // passed, which is why each text speaks of an unnamed file.
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOENT, "eine unbenannte Datei wurde nicht gefunden."},
        {ESTALE, "eine unbenannte Datei wurde nicht gefunden."},
        {EACCES, "Zugriff auf eine unbenannte Datei wurde verwehrt."},
        {EEXIST, "Zugriff auf eine unbenannte Datei wurde verwehrt."},
        {EMFILE, "eine unbenannte Datei konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind."},
        {ETXTBSY, "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten."},
        {EBUSY, "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten."},
        {EAGAIN, "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten."},
        {ENOLCK, "Eine Sperrverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten."},
        {ENXIO, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf eine unbenannte Datei gemeldet."},
        {ENODEV, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf eine unbenannte Datei gemeldet."},
        {ENOMEDIUM, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf eine unbenannte Datei gemeldet."},
        {EIO, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf eine unbenannte Datei gemeldet."},
        {EROFS, "Zugriff auf eine unbenannte Datei wurde verwehrt."},
        {ENOSPC, "Beim Zugriff auf eine unbenannte Datei wurde ein voller Datenträger gemeldet."},
        {ENAMETOOLONG, "eine unbenannte Datei enthält eine ungültige Pfadangabe."},
        // No file text names these more closely than the unknown error does.
        {EINVAL, "Ein unbekannter Fehler ist beim Zugriff auf eine unbenannte Datei aufgetreten."},
        {ENOMEM, "Ein unbekannter Fehler ist beim Zugriff auf eine unbenannte Datei aufgetreten."},
    };
    for (const auto& [error, text] : cases) {
        try {
            RaiseFileError(Win32ErrorFromErrno(error));
            // Reached only if RaiseFileError returns; without it, a code that raises nothing would
            // pass unnoticed.
            ADD_FAILURE() << "nothing raised for errno " << error;
        } catch (const CFileException& e) {
            EXPECT_EQ(std::string(e.what()), text) << "errno " << error << " (" << std::strerror(error) << ")";
        }
    }
}

}  // namespace
}  // namespace chronak
