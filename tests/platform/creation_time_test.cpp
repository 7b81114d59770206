// The creation time on Linux: kept in user.DOSATTRIB, where Samba shows it to Windows clients.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/api/file_time.h"
#include "platform/posix/dos_attrib.h"
#include "platform/posix/posix_creation_time.h"
#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "tests/support/folder_listing.h"
#include "tests/support/moments.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

constexpr std::int32_t kMoment = 1049522828;  // 2003-04-05 06:07:08 UTC
using chronak::test::kOld;

// 100-ns units since 1601, as user.DOSATTRIB keeps a creation time.
std::uint64_t NtTime(std::int64_t unixSeconds)
{
    // 1970 lies 11644473600 seconds after 1601, so kOld becomes (1000000000 + 11644473600) *
    // 10000000 = 126444736000000000.
    return FileTimeTicks(FileTimeFromUnix(unixSeconds, 0));
}

// Writes the attribute by a direct system call, so a replaced IXattr neither sees nor fails it.
// Flags of 0 create or replace the value. A failed ASSERT leaves just this helper; the calling
// test goes on.
void SetDosAttrib(const std::string& path, const std::string& value)
{
    ASSERT_EQ(::setxattr(path.c_str(), posix::kDosAttribName, value.data(), value.size(), 0), 0)
        << path << ": " << std::strerror(errno);
}

std::optional<std::int64_t> BirthTime(const std::string& path)
{
    struct statx status {};
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status), 0);
    // statx succeeds on file systems that keep no birth time and tells so by leaving the bit out,
    // so the mask decides and not the field.
    if (!(status.stx_mask & STATX_BTIME)) {
        return std::nullopt;
    }
    return status.stx_btime.tv_sec;
}

// What ReadFileStatus falls back to: the birth time, or the last-write time without one.
std::int64_t BirthOrWriteTime(const std::string& path)
{
    return BirthTime(path).value_or(test::LStat(path).st_mtim.tv_sec);
}

std::int64_t StatusCreationTime(const std::string& path)
{
    FileStatus status;
    EXPECT_TRUE(ReadFileStatus(DefaultFileSystem(), path, status)) << path;
    return status.m_ctime.GetTime();
}

const std::string& SambaValue()
{
    // Read from the test data at the first call and kept, so the returned reference stays valid
    // for the rest of the run.
    static const std::string value =
        test::ReadFile(CHRONAK_TEST_DATA "/dosattrib-samba-4.17-hidden-archive.bin");
    return value;
}

// Bytes 0-15 of Samba's value (header, flags, hidden + archive), then the create time.
std::string SambaValueWithCreateTime(std::uint64_t createTime)
{
    std::string value = SambaValue().substr(0, 16);
    // Little-endian, lowest byte first: 0x0102 is written as 02 01 and six zero bytes. The result
    // has 24 bytes, so an equal value carries nothing after the create time.
    for (int i = 0; i < 8; ++i) {
        value += static_cast<char>((createTime >> (8 * i)) & 0xFF);
    }
    return value;
}

class CreationTimeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Local time is UTC during a test, whatever zone the machine is set to.
    test::ScopedTimeZone tz{"UTC0"};

    std::string MakeFile(const std::string& name) { return test::MakeFile(dir / name); }
};

TEST_F(CreationTimeTest, StampRecordsTheMomentWhereSambaReadsItAndStatusReadsItBack)
{
    const std::string path = MakeFile("report.doc");
    EXPECT_NE(StatusCreationTime(path), kMoment);
    const auto birth = BirthTime(path);

    StampFile({}, path, CTimeValue(kMoment));

    EXPECT_EQ(test::DosAttribOf(path), posix::EncodeDosAttribV4(posix::kDosInfoCreateTime, 0, 0, NtTime(kMoment)));
    EXPECT_EQ(StatusCreationTime(path), kMoment);
    EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, kMoment);
    EXPECT_EQ(BirthTime(path), birth) << "the kernel's birth time stays as it was";
}

TEST_F(CreationTimeTest, AValueSambaWroteKeepsEverythingButTheCreateTime)
{
    const std::string path = MakeFile("hidden.txt");
    SetDosAttrib(path, SambaValue());
    StampFile({}, path, CTimeValue(kMoment));
    EXPECT_EQ(test::DosAttribOf(path), SambaValueWithCreateTime(NtTime(kMoment)));
    EXPECT_EQ(StatusCreationTime(path), kMoment);
}

