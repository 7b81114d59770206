// Times before 1970 and after 2038 on real media: a photo of 1965, a shift back to 1965, a
// reference of 1950, a step across 2038 and references beyond what ext4 and xfs hold, each run
// journaled and taken back to the nanosecond where the medium keeps the times, and refused with
// the medium's reason, the file left as it was, where the kernel would clamp them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stamp/photo_date_rule.h"
#include "stamp/target_rule.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/mounted_image.h"

namespace chronak::test {
namespace {

// 1965-06-15 14:30:15 UTC, the photo's date read in the zone of the test.
constexpr std::int64_t kPhotoOf1965 = -143458185;
// 1975-03-01 12:00:00 UTC, and ten years (3652 days) before it.
constexpr std::int64_t kIn1975 = 162907200;
constexpr std::int64_t kTenYears = 3652 * 86400;
// 1950-05-04 10:20:30 UTC.
constexpr std::int64_t kIn1950 = -620487570;
// 2038-01-19 03:14:00 UTC, seven seconds before 32 bits run out, and a year of 365 days.
constexpr std::int64_t kBefore2038Ends = 2147483640;
constexpr std::int64_t kYear = 365 * 86400;
// 1850-01-01 and 2500-01-01, 00:00:00 UTC: beyond ext4 and xfs in any format.
constexpr std::int64_t kIn1850 = -3786825600;
constexpr std::int64_t kIn2500 = 16725225600;

// The seconds a medium holds, as its kernel driver clamps them.
struct HeldSpan {
    std::int64_t first;
    std::int64_t last;
    bool Holds(std::int64_t seconds) const { return seconds >= first && seconds <= last; }
};
constexpr HeldSpan kSigned32{INT32_MIN, INT32_MAX};
constexpr HeldSpan kExt4LargeInodes{INT32_MIN, 15032385535};  // to 2446-05-10 22:38:55 UTC
constexpr HeldSpan kXfsBigtime{INT32_MIN, 16299260425};       // to 2486-07-02 08:20:25 UTC
constexpr HeldSpan kEverySecond{INT64_MIN, INT64_MAX};

// The fractions of a second a test's file is given: none for a medium that keeps whole seconds
// only (ext4 with 128-byte inodes).
struct Fractions {
    long access;
    long write;
};
constexpr Fractions kFractions{123456789, 987654321};
constexpr Fractions kWholeSeconds{0, 0};

// A regular file with a creation time of its own in its attribute and last-access and last-write
// times from base on, with the fractions given.
void MakeFileWithTimes(const std::string& path, std::int64_t base, const Fractions& fractions)
{
    WriteFile(path, "x");
    GiveCreationTime(path, {base - 500, 300});
    SetTimes(path, base, fractions.access, base + 7, fractions.write);
}

class AnyMomentTest : public RuleRunTest {
protected:
    // Where the references lie: tmpfs holds any of their times.
    std::optional<TempDir> references;

    void SetUp() override
    {
        RuleRunTest::SetUp();
        const auto tmpfs = TmpfsRoot();
        if (!tmpfs) {
            GTEST_SKIP() << "no tmpfs at /dev/shm for the reference files";
        }
        references.emplace(*tmpfs);
    }

    // A reference file on tmpfs with a creation time of base - 500 s, and base and base + 3 s
    // (and fractions) for its last access and last write.
    std::string Reference(const std::string& name, std::int64_t base, const Fractions& fractions)
    {
        const std::string path = *references / name;
        WriteFile(path, "r");
        GiveCreationTime(path, {base - 500, 300});
        SetTimes(path, base, fractions.access, base + 3, fractions.write);
        return path;
    }

    struct Case {
        std::string name;
        std::vector<std::string> files;                 // made in a folder of their own, in order
        std::int64_t base;                              // the files' own times
        std::function<std::unique_ptr<ITargetRule>()> rule;
        std::vector<std::optional<FileTimes>> wanted;   // per file; none for a file left alone
    };

