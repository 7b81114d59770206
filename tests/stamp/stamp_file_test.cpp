#include "stamp/file_status.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "tests/support/moments.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

using faults::FaultyFileSystem;
using faults::FsOp;

using chronak::test::kOld;

class StampFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Central European rules spelled out, so the result does not depend on the machine's zone:
    // UTC+1, and UTC+2 from the last Sunday in March to the last Sunday in October.
    test::ScopedTimeZone tz{"CET-1CEST,M3.5.0,M10.5.0/3"};

    std::string MakeFile(const std::string& name, mode_t mode = 0644, const std::string& content = "x")
    {
        return test::MakeFile(dir / name, content, mode);
    }

    // Compares whole seconds only. The status is that of the entry itself, so a link is not
    // followed.
    static void ExpectUntouched(const std::string& path)
    {
        const struct stat st = test::LStat(path);
        EXPECT_EQ(st.st_mtim.tv_sec, kOld) << path;
        EXPECT_EQ(st.st_atim.tv_sec, kOld) << path;
    }

    // Nanoseconds must be zero as well: a moment is a whole second, and no fraction of an earlier
    // time may remain.
    static void ExpectStamped(const std::string& path, std::int32_t moment)
    {
        const struct stat st = test::LStat(path);
        EXPECT_EQ(st.st_mtim.tv_sec, moment) << path;
        EXPECT_EQ(st.st_mtim.tv_nsec, 0) << path;
        EXPECT_EQ(st.st_atim.tv_sec, moment) << path;
        EXPECT_EQ(st.st_atim.tv_nsec, 0) << path;
    }

    // Runs StampFile and answers the message of the file error it raised ("" for none).
    static std::string StampMessage(const std::string& path, CTimeValue moment, int* cause = nullptr,
                                    IFileSystem& fs = DefaultFileSystem())
    {
        try {
            StampFile({fs}, path, moment);
        } catch (const CFileException& e) {
            if (cause) {
                *cause = e.m_cause;
            }
            std::string message;
            e.GetErrorMessage(message);
            return message;
        }
        return {};
    }
};

TEST_F(StampFileTest, SetsBothTimesToTheMomentInSummerAndWinterAndKeepsContentAndMode)
{
    const std::string content(100000, 'q');
    for (const std::int32_t moment : {1055766615 /* June */, 1041379215 /* January */}) {
        const std::string path = MakeFile("photo.jpg", 0640, content);
        StampFile({}, path, CTimeValue(moment));
        ExpectStamped(path, moment);
        EXPECT_EQ(test::ReadFile(path), content);
        EXPECT_EQ(test::LStat(path).st_mode & 07777, 0640u);
    }
}

TEST_F(StampFileTest, ReadOnlyFileIsAccessDeniedAndStaysAsItWas)
{
    const std::string path = MakeFile("locked", 0444);
    int cause = -1;
    EXPECT_EQ(StampMessage(path, CTimeValue(1055766615), &cause),
              "Zugriff auf eine unbenannte Datei wurde verwehrt.");
    EXPECT_EQ(cause, CFileException::accessDenied);
    ExpectUntouched(path);
    EXPECT_EQ(test::LStat(path).st_mode & 07777, 0444u);
}

// Read-only means no write bit at all, as Windows has it: root is refused such a file too, and a
// file anybody may write is root's to stamp. The owner is held by the system's own rule.
TEST_F(StampFileTest, ReadOnlyIsAFileWithoutAnyWriteBitForRootAndTheOwnerAlike)
{
    const bool root = ::geteuid() == 0;
    // Setting a user attribute on this file shows whether the folder's file system supports them.
    // Without that support the owner cases below cannot all be expected to be refused.
    const std::string probe = MakeFile("probe");
    // The owner's refusal of a file it may not write comes from the attribute write.
    const bool attributes = ::setxattr(probe.c_str(), "user.chronak-probe", "1", 1, 0) == 0;
    const struct {
        mode_t mode;
        bool stampedByRoot;
        bool stampedByOwner;
    } cases[] = {
        {0644, true, true},
        {0464, true, false},  // the group may write, its owner may not
        {0446, true, false},  // only others may write
        {0444, false, false},
        {0555, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "mode 0" << c.mode << (root ? " as root" : " as owner"));
        const bool stamped = root ? c.stampedByRoot : c.stampedByOwner;
        // Skips just the owner cases that depend on the attribute write. Mode 0464 & 0222 gives
        // 0020, so the file does not count as read-only and nothing else would refuse it. Mode
        // 0444 & 0222 gives 0 and is still checked.
        if (!root && !stamped && (c.mode & 0222) != 0 && !attributes) {
            std::printf("%s takes no user attributes: its owner may set the times of mode 0%o\n",
                        dir.path().c_str(), static_cast<unsigned>(c.mode));
            continue;
        }
        // The octal mode goes into the name, 0644 giving mode644, so each case has a file of its
        // own and never has to rewrite a read-only one.
        std::ostringstream name;
        name << "mode" << std::oct << c.mode;
        const std::string path = MakeFile(name.str(), c.mode);
        int cause = -1;
        const std::string message = StampMessage(path, CTimeValue(1055766615), &cause);
        if (stamped) {
            EXPECT_EQ(message, "");
            ExpectStamped(path, 1055766615);
        } else {
            EXPECT_EQ(message, "Zugriff auf eine unbenannte Datei wurde verwehrt.");
            EXPECT_EQ(cause, CFileException::accessDenied);
            ExpectUntouched(path);
        }
        EXPECT_EQ(test::LStat(path).st_mode & 07777, c.mode);
    }
}