TEST_F(CreationTimeTest, AValueNotUnderstoodIsLeftAloneAndTheStampStillSucceeds)
{
    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"short", "not a DOS attribute"},
        // Longer than any value Samba writes, so longer than what the stamp reads it into.
        {"longer than a DOS attribute can be", std::string(600, 'L')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = MakeFile(std::string("foreign ") + c.what);
        SetDosAttrib(path, c.value);
        StampFile({}, path, CTimeValue(kMoment));
        EXPECT_EQ(test::DosAttribOf(path), c.value);
        EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, kMoment);
        EXPECT_EQ(test::LStat(path).st_atim.tv_sec, kMoment);
        EXPECT_EQ(StatusCreationTime(path), BirthOrWriteTime(path));
    }
}

TEST_F(CreationTimeTest, StatusTakesTheCreationTimeFromTheAttributeOnlyWhenItHoldsOne)
{
    // The flags 0x11 and 0x01 in the cases below differ in bit 0x10, which says that the value
    // holds a create time. A flagged time of 0 still counts as none, or the file would date from
    // 1601.
    const std::string flagged = posix::EncodeDosAttribV4(0x11, 0x20, 0, NtTime(kOld));
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool fromAttribute;
    };
    const Case cases[] = {
        {"flagged and set", flagged, true},
        {"Samba's own value", SambaValue(), true},
        {"not flagged", posix::EncodeDosAttribV4(0x01, 0x20, 0, NtTime(kOld)), false},
        {"flagged but 0", posix::EncodeDosAttribV4(0x11, 0x20, 0, 0), false},
        {"not understood", std::string("0x"), false},
        {"none", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::string path = MakeFile("file");
        if (c.value) {
            SetDosAttrib(path, *c.value);
        }
        // May be empty for a value that is not understood; it is dereferenced only for the cases
        // marked fromAttribute.
        const auto decoded = c.value ? posix::DecodeDosAttrib(*c.value) : std::nullopt;
        // NtTime backwards: 126444736000000000 / 10000000 - 11644473600 gives 1000000000, which is
        // kOld.
        const std::int64_t expected = c.fromAttribute
                                          ? (static_cast<std::int64_t>(decoded->createTime / 10000000) - 11644473600)
                                          : BirthOrWriteTime(path);
        EXPECT_EQ(StatusCreationTime(path), expected) << c.name;
        ::unlink(path.c_str());
    }

    // A folder carries the value too when Samba serves it.
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    SetDosAttrib(dir / "folder", flagged);
    EXPECT_EQ(StatusCreationTime(dir / "folder"), kOld);
}

TEST_F(CreationTimeTest, ALinkIsStampedAsItselfAndItsTargetKeepsItsValue)
{
    const std::string target = MakeFile("target");
    SetDosAttrib(target, SambaValue());
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    StampFile({}, dir / "link", CTimeValue(kMoment));
    EXPECT_EQ(test::LStat(dir / "link").st_mtim.tv_sec, kMoment);
    EXPECT_EQ(test::DosAttribOf(target), SambaValue());
    EXPECT_EQ(test::LStat(target).st_mtim.tv_sec, kOld);
}

// The system's attribute calls, installed in their place for the lifetime of the object, so that
// a test can override the one it watches.
class PassedOnXattr : public posix::IXattr {
public:
    // Declared because the deleted copy constructor suppresses the implicit one. A copy is ruled
    // out since m_installed refers to this very object.
    PassedOnXattr() = default;
    PassedOnXattr(const PassedOnXattr&) = delete;
    PassedOnXattr& operator=(const PassedOnXattr&) = delete;

    ssize_t GetByPath(const char* path, const char* name, void* value, size_t size) override
    {
        // DefaultXattr must mean the system's calls even while this object is installed, or the
        // call would come back here without end.
        return posix::DefaultXattr().GetByPath(path, name, value, size);
    }
    ssize_t Get(int fd, const char* name, void* value, size_t size) override
    {
        return posix::DefaultXattr().Get(fd, name, value, size);
    }
    int Set(int fd, const char* name, const void* value, size_t size, int flags) override
    {
        return posix::DefaultXattr().Set(fd, name, value, size, flags);
    }

private:
    // Installs this object when the base part is built and takes it out when that part is
    // destroyed, so a derived class needs to override only what it watches.
    posix::ScopedXattr m_installed{*this};
};

// Makes one of the attribute calls fail with a chosen errno for the lifetime of the object.
class ScopedXattrFailure final : public PassedOnXattr {
public:
    enum class Call { GetByPath, Get, Set };

    ScopedXattrFailure(Call call, int error) : m_call(call), m_error(error) {}

