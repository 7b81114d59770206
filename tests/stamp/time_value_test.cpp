#include "platform/api/file_system.h"
#include "stamp/time_value.h"
#include "commands/picker_exchange.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/api/file_time.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

// POSIX zone strings count the offset westward, so CET-1 lies east of UTC and EST5 west. Spelling
// out the changeover rules keeps the tests independent of the machine's zone database.
constexpr const char* kEast = "CET-1CEST,M3.5.0,M10.5.0/3";  // one hour east, summer time
constexpr const char* kWest = "EST5EDT,M3.2.0,M11.1.0";     // five hours west, summer time
constexpr const char* kUtc = "UTC0";

// Reads the fields in the zone in force at the call. The closing -1 leaves it to that zone's rules
// whether summer time applies on the day.
CTimeValue Local(int y, int mo, int d, int h, int mi, int s)
{
    return CTimeValue::FromLocalFields(y, mo, d, h, mi, s, -1);
}

// 14:30:15 on 16 June is summer time, two hours ahead, so the result is 12:30:15 UTC. Carrying
// over the winter offset of the time value would give 1055770215, an hour too late.
TEST(StampMoment, ComposesDayOfDateAndTimeOfTimeUnderTheComposedDaysOffset)
{
    test::ScopedTimeZone tz(kEast);
    // The date picker's own time of day and the time picker's own (winter) date play no part.
    const CTimeValue date = Local(2003, 6, 16, 3, 4, 5);
    const CTimeValue time = Local(1999, 12, 24, 14, 30, 15);
    EXPECT_EQ(MakeStampMoment(date, time).GetTime(), 1055766615);
}

// One set of local fields, the zone to read them in and the seconds they must give, or -1 where
// the instant falls outside 0 to 2147483647.
struct BoundCase {
    const char* name;
    const char* tz;
    int year, month, day, hour, minute, second;
    std::int32_t expected;
    // Lets GoogleTest name the case in its messages instead of dumping the bytes of the struct.
    friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
};

class FromLocalFieldsBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(FromLocalFieldsBounds, GivesTheInstantOrMinusOne)
{
    const BoundCase& c = GetParam();
    test::ScopedTimeZone tz(c.tz);
    EXPECT_EQ(Local(c.year, c.month, c.day, c.hour, c.minute, c.second).GetTime(), c.expected);
}