TEST_F(StampFileTest, FileAnotherProcessWritesIsASharingViolation)
{
    const std::string path = MakeFile("busy");
    // The writer stays in scope to the end of the test, so the file is still held while StampFile
    // runs.
    test::FileHolder writer(path, true);
    int cause = -1;
    EXPECT_EQ(StampMessage(path, CTimeValue(1055766615), &cause),
              "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten.");
    EXPECT_EQ(cause, CFileException::sharingViolation);
    ExpectUntouched(path);
}

TEST_F(StampFileTest, MissingFileIsPassedOverAndADirectoryIsAccessDenied)
{
    // An empty message means that no file error was raised: a file already missing when its status
    // is read is skipped silently.
    EXPECT_EQ(StampMessage(dir / "missing", CTimeValue(1055766615)), "");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    test::SetTimes(dir / "folder", kOld, 0, kOld, 0);
    int cause = -1;
    StampMessage(dir / "folder", CTimeValue(1055766615), &cause);
    EXPECT_EQ(cause, CFileException::accessDenied);
    ExpectUntouched(dir / "folder");
}

TEST_F(StampFileTest, FileThatVanishesBetweenTheHalvesIsNotFound)
{
    const std::string path = MakeFile("fleeting");
    FaultyFileSystem fs;
    fs.beforeCall = [&](FsOp op, const std::string&) {
        if (op == FsOp::GetAttributes) {
            unlink(path.c_str());
        }
    };
    EXPECT_EQ(StampMessage(path, CTimeValue(1055766615), nullptr, fs), "eine unbenannte Datei wurde nicht gefunden.");
}

TEST_F(StampFileTest, LinkIsStampedAsItselfAndFifoWithoutBlocking)
{
    const std::string target = MakeFile("target");
    ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
    for (const char* name : {"link", "fifo", "dangling"}) {
        StampFile({}, dir / name, CTimeValue(1055766615));
        ExpectStamped(dir / name, 1055766615);
    }
    ExpectUntouched(target);
}

TEST_F(StampFileTest, MomentZeroWritesNoTime)
{
    const std::string path = MakeFile("file");
    // Zero is neither an error nor a stamp to 1970: the call returns normally and the old times
    // stay.
    EXPECT_EQ(StampMessage(path, CTimeValue(0)), "");
    ExpectUntouched(path);
}

TEST_F(StampFileTest, AttributesChangedBetweenTheHalvesAreWrittenBack)
{
    // Turned read-only after the status was read: the bit is cleared first, then the times set.
    const std::string path = MakeFile("file");
    FaultyFileSystem fs;
    fs.attributesLookAgain = true;
    fs.beforeCall = [&](FsOp op, const std::string&) {
        if (op == FsOp::GetAttributes) {
            chmod(path.c_str(), 0444);
        }
    };
    {
        StampFile({fs}, path, CTimeValue(1055766615));
    }
    ExpectStamped(path, 1055766615);
    EXPECT_EQ(test::LStat(path).st_mode & 0200, 0200u);

    // Read-only when read, writable when written: the times first, then read-only again.
    const std::string other = MakeFile("other", 0444);
    fs.beforeCall = [&](FsOp op, const std::string&) {
        if (op == FsOp::GetAttributes) {
            chmod(other.c_str(), 0644);
        }
    };
    {
        StampFile({fs}, other, CTimeValue(1055766615));
    }
    ExpectStamped(other, 1055766615);
    EXPECT_EQ(test::LStat(other).st_mode & 0222, 0u);
}