    ssize_t GetByPath(const char* path, const char* name, void* value, size_t size) override
    {
        return m_call == Call::GetByPath ? Fail() : PassedOnXattr::GetByPath(path, name, value, size);
    }
    ssize_t Get(int fd, const char* name, void* value, size_t size) override
    {
        return m_call == Call::Get ? Fail() : PassedOnXattr::Get(fd, name, value, size);
    }
    int Set(int fd, const char* name, const void* value, size_t size, int flags) override
    {
        return m_call == Call::Set ? static_cast<int>(Fail()) : PassedOnXattr::Set(fd, name, value, size, flags);
    }

private:
    // Fails as a system call does, with errno and -1, and leaves the file untouched because
    // nothing is passed on.
    ssize_t Fail() const
    {
        errno = m_error;
        return -1;
    }
    Call m_call;
    int m_error;
};

TEST_F(CreationTimeTest, AFileSystemWithoutUserAttributesKeepsItsCreationTimeAndTheStampSucceeds)
{
    using Call = ScopedXattrFailure::Call;
    for (const bool withValue : {false, true}) {
        for (const Call call : {Call::GetByPath, Call::Get, Call::Set}) {
            for (const int error : {ENOTSUP, EOPNOTSUPP}) {
                const std::string path = MakeFile("plain");
                if (withValue) {
                    SetDosAttrib(path, SambaValue());
                }
                const ScopedXattrFailure failure(call, error);
                EXPECT_NO_THROW(StampFile({}, path, CTimeValue(kMoment)));
                EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, kMoment);
                EXPECT_EQ(test::LStat(path).st_atim.tv_sec, kMoment);
                ::unlink(path.c_str());
            }
        }
    }
}

TEST_F(CreationTimeTest, AnyOtherFailureOfTheAttributeWriteRaisesItsFileError)
{
    using Call = ScopedXattrFailure::Call;
    struct Case {
        int error;
        LONG code;
        int cause;
    };
    const Case cases[] = {
        {EIO, ERROR_CRC, CFileException::hardIO},
        {EPERM, ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {EACCES, ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {EROFS, ERROR_WRITE_PROTECT, CFileException::accessDenied},
    };
    // Without a status read just before, the present value is read through the handle; after
    // one, what it found stands for that read and the value is only written.
    const std::pair<Call, bool> steps[] = {{Call::Get, true}, {Call::Set, true}, {Call::Set, false}};
    for (const auto& [call, withValue] : steps) {
        for (const Case& c : cases) {
            const std::string path = MakeFile("plain");
            if (withValue) {
                SetDosAttrib(path, SambaValue());
            }
            const ScopedXattrFailure failure(call, c.error);
            try {
                if (call == Call::Get) {
                    FileStatus status;
                    status.m_ctime = status.m_atime = status.m_mtime = CTimeValue(kMoment);
                    status.m_attribute = 0x20;
                    WriteFileStatus(DefaultFileSystem(), path, status);
                } else {
                    StampFile({}, path, CTimeValue(kMoment));
                }
                ADD_FAILURE() << "no file error for errno " << c.error;
            } catch (const CFileException& e) {
                EXPECT_EQ(e.m_lOsError, c.code) << "errno " << c.error;
                EXPECT_EQ(e.m_cause, c.cause) << "errno " << c.error;
            }
            // The attribute comes before the two times: its failure leaves them as they were.
            EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, kOld) << "errno " << c.error;
            EXPECT_EQ(test::LStat(path).st_atim.tv_sec, kOld) << "errno " << c.error;
            ::unlink(path.c_str());
        }
    }
    // Reading a status never fails for the attribute's sake.
    const std::string path = MakeFile("plain");
    const ScopedXattrFailure failure(Call::GetByPath, EIO);
    EXPECT_EQ(StatusCreationTime(path), BirthOrWriteTime(path));
}

// Setting times needs no room: where the value finds none, the creation time stays as it is and
// the stamp succeeds, as where the file system keeps no user attributes.
TEST_F(CreationTimeTest, NoRoomForTheAttributeKeepsTheCreationTimeAndTheStampSucceeds)
{
    for (const bool withValue : {false, true}) {
        for (const int error : {ENOSPC, EDQUOT, E2BIG}) {
            SCOPED_TRACE(std::string(withValue ? "over a value, " : "") + std::strerror(error));
            const std::string path = MakeFile("plain");
            if (withValue) {
                SetDosAttrib(path, SambaValue());
            }
            {
                const ScopedXattrFailure failure(ScopedXattrFailure::Call::Set, error);
                EXPECT_NO_THROW(StampFile({}, path, CTimeValue(kMoment)));
            }
            EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, kMoment);
            EXPECT_EQ(test::LStat(path).st_atim.tv_sec, kMoment);
            EXPECT_EQ(test::DosAttribOf(path), withValue ? std::optional<std::string>(SambaValue()) : std::nullopt);
            ::unlink(path.c_str());
        }
    }
}

// Counts the attribute calls and passes them on to the real ones.
struct CountedXattr final : PassedOnXattr {
    int byPath = 0;
    int reads = 0;
    int writes = 0;

