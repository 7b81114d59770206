// The photo date read through the Windows Imaging Component, on photos the Linux side made (the
// test win32_photo_metadata hands their folder over); and the photo rule's run on one of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/photo_metadata.h"
#include "stamp/file_status.h"
#include "stamp/photo_date_rule.h"
#include "stamp/target_rule.h"
#include "tests/win32/win32_test_support.h"

namespace chronak {
namespace {

class WicPhotoDate : public ::testing::Test {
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

    // Why the dates of a format cannot be read here: Wine's imaging component may lack the
    // metadata reader of a format (Wine 8 has none for a JPEG's APP1 block, and reads no Exif
    // directory below a TIFF's first); Windows has them all. Empty where they can.
    std::string WhyNoDateOf(const std::string& name, const char* format)
    {
        PhotoDateTags tags;
        DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/" + name, tags);
        if (test::WineVersion().empty() || tags.original || tags.digitized) {
            return {};
        }
        return "Wine " + test::WineVersion() + ": its imaging component reads no Exif date of a " + format;
    }
};

TEST_F(WicPhotoDate, ReadsTheDateTagsOfAJpeg)
{
    if (const std::string why = WhyNoDateOf("offset.jpg", "JPEG"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PhotoDateTags tags;
    ASSERT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/offset.jpg", tags));
    EXPECT_EQ(tags.original, "2019:07:14 09:30:05");
    EXPECT_EQ(tags.originalOffset, "+05:00");
    EXPECT_EQ(tags.digitized, "2018:01:02 03:04:05");
    EXPECT_EQ(tags.digitizedOffset, std::nullopt);
}

TEST_F(WicPhotoDate, APhotoWithoutTagsAndFilesThatAreNoPhotoHaveNoDate)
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

TEST_F(WicPhotoDate, ReadsTheDateTagsOfATiffWhereWineHasItsReader)
{
    if (const std::string why = WhyNoDateOf("digitized.tif", "TIFF"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PhotoDateTags tags;
    ASSERT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, folder + "/digitized.tif", tags));
    EXPECT_EQ(tags.digitized, "2018:01:02 03:04:05");
    EXPECT_EQ(tags.original, std::nullopt);
}

// The rule's run on Windows: the photo's recorded instant as all three times, whatever the zone.
TEST_F(WicPhotoDate, TheRuleGivesAPhotoItsRecordedInstant)
{
    if (const std::string why = WhyNoDateOf("offset.jpg", "JPEG"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string photo = folder + "/offset.jpg";
    test::SetFileTimes(photo, 1000000000);
    const PhotoDateRule rule;
    StampPlan plan(rule, TimeChoice{});
    ASSERT_EQ(StampFile({}, photo, plan), StampOutcome::Stamped);
    const test::FileTimes times = test::ReadFileTimes(photo);
    EXPECT_EQ(times.lastWrite, 1563078605);  // 2019-07-14 04:30:05 UTC
    EXPECT_EQ(times.lastAccess, 1563078605);
    EXPECT_EQ(times.creation, 1563078605);
}

// A file the rule finds no date in is passed over with its times as they were.
TEST_F(WicPhotoDate, TheRulePassesOverAFileWithoutADate)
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

}  // namespace
}  // namespace chronak
