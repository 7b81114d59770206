// The composition of local day and time by Windows' year-specific zone rules. Wine takes the
// zone from TZ when a process starts, so each suite runs in a process of its own with its zone
// set by the test; run by hand without it, a suite skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/api/file_time.h"
#include "platform/api/local_time.h"
#include "stamp/time_value.h"

namespace chronak {
namespace {

bool ZoneIs(const char* zone)
{
    const char* tz = std::getenv("TZ");
    return tz != nullptr && std::string(tz) == zone;
}

#define REQUIRE_ZONE(zone)                                                          \
    if (!ZoneIs(zone)) {                                                            \
        GTEST_SKIP() << "needs TZ=" zone " set before the process starts (Wine "   \
                        "reads it once): run through CTest";                        \
    }

CTimeValue Local(int y, int mo, int d, int h, int mi, int s)
{
    return CTimeValue::FromLocalFields(y, mo, d, h, mi, s, -1);
}

TEST(Europe_Berlin, SummerMomentComposesToItsOwnInstant)
{
    REQUIRE_ZONE("Europe/Berlin");
    EXPECT_EQ(Local(2003, 6, 16, 14, 30, 15).GetTime(), 1055766615);
    // The day of one picker and the time of day of the other, from a winter date.
    EXPECT_EQ(MakeStampMoment(Local(2003, 6, 16, 3, 4, 5), Local(1999, 12, 24, 14, 30, 15)).GetTime(), 1055766615);
}

TEST(Europe_Berlin, WinterMomentIsOneHourEast)
{
    REQUIRE_ZONE("Europe/Berlin");
    EXPECT_EQ(Local(2003, 1, 1, 1, 0, 0).GetTime(), 1041379200);
}

TEST(Europe_Berlin, LocalReadingOfASummerInstant)
{
    REQUIRE_ZONE("Europe/Berlin");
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

TEST(Europe_Berlin, TheBoundsOfTheValue)
{
    REQUIRE_ZONE("Europe/Berlin");
    EXPECT_EQ(Local(1970, 1, 1, 1, 0, 0).GetTime(), 0);
    EXPECT_EQ(Local(1970, 1, 1, 0, 30, 0).GetTime(), -1);
    EXPECT_EQ(Local(2038, 1, 19, 4, 14, 7).GetTime(), 2147483647);
    EXPECT_EQ(Local(2038, 1, 20, 0, 0, 0).GetTime(), -1);
}

TEST(Europe_Berlin, FieldsOutOfRangeCarryOver)
{
    REQUIRE_ZONE("Europe/Berlin");
    EXPECT_EQ(Local(2003, 5, 47, 14, 30, 15).GetTime(), 1055766615);  // May 47th is June 16th
    EXPECT_EQ(Local(2002, 18, 16, 14, 30, 15).GetTime(), 1055766615);
}

TEST(Europe_Berlin, TheSkippedHourComposesToAMomentOutsideIt)
{
    REQUIRE_ZONE("Europe/Berlin");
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

TEST(America_New_York, ADateBeforeThe2007RuleChangeKeepsTheRulesOfItsYear)
{
    REQUIRE_ZONE("America/New_York");
    // On 2006-03-20 New York still kept standard time (summer time began on April 2nd then);
    // today's rules would have put it an hour off.
    EXPECT_EQ(Local(2006, 3, 20, 12, 0, 0).GetTime(), 1142874000);
    const auto reading = CTimeValue(1142874000).LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->hour, 12);
    EXPECT_EQ(reading->daylightFlag, 0);
}

TEST(America_New_York, TheSameDayAfterTheRuleChangeIsInSummerTime)
{
    REQUIRE_ZONE("America/New_York");
    EXPECT_EQ(Local(2007, 3, 20, 12, 0, 0).GetTime(), 1174406400);
    const auto reading = CTimeValue(1174406400).LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->hour, 12);
    EXPECT_GT(reading->daylightFlag, 0);
}

TEST(America_New_York, TheZeroOfTheValue)
{
    REQUIRE_ZONE("America/New_York");
    EXPECT_EQ(Local(1969, 12, 31, 19, 0, 0).GetTime(), 0);
    EXPECT_EQ(Local(1969, 12, 31, 18, 59, 59).GetTime(), -1);
}

TEST(AnyZone, ReadingAndCompositionAgree)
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

TEST(AnyZone, FileTimeIsTheMomentsOwnInstant)
{
    DWORD error = 0;
    const auto fileTime = CTimeValue(1055766615).ToFileTime(error);
    ASSERT_TRUE(fileTime);
    EXPECT_EQ(UnixSecondsFromFileTime(*fileTime), 1055766615);
}

}  // namespace
}  // namespace chronak
