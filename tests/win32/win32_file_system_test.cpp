// The Win32 back-end on real files in a temporary folder.
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/api/file_time.h"
#include "tests/support/moments.h"
#include "tests/win32/win32_test_support.h"

namespace chronak {
namespace {

using chronak::test::kOld;
using chronak::test::kJune;

class Win32FileSystemTest : public ::testing::Test {
protected:
    test::TempDir dir;
    IFileSystem& fs = DefaultFileSystem();

    std::string MakeFile(const std::string& name) { return test::MakeFile(dir / name, "content of " + name); }

    // Opens as the stamp does, sets the times, closes; answers the error of the first failure.
    DWORD Stamp(const std::string& path, std::int64_t creation, std::int64_t access, std::int64_t write)
    {
        EntryMemo memo;
        const HANDLE file = fs.OpenForTimes(nullptr, path, memo);
        if (file == INVALID_HANDLE_VALUE) {
            // The error code belongs to the thread and the next system call may replace it, so it
            // is taken at once. No handle exists here, so there is nothing to close.
            return GetLastError();
        }
        const FILETIME c = FileTimeFromUnix(creation, 0), a = FileTimeFromUnix(access, 0),
                       w = FileTimeFromUnix(write, 0);
        // The code is saved before CloseHandle, which could overwrite it. The handle is closed
        // whether or not the times could be set.
        const DWORD error = fs.SetTimes(file, &c, &a, &w) ? ERROR_SUCCESS : GetLastError();
        EXPECT_TRUE(fs.CloseHandle(file));
        return error;
    }
};

TEST_F(Win32FileSystemTest, IsTheDefault)
{
    // A dynamic_cast of a pointer gives null for an object of another type, so a different default
    // fails the check instead of throwing.
    EXPECT_NE(dynamic_cast<Win32FileSystem*>(&DefaultFileSystem()), nullptr);
    EXPECT_EQ(PathLimit(), static_cast<DWORD>(MAX_PATH));
}

TEST_F(Win32FileSystemTest, StampingSetsLastWriteAndLastAccess)
{
    const std::string path = MakeFile("photo.jpg");
    // The three times differ on purpose: with creation at -7, access at +3 and write at 0 seconds
    // from kJune, a swapped pair of arguments would show in the checks below.
    ASSERT_EQ(Stamp(path, kJune - 7, kJune + 3, kJune), ERROR_SUCCESS);
    const test::FileTimes times = test::ReadFileTimes(path);
    EXPECT_EQ(times.lastWrite, kJune);
    EXPECT_EQ(times.lastAccess, kJune + 3);

    // The same times are read a second way, through the back-end's own lookup, which must also
    // give the bare name without the folder.
    FindData entry;
    ASSERT_TRUE(fs.FindEntry(nullptr, path, entry));
    EXPECT_EQ(UnixSecondsFromFileTime(entry.ftLastWriteTime), kJune);
    EXPECT_EQ(UnixSecondsFromFileTime(entry.ftLastAccessTime), kJune + 3);
    EXPECT_EQ(entry.fileName, "photo.jpg");
    EXPECT_EQ(entry.nFileSizeLow, std::string("content of photo.jpg").size());
    EXPECT_EQ(entry.nFileSizeHigh, 0u);
}

TEST_F(Win32FileSystemTest, StampingSetsTheCreationTime)
{
    const std::string wine = test::WineVersion();
    if (!wine.empty()) {
        GTEST_SKIP() << "Wine " << wine << " stores no creation time (it reads back the last-write time); "
                     << "checked only on Windows";
    }
    const std::string path = MakeFile("photo.jpg");
    // Creation lies 7 seconds before the last write, so reading back the write time in its place
    // would fail.
    ASSERT_EQ(Stamp(path, kJune - 7, kJune, kJune), ERROR_SUCCESS);
    EXPECT_EQ(test::ReadFileTimes(path).creation, kJune - 7);
}

TEST_F(Win32FileSystemTest, NullTimesAreLeftAsTheyWere)
{
    const std::string path = MakeFile("a");
    EntryMemo memo;
    const HANDLE file = fs.OpenForTimes(nullptr, path, memo);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    const FILETIME access = FileTimeFromUnix(kJune, 0);
    // Only the access time is passed. The last-write time must stay at kOld, not become zero or
    // the present.
    EXPECT_TRUE(fs.SetTimes(file, nullptr, &access, nullptr));
    EXPECT_TRUE(fs.CloseHandle(file));
    const test::FileTimes times = test::ReadFileTimes(path);
    EXPECT_EQ(times.lastAccess, kJune);
    EXPECT_EQ(times.lastWrite, kOld);
}

TEST_F(Win32FileSystemTest, AFolderCannotBeOpenedForTimes)
{
    test::MakeFolder(dir / "folder");
    EntryMemo memo;
    // Windows opens a folder only when the caller asks for backup semantics; without them the open
    // ends in access denied.
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "folder", memo), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Win32FileSystemTest, AFileAnotherHandleWritesIsASharingViolation)
{
    const std::string path = MakeFile("busy");
    // Another writer that lets others read and write: the stamp's open, which lets others only
    // read, cannot stand beside its write access.
    test::HeldFile writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.IsOpen()) << ::GetLastError();
    EXPECT_EQ(Stamp(path, kJune, kJune, kJune), ERROR_SHARING_VIOLATION);
    // The refusal comes at the open, before SetTimes is reached, so the old time is still there.
    EXPECT_EQ(test::ReadFileTimes(path).lastWrite, kOld);
}

