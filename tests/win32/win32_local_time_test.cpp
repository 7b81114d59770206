// The composition of local day and time by Windows' year-specific zone rules. Wine takes the
// zone from TZ when a process starts, so each zone runs in a process of its own with its zone
// set by CTest; run by hand without it, a zone's tests skip.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/api/file_time.h"
#include "platform/api/local_time.h"
#include "platform/api/file_system.h"
#include "stamp/time_value.h"

namespace chronak {
namespace {

// A test of one zone's rules. Wine takes the zone from TZ when the process starts: a test whose
// zone is not the process's skips.
class ZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        if (tz == nullptr || std::string(tz) != GetParam()) {
            GTEST_SKIP() << "needs TZ=" << GetParam()
                         << " set before the process starts (Wine reads it once): run through CTest";
        }
    }
};

class BerlinRules : public ZoneTest {};
class NewYorkRules : public ZoneTest {};
class AnyZone : public ZoneTest {};

// The zone's name without its separators: "Europe/Berlin" runs as EuropeBerlin.
std::string ZoneName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        }
    }
    return name;
}

CTimeValue Local(int y, int mo, int d, int h, int mi, int s)
{
    return CTimeValue::FromLocalFields(y, mo, d, h, mi, s, -1);
}

TEST_P(BerlinRules, SummerMomentComposesToItsOwnInstant)
{
    EXPECT_EQ(Local(2003, 6, 16, 14, 30, 15).GetTime(), 1055766615);
    // The day of one picker and the time of day of the other, from a winter date.
    EXPECT_EQ(MakeStampMoment(Local(2003, 6, 16, 3, 4, 5), Local(1999, 12, 24, 14, 30, 15)).GetTime(), 1055766615);
}

TEST_P(BerlinRules, WinterMomentIsOneHourEast)
{
    EXPECT_EQ(Local(2003, 1, 1, 1, 0, 0).GetTime(), 1041379200);
}

TEST_P(BerlinRules, LocalReadingOfASummerInstant)
{
    const auto reading = CTimeValue(1055766615).LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->year, 2003);
    EXPECT_EQ(reading->month, 6);
    EXPECT_EQ(reading->day, 16);
    EXPECT_EQ(reading->hour, 14);
    EXPECT_EQ(reading->minute, 30);
    EXPECT_EQ(reading->second, 15);
    EXPECT_EQ(reading->dayOfWeek, 1);
    EXPECT_GT(reading->daylightFlag, 0);

    const auto winter = CTimeValue(1041379200).LocalFields();
    ASSERT_TRUE(winter);
    EXPECT_EQ(winter->hour, 1);
    EXPECT_EQ(winter->daylightFlag, 0);
}

TEST_P(BerlinRules, TheBoundsOfTheValue)
{
    EXPECT_EQ(Local(1970, 1, 1, 1, 0, 0).GetTime(), 0);
    EXPECT_EQ(Local(1970, 1, 1, 0, 30, 0).GetTime(), -1);
    EXPECT_EQ(Local(2038, 1, 19, 4, 14, 7).GetTime(), 2147483647);
    EXPECT_EQ(Local(2038, 1, 20, 0, 0, 0).GetTime(), -1);
}

TEST_P(BerlinRules, FieldsOutOfRangeCarryOver)
{
    EXPECT_EQ(Local(2003, 5, 47, 14, 30, 15).GetTime(), 1055766615);  // May 47th is June 16th
    EXPECT_EQ(Local(2002, 18, 16, 14, 30, 15).GetTime(), 1055766615);
}

TEST_P(BerlinRules, TheSkippedHourComposesToAMomentOutsideIt)
{
    // 2003-03-30 02:30 does not exist here: whatever instant it becomes reads as another hour,
    // and the stamp moment of a summer day with that time keeps the reading's hour.
    const CTimeValue skipped = Local(2003, 3, 30, 2, 30, 0);
    ASSERT_NE(skipped.GetTime(), CTimeValue::kInvalid);
    const auto reading = skipped.LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_NE(reading->hour, 2);
    EXPECT_EQ(reading->minute, 30);
    const auto composed = MakeStampMoment(Local(2003, 7, 1, 12, 0, 0), skipped).LocalFields();
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->hour, reading->hour);
    EXPECT_EQ(composed->day, 1);
    EXPECT_EQ(composed->month, 7);
}

TEST_P(NewYorkRules, ADateBeforeThe2007RuleChangeKeepsTheRulesOfItsYear)
{
    // On 2006-03-20 New York still kept standard time (summer time began on April 2nd then);
    // today's rules would have put it an hour off.
    EXPECT_EQ(Local(2006, 3, 20, 12, 0, 0).GetTime(), 1142874000);
    const auto reading = CTimeValue(1142874000).LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->hour, 12);
    EXPECT_EQ(reading->daylightFlag, 0);
}

TEST_P(NewYorkRules, TheSameDayAfterTheRuleChangeIsInSummerTime)
{
    EXPECT_EQ(Local(2007, 3, 20, 12, 0, 0).GetTime(), 1174406400);
    const auto reading = CTimeValue(1174406400).LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->hour, 12);
    EXPECT_GT(reading->daylightFlag, 0);
}

TEST_P(NewYorkRules, TheZeroOfTheValue)
{
    EXPECT_EQ(Local(1969, 12, 31, 19, 0, 0).GetTime(), 0);
    EXPECT_EQ(Local(1969, 12, 31, 18, 59, 59).GetTime(), -1);
}

TEST_P(AnyZone, ReadingAndCompositionAgree)
{
    for (const std::int32_t moment : {1055766615, 1041379200, 1142874000, 1174406400, 86400}) {
        const auto reading = CTimeValue(moment).LocalFields();
        ASSERT_TRUE(reading) << moment;
        EXPECT_EQ(Local(reading->year, reading->month, reading->day, reading->hour, reading->minute,
                        reading->second)
                      .GetTime(),
                  moment);
    }
    EXPECT_FALSE(CTimeValue(-1).LocalFields());
}

TEST_P(AnyZone, FileTimeIsTheMomentsOwnInstant)
{
    DWORD error = 0;
    const auto fileTime = CTimeValue(1055766615).ToFileTime(DefaultFileSystem(), error);
    ASSERT_TRUE(fileTime);
    EXPECT_EQ(UnixSecondsFromFileTime(*fileTime), 1055766615);
}

INSTANTIATE_TEST_SUITE_P(Zone, BerlinRules, ::testing::Values("Europe/Berlin"), ZoneName);
INSTANTIATE_TEST_SUITE_P(Zone, NewYorkRules, ::testing::Values("America/New_York"), ZoneName);
INSTANTIATE_TEST_SUITE_P(Zone, AnyZone, ::testing::Values("Europe/Berlin", "America/New_York"), ZoneName);

}  // namespace
}  // namespace chronak