    // Each case on the medium at root: where the medium holds every time a file is to get, the
    // file gets them to the nanosecond; at the first it cannot hold, the run ends with the
    // medium's reason and that file and every later one stay as they were. The undo gives every
    // file what it held before, to the nanosecond.
    void RunCasesOn(const std::string& root, const HeldSpan& held, const Fractions& fractions)
    {
        const std::string reference1950 = Reference("1950", kIn1950, fractions);
        const std::string reference1850 = Reference("1850", kIn1850, fractions);
        const std::string reference2500 = Reference("2500", kIn2500, fractions);
        const auto referenced = [](const std::string& path) {
            return [path] { return std::make_unique<ReferenceRule>(*ReferenceRule::Of(DefaultFileSystem(), path)); };
        };
        // As the reference rule reads them: the last access and last write to the nanosecond.
        const auto timesOf = [](const std::string& path) { return ReferenceRule::Of(DefaultFileSystem(), path)->Times(); };
        const auto shifted = [&fractions](std::int64_t base, std::int64_t offset) {
            const FileTimes before{{base - 500, 300},
                                   {base + 7, static_cast<std::int32_t>(fractions.write)},
                                   {base, static_cast<std::int32_t>(fractions.access)}};
            return FileTimes{{before.creation.seconds + offset, before.creation.nanos},
                             {before.lastWrite.seconds + offset, before.lastWrite.nanos},
                             {before.lastAccess.seconds + offset, before.lastAccess.nanos}};
        };
        const auto at = [](std::int64_t seconds) { return FileTimes{{seconds, 0}, {seconds, 0}, {seconds, 0}}; };
        const std::vector<Case> cases = {
            {"a file of 1975 shifted back ten years", {"scan.tif"}, kIn1975,
             [] { return std::make_unique<ShiftRule>(-kTenYears); }, {shifted(kIn1975, -kTenYears)}},
            {"a reference of 1950", {"copy.jpg"}, kOld, referenced(reference1950),
             {timesOf(reference1950)}},
            {"a step across 2038", {"IMG_1", "IMG_2", "IMG_3"}, kOld,
             [] { return std::make_unique<StepRule>(CTimeValue(static_cast<std::int32_t>(kBefore2038Ends)), kYear); },
             {at(kBefore2038Ends), at(kBefore2038Ends + kYear), at(kBefore2038Ends + 2 * kYear)}},
            {"a reference of 1850", {"old.jpg"}, kOld, referenced(reference1850), {timesOf(reference1850)}},
            {"a reference of 2500", {"late.jpg"}, kOld, referenced(reference2500), {timesOf(reference2500)}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const TempDir folder(root);
            std::map<std::string, HeldTimes> before;
            std::vector<std::string> paths;
            for (const std::string& name : c.files) {
                paths.push_back(folder / name);
                MakeFileWithTimes(paths.back(), c.base, fractions);
                before[paths.back()] = HeldBy(paths.back());
            }
            const auto rule = c.rule();
            StampPlan plan(*rule, TimeChoice{});
            const auto failure = RunOverFiles(plan, paths);
            bool refused = false;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const FileTimes& wanted = *c.wanted[i];
                const bool holds = held.Holds(wanted.lastWrite.seconds) && held.Holds(wanted.lastAccess.seconds);
                if (!refused && holds) {
                    const HeldTimes now = HeldBy(paths[i]);
                    EXPECT_EQ(now.access, wanted.lastAccess) << paths[i];
                    EXPECT_EQ(now.write, wanted.lastWrite) << paths[i];
                    EXPECT_EQ(now.creation, (PreciseTime{wanted.creation.seconds, wanted.creation.nanos / 100 * 100}))
                        << paths[i];
                    continue;
                }
                if (!refused) {
                    refused = true;
                    ASSERT_TRUE(failure) << paths[i] << " stamped with a time its medium does not hold: last write "
                                         << HeldBy(paths[i]).write.seconds;
                    EXPECT_EQ(failure->m_lOsError, static_cast<LONG>(ERROR_INVALID_TIME));
                    EXPECT_EQ(failure->m_cause, CFileException::timeNotStorable);
                    EXPECT_EQ(failure->m_strFailedFile, paths[i]);
                }
                EXPECT_EQ(HeldBy(paths[i]), before[paths[i]]) << paths[i] << " not left as it was";
            }
            if (!refused) {
                EXPECT_FALSE(failure) << "the run ended at " << failure->m_strFailedFile;
            }
            ExpectUndoneAsBefore(before);
        }
    }