    ssize_t GetByPath(const char* path, const char* name, void* value, size_t size) override
    {
        // Counted before the call is passed on, so a call that fails counts too.
        ++byPath;
        return PassedOnXattr::GetByPath(path, name, value, size);
    }
    ssize_t Get(int fd, const char* name, void* value, size_t size) override
    {
        ++reads;
        return PassedOnXattr::Get(fd, name, value, size);
    }
    int Set(int fd, const char* name, const void* value, size_t size, int flags) override
    {
        ++writes;
        return PassedOnXattr::Set(fd, name, value, size, flags);
    }
};

TEST_F(CreationTimeTest, AStampCostsTheStatusReadAndAtMostOneWrite)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
        int reads;
        int writes;
    };
    const Case cases[] = {
        {"no value", std::nullopt, 0, 1},
        {"Samba's value", SambaValue(), 0, 1},
        {"the moment already", SambaValueWithCreateTime(NtTime(kMoment)), 0, 0},
    };
    // The same whether the file is named by its path or in the listing of its folder.
    for (const bool throughListing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(throughListing ? "through the listing" : "by path");
            const std::string path = MakeFile("plain");
            if (c.value) {
                SetDosAttrib(path, *c.value);
            }
            {
                const test::FolderListing listing(dir.path());
                const CountedXattr counted;
                StampFile({}, path, CTimeValue(kMoment), throughListing ? listing.handle() : nullptr);
                EXPECT_EQ(counted.byPath, 1) << c.name;
                EXPECT_EQ(counted.reads, c.reads) << c.name;
                EXPECT_EQ(counted.writes, c.writes) << c.name;
            }
            EXPECT_EQ(StatusCreationTime(path), kMoment) << c.name;
            ::unlink(path.c_str());
        }
    }
}

// Given the listing of its folder, the value read and written is that of the file in the listed
// folder, even once the folder's name leads elsewhere.
TEST_F(CreationTimeTest, ThroughAListingTheValueIsThatOfTheFileInTheListedFolder)
{
    test::TempDir outside;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    const std::string inside = MakeFile("sub/file");
    SetDosAttrib(inside, posix::EncodeDosAttribV4(posix::kDosInfoCreateTime, 0, 0, NtTime(kOld)));
    test::WriteFile(outside / "file", "x");
    const std::string foreign = posix::EncodeDosAttribV4(posix::kDosInfoCreateTime, 0, 0, NtTime(kOld + 5));
    SetDosAttrib(outside / "file", foreign);

    const test::FolderListing listing(dir / "sub");
    ASSERT_EQ(::rename((dir / "sub").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "sub").c_str()), 0);

    FileStatus status;
    ASSERT_TRUE(ReadFileStatus(DefaultFileSystem(), dir / "sub/file", status, listing.handle()));
    EXPECT_EQ(status.m_ctime.GetTime(), kOld);
    StampFile({}, dir / "sub/file", CTimeValue(kMoment), listing.handle());
    EXPECT_EQ(test::DosAttribOf(dir / "moved/file"),
              posix::EncodeDosAttribV4(posix::kDosInfoCreateTime, 0, 0, NtTime(kMoment)));
    EXPECT_EQ(test::LStat(dir / "moved/file").st_mtim.tv_sec, kMoment);
    EXPECT_EQ(test::DosAttribOf(outside / "file"), foreign);
}

TEST_F(CreationTimeTest, AValueStoredBetweenOurReadAndOurWriteIsNotOverwritten)
{
    for (const bool statusRead : {true, false}) {
        // Samba stores its value just before Chronak writes.
        struct SambaFirst final : PassedOnXattr {
            int writes = 0;
            int Set(int fd, const char* name, const void* value, size_t size, int flags) override
            {
                if (++writes == 1) {
                    const std::string& samba = SambaValue();
                    EXPECT_EQ(::fsetxattr(fd, name, samba.data(), samba.size(), XATTR_CREATE), 0);
                }
                return PassedOnXattr::Set(fd, name, value, size, flags);
            }
        };
        SambaFirst contested;
        const std::string path = MakeFile("contested");
        if (statusRead) {
            StampFile({}, path, CTimeValue(kMoment));
        } else {
            // Without a status read just before, the value is looked for through the handle.
            WriteFileStatus(DefaultFileSystem(), path, [&] {
                FileStatus status;
                status.m_ctime = status.m_atime = status.m_mtime = CTimeValue(kMoment);
                status.m_attribute = 0x20;
                return status;
            }());
        }
        EXPECT_EQ(contested.writes, 2);
        EXPECT_EQ(test::DosAttribOf(path), SambaValueWithCreateTime(NtTime(kMoment))) << statusRead;
        ::unlink(path.c_str());
    }
}

}  // namespace
}  // namespace chronak