TEST_F(Win32FileSystemTest, AFileAnotherHandleOnlyReadsButSharesNoWritingIsASharingViolation)
{
    const std::string path = MakeFile("read");
    // The conflict runs the other way here: the reader's access would suit the stamp, but its
    // share mode admits no later open for writing.
    test::HeldFile reader(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.IsOpen()) << ::GetLastError();
    EXPECT_EQ(Stamp(path, kJune, kJune, kJune), ERROR_SHARING_VIOLATION);
}

TEST_F(Win32FileSystemTest, AReaderThatSharesWritingLetsTheStampThrough)
{
    const std::string path = MakeFile("shared");
    // Both directions must fit: the stamp lets others read, which covers this handle's access, and
    // this handle shares writing, which covers the stamp's.
    test::HeldFile reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(reader.IsOpen()) << ::GetLastError();
    EXPECT_EQ(Stamp(path, kJune, kJune, kJune), ERROR_SUCCESS);
    EXPECT_EQ(test::ReadFileTimes(path).lastWrite, kJune);
}

TEST_F(Win32FileSystemTest, MissingFileIsNotFound)
{
    EntryMemo memo;
    // The code is checked right after each call, because the next failing call sets its own.
    EXPECT_EQ(fs.OpenForTimes(nullptr, dir / "missing", memo), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    FindData entry;
    EXPECT_FALSE(fs.FindEntry(nullptr, dir / "missing", entry));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fs.GetAttributes(nullptr, dir / "missing", memo), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32FileSystemTest, ReadOnlyAttributeIsSetAndCleared)
{
    const std::string path = MakeFile("locked");
    EntryMemo memo;
    const DWORD before = fs.GetAttributes(nullptr, path, memo);
    // INVALID_FILE_ATTRIBUTES has all bits set, so a failed query must be ruled out before masks
    // are built from the value.
    ASSERT_NE(before, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(before & FILE_ATTRIBUTE_READONLY, 0u);
    // The value read before is passed on with one bit added, so the file's other attributes are
    // kept.
    ASSERT_TRUE(fs.SetAttributes(nullptr, path, before | FILE_ATTRIBUTE_READONLY, memo));
    EXPECT_NE(fs.GetAttributes(nullptr, path, memo) & FILE_ATTRIBUTE_READONLY, 0u);

    ASSERT_TRUE(fs.SetAttributes(nullptr, path, before & ~DWORD{FILE_ATTRIBUTE_READONLY}, memo));
    EXPECT_EQ(fs.GetAttributes(nullptr, path, memo) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(memo);  // this back-end keeps no memo
}

TEST_F(Win32FileSystemTest, ReadOnlyFileIsRefusedWithAccessDenied)
{
    // An empty reason means that read-only files are refused here and the test can run.
    const std::string why = test::WhyReadOnlyIsNotRefused();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string path = MakeFile("locked");
    EntryMemo memo;
    ASSERT_TRUE(fs.SetAttributes(nullptr, path, FILE_ATTRIBUTE_READONLY, memo));
    EXPECT_EQ(Stamp(path, kJune, kJune, kJune), ERROR_ACCESS_DENIED);
    EXPECT_EQ(test::ReadFileTimes(path).lastWrite, kOld);
}

TEST_F(Win32FileSystemTest, ListingGivesDotsAndEveryEntryWithUtf8Names)
{
    MakeFile("Grüße.txt");
    MakeFile("b");
    test::MakeFolder(dir / "sub");
    FindData entry;
    const HANDLE find = fs.FindFirst(nullptr, dir / "*.*", entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << GetLastError();
    // FindFirst has already delivered an entry along with the handle, so the set starts with it; a
    // loop over FindNext alone would lose it.
    std::set<std::string> names{entry.fileName};
    while (fs.FindNext(find, entry)) {
        names.insert(entry.fileName);
        if (entry.fileName == "sub") {
            EXPECT_NE(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        }
    }
    // FindNext returns false at the end and on failure alike, and only the error code tells them
    // apart. It is read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(fs.FindClose(find));
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "Grüße.txt", "b", "sub"}));
}

TEST_F(Win32FileSystemTest, ALookupOfOneEntryIsNoPattern)
{
    MakeFile("a");
    FindData entry;
    // The file "a" would match the star if it were taken as a pattern, so success here would mean
    // that a wildcard got through.
    EXPECT_FALSE(fs.FindEntry(nullptr, dir / "*", entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(Win32FileSystemTest, FullPathNameIsAbsoluteLexicalWithForwardSlashes)
{
    std::string full;
    // The folder "sub" is never created: ".." is resolved in the text alone, without looking at
    // the disk.
    const DWORD length = fs.FullPathName(dir / "sub/../a", full);
    ASSERT_NE(length, 0u) << GetLastError();
    EXPECT_EQ(full, dir / "a");
    EXPECT_EQ(length, full.size());
    EXPECT_EQ(full.find('\\'), std::string::npos);
}

TEST_F(Win32FileSystemTest, FullPathNameFailsBeyondMaxPath)
{
    // The starting text shows that a failed call leaves the output as it was. A name of 300
    // characters is already beyond MAX_PATH, which is 260, whatever the folder.
    std::string full = "unchanged";
    EXPECT_EQ(fs.FullPathName(dir / std::string(300, 'x'), full), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(full, "unchanged");
    EXPECT_EQ(fs.FullPathName("", full), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Win32FileSystemTest, TheVolumeOfTheFolderCanBeQueried)
{
    std::string full;
    ASSERT_NE(fs.FullPathName(dir.path(), full), 0u);
    // The first three characters are the root of the drive, such as "C:/", so the temporary folder
    // has to lie on a drive with a letter.
    EXPECT_TRUE(fs.QueryVolume(full.substr(0, 3))) << full << ": " << GetLastError();
}

TEST_F(Win32FileSystemTest, SystemTimeToFileTimeIsTheSystemsOwn)
{
    // The fields left at zero do no harm: Windows ignores the day of the week in this conversion,
    // and the milliseconds are meant to be zero.
    SYSTEMTIME st{};
    st.wYear = 2003;
    st.wMonth = 6;
    st.wDay = 16;
    st.wHour = 12;
    st.wMinute = 30;
    st.wSecond = 15;
    FILETIME fileTime;
    ASSERT_TRUE(fs.SystemTimeToFileTime(st, fileTime));
    EXPECT_EQ(UnixSecondsFromFileTime(fileTime), kJune);
    // Month 13 is refused, not carried over into January of the next year.
    st.wMonth = 13;
    EXPECT_FALSE(fs.SystemTimeToFileTime(st, fileTime));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32LastError, IsTheSystemsOwn)
{
    // Setting and reading are crossed, once with the plain name and once with the global one, so
    // both must share one error value.
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ::SetLastError(ERROR_DISK_FULL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

// A file stamped here for the Linux side to check with its own stat (a test of its own that
// follows this one); runs only when that test names the file.
TEST(LinuxSide, StampsTheFileTheLinuxSideChecks)
{
    const char* path = std::getenv("CHRONAK_FILE_FOR_LINUX_CHECK");
    if (path == nullptr) {
        GTEST_SKIP() << "CHRONAK_FILE_FOR_LINUX_CHECK not set: run by the test win32_stamp_seen_by_linux";
    }
    test::WriteFile(path, "checked by Linux");
    IFileSystem& fs = DefaultFileSystem();
    EntryMemo memo;
    const HANDLE file = fs.OpenForTimes(nullptr, path, memo);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    const FILETIME access = FileTimeFromUnix(kJune + 1, 0), write = FileTimeFromUnix(kJune, 0);
    EXPECT_TRUE(fs.SetTimes(file, &write, &access, &write)) << GetLastError();
    EXPECT_TRUE(fs.CloseHandle(file));
}

}  // namespace
}  // namespace chronak