    void RunCasesOn(const MountedImage::Recipe& recipe, const HeldSpan& held, const Fractions& fractions = kFractions)
    {
        const MountedImage medium(recipe);
        if (!medium.mounted()) {
            GTEST_SKIP() << "no " << recipe.type << " image: " << medium.reason();
        }
        RunCasesOn(medium.root(), held, fractions);
    }
};

MountedImage::Recipe Ext4(const char* inodeSize)
{
    return {"ext4", "e2fsprogs", 8, {"mkfs.ext4", "-q", "-I", inodeSize}, {}};
}

MountedImage::Recipe Xfs(const char* bigtime)
{
    return {"xfs", "xfsprogs", 300, {"mkfs.xfs", "-q", "-m", std::string("bigtime=") + bigtime}, {}};
}

TEST_F(AnyMomentTest, Ext4WithLargeInodesKeepsTheTimesFrom1901To2446AndRefusesTheOthers)
{
    RunCasesOn(Ext4("256"), kExt4LargeInodes);
}

TEST_F(AnyMomentTest, Ext4WithSmallInodesKeeps32BitSecondsAndRefusesTheOthers)
{
    RunCasesOn(Ext4("128"), kSigned32, kWholeSeconds);
}

TEST_F(AnyMomentTest, XfsWithBigtimeKeepsTheTimesFrom1901To2486AndRefusesTheOthers)
{
    RunCasesOn(Xfs("1"), kXfsBigtime);
}

TEST_F(AnyMomentTest, XfsWithoutBigtimeKeeps32BitSecondsAndRefusesTheOthers)
{
    RunCasesOn(Xfs("0"), kSigned32);
}

TEST_F(AnyMomentTest, BtrfsKeepsEveryTime)
{
    RunCasesOn({"btrfs", "btrfs-progs", 128, {"mkfs.btrfs", "-q"}, {}}, kEverySecond);
}

TEST_F(AnyMomentTest, TmpfsKeepsEveryTime)
{
    const TempDir folder(*TmpfsRoot());
    RunCasesOn(folder.path(), kEverySecond, kFractions);
}

// A photo of 1965, its date written by the exiv2 program into a JPEG made by ImageMagick: stamped
// on ext4 and taken back to the nanosecond; on FAT, which holds no year before 1980, refused
// before anything is written.
TEST_F(AnyMomentTest, APhotoOf1965IsStampedOnExt4AndRefusedOnFat)
{
    const std::string convert = FindProgram("convert");
    const std::string exiv2 = FindProgram("exiv2");
    if (convert.empty() || exiv2.empty()) {
        GTEST_SKIP() << "ImageMagick's convert or the exiv2 program is missing: no photo to make";
    }
    struct Medium {
        const char* name;
        MountedImage::Recipe recipe;
        bool holds1965;
    };
    const Medium media[] = {{"ext4", Ext4("256"), true}, {"FAT", MountedImage::Fat(), false}};
    const ScopedTimeZone utc("UTC0");
    for (const Medium& m : media) {
        SCOPED_TRACE(m.name);
        const MountedImage medium(m.recipe);
        if (!medium.mounted()) {
            std::cout << "no " << m.name << " image: " << medium.reason() << "\n";
            continue;
        }
        const std::string photo = medium / "scan-1965.jpg";
        ASSERT_EQ(RunProcess({convert, "-size", "8x8", "xc:gray", photo}), 0);
        ASSERT_EQ(RunProcess({exiv2, "-M", "set Exif.Photo.DateTimeOriginal 1965:06:15 14:30:15", photo}), 0);
        SetTimes(photo, kOld, 123456789, kOld + 8, 987654321);
        // FAT keeps no user attributes, which HeldBy insists on reading.
        const StampedState fatBefore = StateOf(photo);
        const HeldTimes before = m.holds1965 ? HeldBy(photo) : HeldTimes{};
        const PhotoDateRule rule;
        StampPlan plan(rule, TimeChoice{});
        const auto failure = RunOverFiles(plan, {photo});
        if (m.holds1965) {
            EXPECT_FALSE(failure) << failure->m_lOsError;
            EXPECT_EQ(HeldBy(photo).write, (PreciseTime{kPhotoOf1965, 0}));
            EXPECT_EQ(HeldBy(photo).access, (PreciseTime{kPhotoOf1965, 0}));
            EXPECT_EQ(HeldBy(photo).creation, (PreciseTime{kPhotoOf1965, 0}));
            ExpectUndoneAsBefore({{photo, before}});
        } else {
            ASSERT_TRUE(failure) << "stamped: last write " << StateOf(photo).write.tv_sec;
            EXPECT_EQ(failure->m_lOsError, static_cast<LONG>(ERROR_INVALID_TIME));
            EXPECT_EQ(StateOf(photo), fatBefore);
        }
    }
}

// A run killed between its write and its read-back on ext4 with 128-byte inodes leaves the time
// the kernel clamped to 32-bit seconds: the undo tells it from another program's by writing the
// run's time once more, which the kernel clamps the same, and takes the file back.
TEST(AnyMomentUndo, WhatTheKernelMadeOfARunsTimeBeyond2038IsTakenBack)
{
    const MountedImage medium(Ext4("128"));
    if (!medium.mounted()) {
        GTEST_SKIP() << "no ext4 image: " << medium.reason();
    }
    const std::string file = medium / "IMG_2.jpg";
    WriteFile(file, "x");
    SetTimes(file, kOld, 0, kOld + 1, 0);
    FileRecord record;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, file, EntryMemo{}, record)) << GetLastError();
    record.chosen = {false, true, true};
    record.written = {{kBefore2038Ends + kYear, 0}, {kBefore2038Ends + kYear, 0}};
    SetTimes(file, kBefore2038Ends + kYear, 0, kBefore2038Ends + kYear, 0);
    ASSERT_EQ(LStat(file).st_mtime, INT32_MAX) << "the kernel kept the time past 2038";
    EXPECT_EQ(DefaultFileSystem().RestoreSavedTimes(record), RestoreOutcome::Restored) << GetLastError();
    EXPECT_EQ(LStat(file).st_mtime, kOld + 1);
    EXPECT_EQ(LStat(file).st_atime, kOld);
}

}  // namespace
}  // namespace chronak::test