// The limits apply to the instant, not to the local date. The last second is 03:14:07 UTC, so east
// it reads 04:14:07, while 03:14:07 in the west is already 08:14:07 UTC and gives -1. Likewise
// 00:30 on 1 January 1970 is before zero in the east but 05:30 UTC, 19800 seconds, in the west,
// and 19:00 on 31 December 1969 there is exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromLocalFieldsBounds,
    ::testing::Values(BoundCase{"Utc2038Last", kUtc, 2038, 1, 19, 3, 14, 7, 2147483647},
                      BoundCase{"Utc2038OneLater", kUtc, 2038, 1, 19, 3, 14, 8, -1},
                      BoundCase{"East2038Last", kEast, 2038, 1, 19, 4, 14, 7, 2147483647},
                      BoundCase{"East2038NextDay", kEast, 2038, 1, 20, 0, 0, 0, -1},
                      BoundCase{"West2038", kWest, 2038, 1, 19, 3, 14, 7, -1},
                      BoundCase{"East1970BeforeZero", kEast, 1970, 1, 1, 0, 30, 0, -1},
                      BoundCase{"East1970Zero", kEast, 1970, 1, 1, 1, 0, 0, 0},
                      BoundCase{"West1970", kWest, 1970, 1, 1, 0, 30, 0, 5 * 3600 + 1800},
                      BoundCase{"WestBeforeZero", kWest, 1969, 12, 31, 18, 59, 59, -1},
                      BoundCase{"WestZero", kWest, 1969, 12, 31, 19, 0, 0, 0},
                      BoundCase{"East1960", kEast, 1960, 5, 5, 12, 0, 0, -1}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// An unreachable old date becomes 0, which is a valid moment, unlike -1. As the date half of a
// stamp it therefore counts as whatever local day second 0 falls on, and the time of day decides
// whether the result is storable.
TEST(StampMoment, DayBefore1900GivesZeroAndTheDayOfZeroInTheLocalZone)
{
    SYSTEMTIME old;
    old.wYear = 1899;
    old.wMonth = 12;
    old.wDay = 31;
    old.wHour = 12;
    EXPECT_EQ(CTimeValue::FromSystemTime(old).GetTime(), 0);

    {
        test::ScopedTimeZone tz(kWest);  // 0 is 1969-12-31 19:00 here
        const CTimeValue date = CTimeValue::FromSystemTime(old);
        // 18:59:59 on that day is one second before 0, so it is out of range; 20:00 is an hour
        // after it, hence 3600.
        EXPECT_EQ(MakeStampMoment(date, Local(2010, 1, 1, 18, 59, 59)).GetTime(), -1);
        EXPECT_EQ(MakeStampMoment(date, Local(2010, 1, 1, 19, 0, 0)).GetTime(), 0);
        EXPECT_EQ(MakeStampMoment(date, Local(2010, 1, 1, 20, 0, 0)).GetTime(), 3600);
    }
    {
        test::ScopedTimeZone tz(kEast);  // 0 is 1970-01-01 01:00 here
        const CTimeValue date = CTimeValue::FromSystemTime(old);
        // 00:30 in the east is 23:30 UTC of the day before, half an hour too early to store; 02:00
        // is 01:00 UTC, hence 3600.
        EXPECT_EQ(MakeStampMoment(date, Local(2010, 1, 1, 0, 30, 0)).GetTime(), -1);
        EXPECT_EQ(MakeStampMoment(date, Local(2010, 1, 1, 2, 0, 0)).GetTime(), 3600);
    }
}

TEST(StampMoment, SkippedHourComesBackShiftedAsMktimeShiftsIt)
{
    test::ScopedTimeZone tz(kEast);
    SYSTEMTIME skipped;  // 2003-03-30 02:30 does not exist in this zone
    skipped.wYear = 2003;
    skipped.wMonth = 3;
    skipped.wDay = 30;
    skipped.wHour = 2;
    skipped.wMinute = 30;
    const CTimeValue time = CTimeValue::FromSystemTime(skipped);

    // glibc's mktime with tm_isdst -1 reads the skipped 02:30 as 03:30 summer time (01:30 UTC).
    ASSERT_EQ(time.GetTime(), 1048987800);
    const auto reading = time.LocalFields();
    ASSERT_TRUE(reading);
    EXPECT_NE(reading->hour, 2);

    // On 1 July the hour does exist, yet the composed time follows the shifted reading of the time
    // value, not the 2 first entered: the original fields are gone once it is a count of seconds.
    const CTimeValue moment = MakeStampMoment(Local(2003, 7, 1, 12, 0, 0), time);
    const auto composed = moment.LocalFields();
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->hour, reading->hour);
    EXPECT_EQ(composed->minute, 30);
    EXPECT_EQ(composed->day, 1);
    EXPECT_EQ(composed->month, 7);
}

// One half without a reading is enough to void the whole, whichever half it is.
TEST(StampMoment, ValueWithoutReadingComposesMinusOne)
{
    test::ScopedTimeZone tz(kEast);
    EXPECT_EQ(MakeStampMoment(CTimeValue(-1), Local(2003, 1, 1, 1, 1, 1)).GetTime(), -1);
    EXPECT_EQ(MakeStampMoment(Local(2003, 1, 1, 1, 1, 1), CTimeValue(-1)).GetTime(), -1);
}

