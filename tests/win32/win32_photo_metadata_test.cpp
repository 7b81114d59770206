// The photo date read through Exiv2 on Windows, on photos the Linux side made (the test
// win32_photo_metadata hands their folder over); and the photo rule's run on one of them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/photo_metadata.h"
#include "platform/win32/wide_text.h"
#include "stamp/file_status.h"
#include "stamp/photo_date_rule.h"
#include "stamp/target_rule.h"
#include "tests/win32/win32_test_support.h"

namespace chronak {
namespace {

class PhotoDateOnWindows : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        const char* given = std::getenv("CHRONAK_PHOTO_FOLDER");
        if (given == nullptr) {
            GTEST_SKIP() << "CHRONAK_PHOTO_FOLDER not set: run by the test win32_photo_metadata";
        }
        folder = given;
    }

};

TEST_F(PhotoDateOnWindows, ReadsTheDateTagsOfAJpeg)
{
    PhotoDateTags tags;
    ASSERT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/offset.jpg", tags));
    EXPECT_EQ(tags.original, "2019:07:14 09:30:05");
    EXPECT_EQ(tags.originalOffset, "+05:00");
    EXPECT_EQ(tags.digitized, "2018:01:02 03:04:05");
    EXPECT_EQ(tags.digitizedOffset, std::nullopt);
}

TEST_F(PhotoDateOnWindows, APhotoWithoutTagsAndFilesThatAreNoPhotoHaveNoDate)
{
    PhotoDateTags tags;
    EXPECT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/none.jpg", tags));
    EXPECT_EQ(tags, PhotoDateTags{});
    for (const char* name : {"notes.txt", "truncated.jpg", "missing.jpg"}) {
        tags.original = "left over";
        EXPECT_FALSE(DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/" + name, tags)) << name;
        EXPECT_EQ(tags, PhotoDateTags{}) << name;
    }
}

TEST_F(PhotoDateOnWindows, ReadsTheDateTagsOfATiff)
{
    PhotoDateTags tags;
    ASSERT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/digitized.tif", tags));
    EXPECT_EQ(tags.digitized, "2018:01:02 03:04:05");
    EXPECT_EQ(tags.original, std::nullopt);
}

// The rule's run on Windows: the photo's recorded instant as all three times, whatever the zone,
// before 1970 as after it. The name only UTF-16 spells shows the file opened by its wide path.
TEST_F(PhotoDateOnWindows, TheRuleGivesAPhotoItsRecordedInstant)
{
    const struct {
        const char* name;
        std::int64_t instant;
    } photos[] = {
        {"F\xC3\xB6to \xF0\x9F\x93\xB7.jpg", 1563078605},  // 2019-07-14 04:30:05 UTC
        {"scan-1965.jpg", -143461785},                       // 1965-06-15 13:30:15 UTC
    };
    for (const auto& [name, instant] : photos) {
        SCOPED_TRACE(name);
        const std::string photo = folder + "/" + name;
        test::SetFileTimes(photo, 1000000000);
        const PhotoDateRule rule;
        StampPlan plan(rule, TimeChoice{});
        ASSERT_EQ(StampFile({}, photo, plan), StampOutcome::Stamped);
        const test::FileTimes times = test::ReadFileTimes(photo);
        EXPECT_EQ(times.lastWrite, instant);
        EXPECT_EQ(times.lastAccess, instant);
        EXPECT_EQ(times.creation, instant);
    }
}

// A file the rule finds no date in is passed over with its times as they were.
TEST_F(PhotoDateOnWindows, TheRulePassesOverAFileWithoutADate)
{
    const PhotoDateRule rule;
    StampPlan plan(rule, TimeChoice{});
    for (const char* name : {"none.jpg", "notes.txt", "truncated.jpg"}) {
        const std::string path = folder + "/" + name;
        test::SetFileTimes(path, 1000000000);
        EXPECT_EQ(StampFile({}, path, plan), StampOutcome::NoPhotoDate) << name;
        const test::FileTimes times = test::ReadFileTimes(path);
        EXPECT_EQ(times.lastWrite, 1000000000) << name;
        EXPECT_EQ(times.lastAccess, 1000000000) << name;
        EXPECT_EQ(times.creation, 1000000000) << name;
    }
}

// Each source of a file's moment through the Windows back-end: the file opened by its wide path,
// the sidecar found among its folder's names; the plan names the source that gave the moment.
TEST_F(PhotoDateOnWindows, EachSourceGivesItsFileTheMomentItRecords)
{
    struct Case {
        const char* name;
        MomentSource source;
        std::int64_t instant;
    };
    const Case cases[] = {
        {"offset.jpg", MomentSource::Metadata, 1563078605},
        {"clip.mp4", MomentSource::Video, 1686832215},
        {"export.jpg", MomentSource::Sidecar, 1686832215},
        {"PXL_20230615_123015123.jpg", MomentSource::Name, 1686832215},
    };
    if (GetFileAttributesW(win32::WideText(folder + "/clip.mp4").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "clip.mp4 was not made (ffmpeg is missing on the Linux side)";
    }
    const PhotoDateRule rule;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        test::SetFileTimes(path, 1000000000);
        StampPlan plan(rule, TimeChoice{});
        ASSERT_EQ(StampFile({}, path, plan), StampOutcome::Stamped);
        EXPECT_EQ(plan.LastSource(), c.source);
        const test::FileTimes times = test::ReadFileTimes(path);
        EXPECT_EQ(times.lastWrite, c.instant);
        EXPECT_EQ(times.lastAccess, c.instant);
        EXPECT_EQ(times.creation, c.instant);
    }
}

// One file of each kind Exiv2 reads here, each with the same date and offset.
class PhotoKindOnWindows : public PhotoDateOnWindows, public ::testing::WithParamInterface<const char*> {};

TEST_P(PhotoKindOnWindows, ReadsTheDateTagsOfEachKind)
{
    const std::string photo = folder + "/original." + GetParam();
    std::wstring wide;
    ASSERT_TRUE(win32::WidePath(photo, wide));
    if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << photo << " was not made (heif-enc, of libheif-examples, is missing on the Linux side)";
    }
    PhotoDateTags tags;
    ASSERT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, photo, tags));
    EXPECT_EQ(tags.original, "2019:07:14 09:30:05");
    EXPECT_EQ(tags.originalOffset, "+05:00");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PhotoKindOnWindows, ::testing::Values("jpg", "tif", "png", "webp", "heic", "avif"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace chronak
