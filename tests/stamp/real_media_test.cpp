// Stamping on media that cannot take everything: a FAT image that holds no moment before 1980,
// full xfs and ext4 images with no room for the creation-time attribute, and a file whose
// attribute its owner may not write. The file is either stamped or left exactly as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/win_errors.h"
#include "platform/posix/dos_attrib.h"
#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "tests/support/moments.h"
#include "tests/support/mounted_image.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {

constexpr std::int32_t kBefore1980 = 157766400;      // 1975-01-01

struct Times {
    timespec access;
    timespec write;
    bool operator==(const Times& other) const
    {
        return access.tv_sec == other.access.tv_sec && access.tv_nsec == other.access.tv_nsec &&
               write.tv_sec == other.write.tv_sec && write.tv_nsec == other.write.tv_nsec;
    }
};

Times TimesOf(const std::string& path)
{
    const struct stat st = LStat(path);
    return {st.st_atim, st.st_mtim};
}

std::optional<std::string> DosAttribOf(const std::string& path)
{
    char value[512];
    const ssize_t length = ::lgetxattr(path.c_str(), posix::kDosAttribName, value, sizeof value);
    return length < 0 ? std::nullopt : std::optional<std::string>(std::string(value, length));
}

std::string MessageOf(const CFileException& error)
{
    std::string message;
    error.GetErrorMessage(message);
    return message;
}

// The folder command on a chosen folder, saying Yes to the question; the box that reports the
// failure, if one does.
std::optional<MessageBoxRequest> RunFolderCommandOn(const std::string& folder, CTimeValue moment)
{
    ScriptedMessageBoxes answers({IDYES});
    ScriptedFolderBrowser browser;
    browser.folder = folder;
    int choice = 0;
    try {
        RunFolderCommand(moment, moment, choice);
    } catch (...) {
        ReportCommandFailure(std::current_exception(), false);
        return answers.requests.back();
    }
    return std::nullopt;
}

// A moment the medium cannot hold ends the run and leaves the file as it was, and one it holds is
// stamped: as the medium holds them, that is after it was taken out and put in again. Through
// FUSE the driver's memory answers a read-back with any moment written, and only the next mount
// shows what the medium made of it.
void MomentsOnAMediumOf1980To2107(const MountedImage::Recipe& recipe)
{
    MountedImage medium(recipe);
    if (!medium.mounted()) {
        GTEST_SKIP() << "no " << recipe.mkfs.front() << " image: " << medium.reason();
    }
    struct Case {
        const char* what;
        std::int32_t moment;
        bool stored;
    };
    const Case cases[] = {
        {"a moment before 1980", kBefore1980, false},
        {"an odd second, kept in two-second steps at worst", kJune, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = medium / "bild.jpg";
        // FAT keeps no permissions, so it is made without the helper that sets them.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        SetTimes(file, kOld, 0, kOld, 0);
        const Times before = TimesOf(file);

        const auto failure = RunFolderCommandOn(medium.root(), CTimeValue(c.moment));
        ASSERT_TRUE(medium.Remount()) << medium.reason();
        if (c.stored) {
            EXPECT_FALSE(failure) << failure->text;
            EXPECT_LE(std::abs(TimesOf(file).write.tv_sec - c.moment), 2);
        } else {
            ASSERT_TRUE(failure) << "stamped, and after the next mount the file's last write is "
                                 << TimesOf(file).write.tv_sec;
            EXPECT_EQ(failure->text,
                      "Der Zeitpunkt konnte für eine unbenannte Datei nicht gesetzt werden: Der "
                      "Datenträger kann diesen Zeitpunkt nicht speichern. Die Zeiten der Datei "
                      "bleiben unverändert.\n" + file);
            EXPECT_EQ(failure->type, MB_OK | MB_ICONSTOP);
            EXPECT_TRUE(TimesOf(file) == before) << "last write " << TimesOf(file).write.tv_sec;
        }
        ASSERT_EQ(::unlink(file.c_str()), 0);
    }
}

TEST(RealMediaTest, AMomentAFatMediumCannotHoldEndsTheRunAndLeavesTheFileAsItWas)
{
    MomentsOnAMediumOf1980To2107(MountedImage::Fat());
}

TEST(RealMediaTest, AMomentAnExFatMediumCannotHoldEndsTheRunAndLeavesTheFileAsItWas)
{
    MomentsOnAMediumOf1980To2107(MountedImage::ExFat());
}

TEST(RealMediaTest, AMomentAFatMediumOfAnUnknownDriverCannotHoldEndsTheRunAndLeavesTheFileAsItWas)
{
    MomentsOnAMediumOf1980To2107(MountedImage::FatOfAnUnknownDriver());
}

// Takes every free block of the file system the folder lies on, and then every free inode.
void Fill(const std::string& folder)
{
    const int fd = ::open((folder + "/filling").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Allocated, not written: the image stays small on the disk it lies on.
    off_t size = 0;
    for (off_t chunk = off_t{1} << 30; chunk >= 4096; chunk /= 2) {
        while (::fallocate(fd, 0, size, chunk) == 0) {
            size += chunk;
        }
    }
    const char block[512] = {};
    while (::pwrite(fd, block, sizeof block, size) > 0) {
        size += static_cast<off_t>(sizeof block);
    }
    ::close(fd);
    for (int i = 0; i < 1000; ++i) {
        const int small = ::open((folder + "/small" + std::to_string(i)).c_str(),
                                 O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (small < 0) {
            break;
        }
        const bool wrote = ::write(small, "x", 1) == 1;
        ::close(small);
        if (!wrote) {
            break;
        }
    }
}

std::optional<timespec> BirthTime(const std::string& path)
{
    struct statx status {};
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status), 0);
    if (!(status.stx_mask & STATX_BTIME)) {
        return std::nullopt;
    }
    return timespec{status.stx_btime.tv_sec, status.stx_btime.tv_nsec};
}

// Setting times needs no room: on a disk filled to the last block the stamp succeeds, and the
// creation time, which would need room for its attribute, stays as it was.
void StampOnAFullDisk(const MountedImage::Recipe& recipe)
{
    const MountedImage disk(recipe);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no " << recipe.type << " image: " << disk.reason();
    }
    const std::string file = disk / "file";
    const std::string probe = disk / "probe";
    WriteFile(file, "x");
    WriteFile(probe, "x");
    SetTimes(file, kOld, 0, kOld, 0);
    const auto birth = BirthTime(file);
    Fill(disk.root());
    if (::setxattr(probe.c_str(), posix::kDosAttribName, "x", 1, 0) == 0 || errno != ENOSPC) {
        GTEST_SKIP() << "the full " << recipe.type << " still took a user attribute";
    }

    const auto failure = RunFolderCommandOn(disk.root(), CTimeValue(kJune));
    EXPECT_FALSE(failure) << failure->text;
    EXPECT_EQ(TimesOf(file).write.tv_sec, kJune);
    EXPECT_EQ(TimesOf(file).access.tv_sec, kJune);
    EXPECT_EQ(DosAttribOf(file), std::nullopt);
    const auto birthAfter = BirthTime(file);
    ASSERT_EQ(birth.has_value(), birthAfter.has_value());
    if (birth) {
        EXPECT_EQ(birthAfter->tv_sec, birth->tv_sec);
        EXPECT_EQ(birthAfter->tv_nsec, birth->tv_nsec);
    }
}