// Unlike the C library's tm, the year is not counted from 1900 nor the month from 0. The weekday
// does count from Sunday as 0, so this Monday is 1. Negative values have no reading at all.
TEST(TimeValue, LocalFieldsGiveFullYearMonthFromOneAndWeekday)
{
    test::ScopedTimeZone tz(kEast);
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
    EXPECT_FALSE(CTimeValue(-1).LocalFields());
    EXPECT_FALSE(CTimeValue(-123456).LocalFields());
}

// Bracketing the call between two clock readings keeps the test valid when the second turns over
// in between.
TEST(TimeValue, NowIsTheCurrentSecond)
{
    const std::time_t before = std::time(nullptr);
    const CTimeValue now = CTimeValue::Now();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(now.GetTime(), before);
    EXPECT_LE(now.GetTime(), after);
}

TEST(TimeValue, FileTimeCarriesTheMomentsOwnInstantInEverySeason)
{
    test::ScopedTimeZone tz(kEast);
    for (const std::int32_t moment : {1055766615, 1041379200, 0, 2147483647}) {
        DWORD error = 0;
        const auto fileTime = CTimeValue(moment).ToFileTime(DefaultFileSystem(), error);
        ASSERT_TRUE(fileTime) << moment;
        EXPECT_EQ(FileTimeTicks(*fileTime), FileTimeTicks(FileTimeFromUnix(moment, 0))) << moment;
        EXPECT_EQ(FileTimeTicks(*fileTime) % kFileTimeTicksPerSecond, 0u);
    }
    DWORD error = 0;
    EXPECT_FALSE(CTimeValue(-1).ToFileTime(DefaultFileSystem(), error));
    EXPECT_NE(error, 0u);
}

// Stands in for the picker control, keeping one value that both directions share.
class FakePicker : public IDateTimePicker {
public:
    DWORD answer = GDT_VALID;
    SYSTEMTIME value;
    // Starts at a number no test expects, so a matching flag proves that a call came in.
    DWORD lastFlag = 99;
    int sets = 0;

    DWORD GetSystemTime(SYSTEMTIME& st) override
    {
        // The value is handed out whatever the answer is, so code that ignored the answer would
        // take it over and fail the tests.
        st = value;
        return answer;
    }
    void SetSystemTime(DWORD flag, const SYSTEMTIME* st) override
    {
        lastFlag = flag;
        ++sets;
        // Without a time the previous value stays, and only the flag tells that the picker was
        // emptied.
        if (st) {
            value = *st;
        }
    }
};

// The last argument gives the direction: false fills the picker from the value, true fills the
// value from the picker. Loading sets the picker once per call and leaves the value alone, even
// when it is -1.
TEST(ExchangePickerTime, LoadsTheLocalReadingOrNone)
{
    test::ScopedTimeZone tz(kEast);
    FakePicker picker;
    CTimeValue value(1055766615);
    ExchangePickerTime(picker, value, false);
    EXPECT_EQ(picker.lastFlag, GDT_VALID);
    EXPECT_EQ(picker.value.wYear, 2003);
    EXPECT_EQ(picker.value.wMonth, 6);
    EXPECT_EQ(picker.value.wDayOfWeek, 1);
    EXPECT_EQ(picker.value.wDay, 16);
    EXPECT_EQ(picker.value.wHour, 14);
    EXPECT_EQ(picker.value.wMinute, 30);
    EXPECT_EQ(picker.value.wSecond, 15);
    EXPECT_EQ(picker.value.wMilliseconds, 0);

    CTimeValue none(-1);
    ExchangePickerTime(picker, none, false);
    EXPECT_EQ(picker.lastFlag, GDT_NONE);
    EXPECT_EQ(none.GetTime(), -1);
    EXPECT_EQ(picker.sets, 2);
}

