// The reading of a photo's date tags: the text of DateTimeOriginal and its offset, and which of
// the tags a photo's moment comes from.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "stamp/photo_date.h"

namespace chronak {
namespace {

TEST(ExifDateTime, ReadsTheFieldsAndRefusesEveryOtherText)
{
    struct Case {
        std::string text;
        std::optional<RecordedMoment> moment;
    };
    using M = RecordedMoment;
    const Case cases[] = {
        {"2019:07:14 09:30:05", M{2019, 7, 14, 9, 30, 5, std::nullopt}},
        {std::string("2019:07:14 09:30:05\0\0", 21), M{2019, 7, 14, 9, 30, 5, std::nullopt}},
        {"2019:07:14 09:30:05  ", M{2019, 7, 14, 9, 30, 5, std::nullopt}},
        {"2000:02:29 23:59:59", M{2000, 2, 29, 23, 59, 59, std::nullopt}},
        {"0001:01:01 00:00:00", M{1, 1, 1, 0, 0, 0, std::nullopt}},
        {"9999:12:31 23:59:59", M{9999, 12, 31, 23, 59, 59, std::nullopt}},
        {"1900:02:29 12:00:00", std::nullopt},  // no leap year
        {"2019:02:29 12:00:00", std::nullopt},
        {"2019:04:31 12:00:00", std::nullopt},
        {"2019:13:01 12:00:00", std::nullopt},
        {"2019:00:01 12:00:00", std::nullopt},
        {"2019:01:00 12:00:00", std::nullopt},
        {"2019:01:01 24:00:00", std::nullopt},
        {"2019:01:01 12:60:00", std::nullopt},
        {"2019:01:01 12:00:60", std::nullopt},
        {"0000:00:00 00:00:00", std::nullopt},  // what cameras write for no date
        {"    :  :     :  :  ", std::nullopt},
        {"", std::nullopt},
        {"2019-07-14 09:30:05", std::nullopt},
        {"2019:07:14T09:30:05", std::nullopt},
        {"2019:07:14 09:30", std::nullopt},
        {"2019:07:14 09:30:05x", std::nullopt},
        {" 2019:07:14 09:30:05", std::nullopt},
        {"2019:7:14 09:30:05 ", std::nullopt},
        {"+019:07:14 09:30:05", std::nullopt},
        {"2019:07:14 09:30:0\xff", std::nullopt},
        {"2019:07:1\x01 09:30:05", std::nullopt},
        {std::string("2019:07:14\00009:30:05", 19), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseExifDateTime(c.text), c.moment) << "\"" << c.text << "\"";
    }
}

TEST(ExifOffset, ReadsSignHoursAndMinutesWithinEighteenHours)
{
    struct Case {
        std::string text;
        OffsetReading reading;
        int minutes;
    };
    const Case cases[] = {
        {"+02:00", OffsetReading::Given, 120},
        {"-05:30", OffsetReading::Given, -330},
        {"+00:00", OffsetReading::Given, 0},
        {"-00:00", OffsetReading::Given, 0},
        {"+18:00", OffsetReading::Given, 1080},
        {std::string("+05:45\0", 7), OffsetReading::Given, 345},
        {"", OffsetReading::Unknown, 0},
        {"   ", OffsetReading::Unknown, 0},
        {"  :  ", OffsetReading::Unknown, 0},
        {std::string("\0\0\0\0\0\0", 6), OffsetReading::Unknown, 0},
        {"+18:01", OffsetReading::Broken, 0},
        {"+24:00", OffsetReading::Broken, 0},
        {"+02:60", OffsetReading::Broken, 0},
        {"02:00", OffsetReading::Broken, 0},
        {"+2:00", OffsetReading::Broken, 0},
        {"+0200", OffsetReading::Broken, 0},
        {"Z", OffsetReading::Broken, 0},
        {"+02:00:00", OffsetReading::Broken, 0},
        {"+-2:00", OffsetReading::Broken, 0},
    };
    for (const Case& c : cases) {
        int minutes = -1;
        EXPECT_EQ(ParseExifOffset(c.text, minutes), c.reading) << "\"" << c.text << "\"";
        EXPECT_EQ(minutes, c.minutes) << "\"" << c.text << "\"";
    }
}

TEST(RecordedMoment, IsTheOriginalWithItsOffsetElseTheDigitized)
{
    struct Case {
        const char* name;
        PhotoDateTags tags;
        std::optional<RecordedMoment> moment;
    };
    const std::string a = "2019:07:14 09:30:05";
    const std::string b = "2018:01:02 03:04:05";
    const RecordedMoment atA{2019, 7, 14, 9, 30, 5, std::nullopt};
    const RecordedMoment atB{2018, 1, 2, 3, 4, 5, std::nullopt};
    const auto with = [](RecordedMoment moment, int offset) {
        moment.offsetMinutes = offset;
        return moment;
    };
    const Case cases[] = {
        {"original only", {a, std::nullopt, std::nullopt, std::nullopt}, atA},
        {"original before digitized", {a, std::nullopt, b, std::nullopt}, atA},
        {"original with its offset", {a, "+02:00", b, "-05:00"}, with(atA, 120)},
        {"the digitized offset is not the original's", {a, std::nullopt, b, "-05:00"}, atA},
        {"a blank offset is local time", {a, "      ", std::nullopt, std::nullopt}, atA},
        {"digitized only, with its offset", {std::nullopt, std::nullopt, b, "-05:00"}, with(atB, -300)},
        {"a broken original gives way", {"0000:00:00 00:00:00", std::nullopt, b, std::nullopt}, atB},
        {"a broken offset names no instant", {a, "+2", b, std::nullopt}, atB},
        {"nothing", {}, std::nullopt},
        {"offsets without dates", {std::nullopt, "+02:00", std::nullopt, "+02:00"}, std::nullopt},
        {"both broken", {"x", std::nullopt, "2019:02:30 00:00:00", std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordedMomentOf(c.tags), c.moment) << c.name;
    }
}

TEST(RecordedMoment, AnOffsetNamesItsInstantWhateverTheZone)
{
    struct Case {
        RecordedMoment moment;
        std::int64_t instant;
    };
    const Case cases[] = {
        {{2019, 7, 14, 9, 30, 5, 120}, 1563089405},
        {{2019, 7, 14, 9, 30, 5, -240}, 1563111005},
        {{2000, 2, 29, 0, 0, 0, 0}, 951782400},
        {{1970, 1, 1, 0, 0, 0, 60}, -3600},
        {{2038, 1, 19, 3, 14, 7, 0}, 2147483647},
        {{9999, 12, 31, 23, 59, 59, -1080}, 253402365599},
        {{1, 1, 1, 0, 0, 0, 0}, -62135596800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstantWithOffset(c.moment), c.instant) << c.moment.year << "-" << c.moment.month;
    }
}

}  // namespace
}  // namespace chronak