TEST_F(StampFileTest, AFailureAtEachWriteStepRaisesItsMappedCause)
{
    struct Case {
        FsOp op;
        DWORD code;
        int cause;
        bool attributesChange;  // make the file read-only between the halves
    };
    const std::vector<Case> cases = {
        {FsOp::GetAttributes, ERROR_ACCESS_DENIED, CFileException::accessDenied, false},
        {FsOp::GetAttributes, 0, CFileException::genericException, false},
        {FsOp::SetAttributes, ERROR_WRITE_PROTECT, CFileException::accessDenied, true},
        {FsOp::SetAttributes, 0, CFileException::genericException, true},
        {FsOp::SystemTimeToFileTime, ERROR_INVALID_PARAMETER, CFileException::genericException, false},
        {FsOp::SystemTimeToFileTime, 0, CFileException::genericException, false},
        {FsOp::OpenForTimes, ERROR_SHARING_VIOLATION, CFileException::sharingViolation, false},
        {FsOp::OpenForTimes, ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles, false},
        {FsOp::OpenForTimes, 0, CFileException::genericException, false},
        {FsOp::SetTimes, ERROR_CRC, CFileException::hardIO, false},
        {FsOp::SetTimes, ERROR_DISK_FULL, CFileException::diskFull, false},
        {FsOp::SetTimes, 0, CFileException::genericException, false},
        {FsOp::CloseHandle, ERROR_INVALID_HANDLE, CFileException::fileNotFound, false},
        {FsOp::CloseHandle, 0, CFileException::genericException, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(faults::FsOpName(c.op)) + " code " + std::to_string(c.code));
        const std::string path = MakeFile("file");
        FaultyFileSystem fs;
        fs.FailAt(c.op, 1, c.code);
        if (c.attributesChange) {
            fs.attributesLookAgain = true;
            fs.beforeCall = [&](FsOp op, const std::string&) {
                if (op == FsOp::GetAttributes) {
                    chmod(path.c_str(), 0444);
                }
            };
        }
        const int descriptors = test::OpenDescriptorCount();
        int cause = -1;
        {
            EXPECT_NE(StampMessage(path, CTimeValue(1055766615), &cause, fs), "");
        }
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
        if (c.op != FsOp::CloseHandle) {
            ExpectUntouched(path);
        }
        chmod(path.c_str(), 0644);
    }
}

TEST_F(StampFileTest, ReadStatusFillsTheRecord)
{
    const std::string path = MakeFile(".Hidden", 0444, std::string(4321, 'a'));
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    FileStatus status;
    const bool read = ReadFileStatus(DefaultFileSystem(), "./sub/../.Hidden", status);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_FALSE(read) << "the lookup takes the path as given, and ./sub does not exist";
    EXPECT_EQ(status.m_fullName, path);

    ASSERT_TRUE(ReadFileStatus(DefaultFileSystem(), path, status));
    EXPECT_EQ(status.m_attribute, 0x23);
    EXPECT_EQ(status.m_size, 4321);
    EXPECT_EQ(status.m_mtime.GetTime(), kOld);
    EXPECT_EQ(status.m_atime.GetTime(), kOld);
    EXPECT_NE(status.m_ctime.GetTime(), 0);  // birth time, or the last-write time without one
    EXPECT_EQ(status.m_fullName, path);
}

TEST_F(StampFileTest, PathBeyondThePlatformLimitIsPassedOver)
{
    const std::string tooLong = dir.path() + "/" + std::string(5000, 'n');
    FileStatus status;
    status.m_fullName = "stale";
    EXPECT_FALSE(ReadFileStatus(DefaultFileSystem(), tooLong, status));
    EXPECT_TRUE(status.m_fullName.empty());
    EXPECT_EQ(StampMessage(tooLong, CTimeValue(1055766615)), "");

    FaultyFileSystem fs;
    fs.FailAt(FsOp::QueryVolume, 0, ERROR_NOT_READY);
    const std::string path = MakeFile("file");
    EXPECT_FALSE(ReadFileStatus(fs, path, status));
    EXPECT_TRUE(status.m_fullName.empty());
    EXPECT_EQ(StampMessage(path, CTimeValue(1055766615), nullptr, fs), "");
    ExpectUntouched(path);
}

TEST(VolumeRoot, FirstSeparatorOrServerAndShare)
{
    EXPECT_EQ(VolumeRoot("/home/user/file"), "/");
    // The separator after the share belongs to the root when the path has one. None is added when
    // the path ends at the share or the server.
    EXPECT_EQ(VolumeRoot("//server/share/dir/file"), "//server/share/");
    EXPECT_EQ(VolumeRoot("//server/share"), "//server/share");
    EXPECT_EQ(VolumeRoot("//server"), "//server");
}

}  // namespace
}  // namespace chronak