TEST(ExchangePickerTime, SavesOnlyAValidAnswer)
{
    test::ScopedTimeZone tz(kEast);
    FakePicker picker;
    picker.value.wYear = 2003;
    picker.value.wMonth = 6;
    picker.value.wDay = 16;
    picker.value.wHour = 14;
    picker.value.wMinute = 30;
    picker.value.wSecond = 15;
    // Milliseconds are dropped, not rounded: 999 must not push the result to the next second.
    picker.value.wMilliseconds = 999;
    CTimeValue value(7);
    ExchangePickerTime(picker, value, true);
    EXPECT_EQ(value.GetTime(), 1055766615);

    // The picker still holds the June date here, so the untouched 7 shows that the answer alone
    // decides.
    picker.answer = GDT_NONE;
    CTimeValue kept(7);
    ExchangePickerTime(picker, kept, true);
    EXPECT_EQ(kept.GetTime(), 7);
}

// This exchange passes fields through without turning them into seconds, so it needs no zone and
// can hold 23:59:59 on 19 January 2038, which is past the last storable second.
TEST(ExchangePickerFields, SavesTheFieldsNoneForWhatNamesNoDayAndKeepsThemForNoValue)
{
    FakePicker picker;
    picker.value = SYSTEMTIME{2038, 1, 2, 19, 23, 59, 59, 0};
    std::optional<SYSTEMTIME> fields;
    ExchangePickerFields(picker, fields, true);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->wDay, 19);
    EXPECT_EQ(fields->wHour, 23);

    picker.answer = GDT_NONE;
    ExchangePickerFields(picker, fields, true);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->wYear, 2038);

    // In contrast to the unset picker above, which kept the earlier fields, an error answer with
    // 31 February clears them.
    picker.answer = GDT_ERROR;
    picker.value = SYSTEMTIME{2001, 2, 0, 31, 12, 0, 0, 0};
    ExchangePickerFields(picker, fields, true);
    EXPECT_FALSE(fields);

    ExchangePickerFields(picker, fields, false);
    EXPECT_EQ(picker.lastFlag, GDT_NONE);
    fields = SYSTEMTIME{2003, 6, 1, 16, 14, 30, 15, 0};
    ExchangePickerFields(picker, fields, false);
    EXPECT_EQ(picker.lastFlag, GDT_VALID);
    EXPECT_EQ(picker.value.wMonth, 6);
    EXPECT_EQ(picker.value.wSecond, 15);
}

// The first day is taken from second 1, not 0, as the 01:00:01 and 19:00:01 readings show. West of
// UTC both ends fall on the previous calendar day: 31 December 1969 and 18 January 2038.
TEST(StorableDays, AreTheLocalDaysOfTheFirstAndLastStorableSecond)
{
    // The third number of a SYSTEMTIME is the weekday, before the day of the month: 1970, 1, 4, 1
    // is Thursday, 1 January.
    const std::tuple<const char*, SYSTEMTIME, SYSTEMTIME> cases[] = {
        {kEast, SYSTEMTIME{1970, 1, 4, 1, 1, 0, 1, 0}, SYSTEMTIME{2038, 1, 2, 19, 4, 14, 7, 0}},
        {kWest, SYSTEMTIME{1969, 12, 3, 31, 19, 0, 1, 0}, SYSTEMTIME{2038, 1, 1, 18, 22, 14, 7, 0}},
    };
    for (const auto& [zone, first, last] : cases) {
        test::ScopedTimeZone tz(zone);
        const auto [firstDay, lastDay] = StorableDays();
        for (const auto& [got, expected] : {std::pair{firstDay, first}, std::pair{lastDay, last}}) {
            EXPECT_EQ(got.wYear, expected.wYear) << zone;
            EXPECT_EQ(got.wMonth, expected.wMonth) << zone;
            EXPECT_EQ(got.wDay, expected.wDay) << zone;
            EXPECT_EQ(got.wDayOfWeek, expected.wDayOfWeek) << zone;
            EXPECT_EQ(got.wHour, expected.wHour) << zone;
            EXPECT_EQ(got.wSecond, expected.wSecond) << zone;
        }
    }
}

}  // namespace
}  // namespace chronak