TEST(RealMediaTest, AFullXfsTakesTheTwoTimesAndLeavesTheCreationTime)
{
    StampOnAFullDisk({"xfs", "xfsprogs", 300, {"mkfs.xfs", "-q"}, {}});
}

TEST(RealMediaTest, AFullExt4TakesTheTwoTimesAndLeavesTheCreationTime)
{
    // Inodes without room for attributes of their own, and no blocks kept for root.
    StampOnAFullDisk({"ext4", "e2fsprogs", 8, {"mkfs.ext4", "-q", "-I", "128", "-m", "0"}, {}});
}

TEST(RealMediaTest, AnAttributeItsOwnerMayNotWriteLeavesTheFileAsItWas)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file's attributes; the run as an unprivileged user "
                        "covers this";
    }
    TempDir dir;
    const std::string file = dir / "file";
    WriteFile(file, "x");
    if (::setxattr(file.c_str(), posix::kDosAttribName, "x", 1, 0) != 0) {
        GTEST_SKIP() << dir.path() << " takes no user attributes: " << std::strerror(errno);
    }
    ASSERT_EQ(::removexattr(file.c_str(), posix::kDosAttribName), 0);
    // The group may write, so the file is not read-only; its owner may not.
    ASSERT_EQ(::chmod(file.c_str(), 0464), 0);
    SetTimes(file, kOld, 0, kOld, 0);
    const Times before = TimesOf(file);

    try {
        StampFile({}, file, CTimeValue(kJune));
        ADD_FAILURE() << "stamped";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(MessageOf(e), "Zugriff auf eine unbenannte Datei wurde verwehrt.");
    }
    EXPECT_TRUE(TimesOf(file) == before);
    EXPECT_EQ(DosAttribOf(file), std::nullopt);
    EXPECT_EQ(LStat(file).st_mode & 07777, 0464u);
}

// Without entry types in its listings (ext4 made without "filetype", some network file systems)
// the walk asks the entry itself what it is, and a link to a folder is still a link.
TEST(RealMediaTest, AListingWithoutEntryTypesStillStampsALinkToAFolderAsItself)
{
    const MountedImage disk({"ext4", "e2fsprogs", 8, {"mkfs.ext4", "-q", "-O", "^filetype"}, {}});
    if (!disk.mounted()) {
        GTEST_SKIP() << "no ext4 image without entry types: " << disk.reason();
    }
    ASSERT_EQ(::mkdir((disk / "top").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((disk / "sub").c_str(), 0755), 0);
    WriteFile(disk / "top/a", "x");
    WriteFile(disk / "sub/f", "x");
    ASSERT_EQ(::symlink("../sub", (disk / "top/link").c_str()), 0);
    for (const char* name : {"top/a", "top/link", "sub", "sub/f"}) {
        SetTimes(disk / name, kOld, 0, kOld, 0);
    }
    DIR* listing = ::opendir((disk / "top").c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        EXPECT_EQ(entry->d_type, DT_UNKNOWN) << entry->d_name << ": the image lists entry types after all";
    }
    ::closedir(listing);

    ScriptedMessageBoxes answers({IDYES}, true);  // the confirmation; a subfolder question fails
    ScriptedFolderBrowser browser;
    browser.folder = disk / "top";
    int choice = 0;
    RunFolderCommand(CTimeValue(kJune), CTimeValue(kJune), choice);
    EXPECT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(TimesOf(disk / "top/a").write.tv_sec, kJune);
    EXPECT_EQ(TimesOf(disk / "top/link").write.tv_sec, kJune);
    EXPECT_EQ(TimesOf(disk / "top/link").access.tv_sec, kJune);
    for (const char* name : {"sub", "sub/f"}) {
        EXPECT_EQ(TimesOf(disk / name).write.tv_sec, kOld) << name;
    }
}

}  // namespace
}  // namespace chronak::test
