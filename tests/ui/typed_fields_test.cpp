/*
 * Feeds scripted key presses to a TypedFields object and compares the text it shows, the field it
 * has selected and the date and time it yields. A parameterised table holds the key sequences:
 * each row gives a picture of the date or time, the value set before typing, the keys and the
 * expected results. Press turns the keys into calls, Text joins the shown pieces, and Describe
 * writes the value in a comparable form. Text and selection are read while a field may still be
 * half typed, the value after typing has ended. Separate tests cover pieces, pictures without
 * fields and the calendar functions.
 */
#include "ui/typed_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>

#include "tests/support/system_time.h"

namespace chronak {
namespace {

// Keys as a person presses them: digits, any other character as typed, and for the keys
// without one: < and > Left and Right, ^ and v Up and Down, ~ Backspace, | the focus leaving.
void Press(TypedFields& fields, const std::string& keys)
{
    for (const char key : keys) {
        switch (key) {
        // Going left from the first field lands on the last one: in dd.MM.yyyy that is from the
        // day to the year.
        case '<': fields.SelectNeighbour(-1); break;
        case '>': fields.SelectNeighbour(1); break;
        case '^': fields.Step(1); break;
        case 'v': fields.Step(-1); break;
        case '~': fields.TypeBackspace(); break;
        case '|': fields.EndTyping(); break;
        default:
            if (key >= '0' && key <= '9') {
                fields.TypeDigit(key - '0');
            } else {
                // Keys are taken byte by byte, so a separator in a key string has to be an ASCII
                // character; a longer UTF-8 sequence would arrive here in pieces.
                fields.TypeSeparator(static_cast<char32_t>(key));
            }
        }
    }
}

// Joins fields and fixed text in the order of the picture. A field still being typed shows the
// digits it has so far, so "1:" in a date gives "1.02.1999" and not "01.02.1999".
std::string Text(const TypedFields& fields)
{
    std::string text;
    for (const auto& piece : fields.Pieces()) {
        text += piece.text;
    }
    return text;
}

// "YYYY-MM-DD hh:mm:ss" of a value, or "none".
std::string Describe(const std::optional<SYSTEMTIME>& value)
{
    if (!value) {
        return "none";
    }
    // Each number is a WORD of at most five digits, so the longest text is 6 * 5 digits, 5
    // separators and the zero: 36 of the 64 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", value->wYear, value->wMonth, value->wDay,
                  value->wHour, value->wMinute, value->wSecond);
    return text;
}


// One row of the key table. The moment in shown is set before the keys are pressed; text and
// selected describe the state right after the last key, value the state once typing has ended.
struct Case {
    const char* name;
    const char* format;
    SYSTEMTIME shown;
    std::string keys;
    std::string text;
    // The field's position in the picture, counted from 0, whatever its kind: 2 is the year in
    // dd.MM.yyyy but the day in yyyy-MM-dd.
    int selected;
    // In the form Describe writes, with "none" where the fields make no real date or time, such as
    // 31.02.1999 or 25:00:00.
    std::string value;
};

// GoogleTest finds this overload through the namespace of Case and prints a failing row by its
// name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class TypedFieldsTest : public ::testing::TestWithParam<Case> {};

TEST_P(TypedFieldsTest, KeysGiveTextSelectionAndValue)
{
    const Case& c = GetParam();
    TypedFields fields(c.format);
    // The range limits stepping, not typing: a typed 1969 stays and is returned, while a step up
    // from 2038 stays at 2038 and a step down from a typed 1960 lands on 1970.
    fields.SetYearRange(1970, 2038);
    fields.Set(c.shown);
    Press(fields, c.keys);
    // Has to come before EndTyping, which completes a short field. After "050219992" the year
    // still reads "2" here, and the value below is that of 2002.
    EXPECT_EQ(Text(fields), c.text);
    EXPECT_EQ(fields.Selected(), c.selected);
    fields.EndTyping();
    EXPECT_EQ(Describe(fields.Value()), c.value);
}

const char kDate[] = "dd.MM.yyyy";
const char kTime[] = "HH:mm:ss";

// In "31031999" the second digit of the day and of the month each moves the selection on, and the
// year stays selected as the last field, hence 2. In "35<^" the 35 fills the day and moves to the
// month, < goes back, and the step starts again at 01 because February 2001 has no day 35. The
// lambda at the end turns the row names into test names, so they have to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedFieldsTest,
    ::testing::Values(
        // The date is checked once it is whole, never cut to the month shown while it is typed.
        Case{"MarchFromFebruary", kDate, test::SystemTimeAt(1999, 2, 5), "31031999", "31.03.1999", 2, "1999-03-31 12:00:00"},
        Case{"DayBeyondTheShownMonth", kDate, test::SystemTimeAt(1999, 2, 5), "31", "31.02.1999", 1, "none"},
        Case{"JanuaryFromApril", kDate, test::SystemTimeAt(2000, 4, 15), "31012000", "31.01.2000", 2, "2000-01-31 12:00:00"},
        Case{"LeapDayFromAnotherYear", kDate, test::SystemTimeAt(1999, 2, 5), "29022000", "29.02.2000", 2, "2000-02-29 12:00:00"},
        Case{"NoSuchDay", kDate, test::SystemTimeAt(1999, 2, 5), "31022001", "31.02.2001", 2, "none"},
        Case{"DayZero", kDate, test::SystemTimeAt(1999, 2, 5), "00", "00.02.1999", 1, "none"},
        Case{"AYearOutsideTheRangeStaysAsTyped", kDate, test::SystemTimeAt(1999, 2, 5), "15061969", "15.06.1969", 2,
             "1969-06-15 12:00:00"},
        Case{"ADigitAfterAFullYearStartsIt", kDate, test::SystemTimeAt(1999, 2, 5), "050219992", "05.02.2", 2, "2002-02-05 12:00:00"},
        // Separators move on within the picker; after a full field they are the move it made.
        Case{"DotsAfterFullFields", kDate, test::SystemTimeAt(1999, 2, 5), "01.01.1985", "01.01.1985", 2, "1985-01-01 12:00:00"},
        Case{"DotsAfterSingleDigits", kDate, test::SystemTimeAt(1999, 2, 5), "1.2.1985", "01.02.1985", 2, "1985-02-01 12:00:00"},
        Case{"CommaSlashDash", kDate, test::SystemTimeAt(1999, 2, 5), "1,2/1985", "01.02.1985", 2, "1985-02-01 12:00:00"},
        Case{"Dashes", kDate, test::SystemTimeAt(1999, 2, 5), "1-2-1985", "01.02.1985", 2, "1985-02-01 12:00:00"},
        Case{"SeparatorsWithoutDigits", kDate, test::SystemTimeAt(1999, 2, 5), "...", "05.02.1999", 2, "1999-02-05 12:00:00"},
        Case{"SeparatorInTheLastFieldDoesNothing", kDate, test::SystemTimeAt(1999, 2, 5), ">>19.", "05.02.19", 2,
             "2019-02-05 12:00:00"},
        Case{"TimeSeparatorInADate", kDate, test::SystemTimeAt(1999, 2, 5), "1:", "1.02.1999", 0, "1999-02-01 12:00:00"},
        // One or two digits of a year are read as Windows reads them; three or four are the year.
        Case{"NinetyNine", kDate, test::SystemTimeAt(2005, 2, 5), "150699|", "15.06.1999", 2, "1999-06-15 12:00:00"},
        Case{"Nineteen", kDate, test::SystemTimeAt(2005, 2, 5), "150619|", "15.06.2019", 2, "2019-06-15 12:00:00"},
        Case{"TwentyNine", kDate, test::SystemTimeAt(2005, 2, 5), "150629|", "15.06.2029", 2, "2029-06-15 12:00:00"},
        Case{"Thirty", kDate, test::SystemTimeAt(2005, 2, 5), "150630|", "15.06.1930", 2, "1930-06-15 12:00:00"},
        Case{"OneDigit", kDate, test::SystemTimeAt(2005, 2, 5), "15065<", "15.06.2005", 1, "2005-06-15 12:00:00"},
        Case{"ThreeDigitsWhileTyped", kDate, test::SystemTimeAt(2005, 2, 5), "1506199", "15.06.199", 2, "0199-06-15 12:00:00"},
        Case{"ThreeDigits", kDate, test::SystemTimeAt(2005, 2, 5), "1506199|", "15.06.0199", 2, "0199-06-15 12:00:00"},
        Case{"FourDigitsOfTheYear99", kDate, test::SystemTimeAt(2005, 2, 5), "15060099", "15.06.0099", 2, "0099-06-15 12:00:00"},
        // Left, Right, Backspace and the arrows.
        Case{"LeftFromTheDayIsTheYear", kDate, test::SystemTimeAt(1999, 2, 5), "<", "05.02.1999", 2, "1999-02-05 12:00:00"},
        Case{"RightEndsTheTyping", kDate, test::SystemTimeAt(1999, 2, 5), "3>", "03.02.1999", 1, "1999-02-03 12:00:00"},
        Case{"BackspaceTakesADigitBack", kDate, test::SystemTimeAt(1999, 2, 5), "3~1", "1.02.1999", 0, "1999-02-01 12:00:00"},
        Case{"TheMonthStepsWithoutCuttingTheDay", kDate, test::SystemTimeAt(2001, 1, 31), ">^", "31.02.2001", 1, "none"},
        Case{"AndStepsOnToAMonthThatHasIt", kDate, test::SystemTimeAt(2001, 1, 31), ">^^", "31.03.2001", 1, "2001-03-31 12:00:00"},
        Case{"TheDayGoesRoundItsMonth", kDate, test::SystemTimeAt(2001, 2, 28), "^", "01.02.2001", 0, "2001-02-01 12:00:00"},
        Case{"AndBack", kDate, test::SystemTimeAt(2001, 2, 1), "v", "28.02.2001", 0, "2001-02-28 12:00:00"},
        Case{"ATypedDayBeyondStepsFromTheStart", kDate, test::SystemTimeAt(2001, 2, 1), "35<^", "01.02.2001", 0, "2001-02-01 12:00:00"},
        Case{"TheYearStopsAtTheRange", kDate, test::SystemTimeAt(2038, 1, 19), "<^", "19.01.2038", 2, "2038-01-19 12:00:00"},
        Case{"ATypedYearStepsIntoTheRange", kDate, test::SystemTimeAt(2000, 1, 19), "<1960v", "19.01.1970", 2, "1970-01-19 12:00:00"},
        // The time of day.
        Case{"Time", kTime, test::SystemTimeAt(1999, 2, 5), "14:30:15", "14:30:15", 2, "1999-02-05 14:30:15"},
        Case{"TimeSingleDigits", kTime, test::SystemTimeAt(1999, 2, 5), "9:5:7|", "09:05:07", 2, "1999-02-05 09:05:07"},
        Case{"NoSuchHour", kTime, test::SystemTimeAt(1999, 2, 5), "250000", "25:00:00", 2, "none"},
        Case{"DotInATime", kTime, test::SystemTimeAt(1999, 2, 5), "9.", "9:00:00", 0, "1999-02-05 09:00:00"},
        Case{"HoursGoRound", kTime, test::SystemTimeAt(1999, 2, 5, 23, 59, 59), "^>>^", "00:59:00", 2, "1999-02-05 00:59:00"},
        // Other pictures of the date.
        Case{"AmericanDate", "M/d/yyyy", test::SystemTimeAt(1999, 2, 5), "3/31/1999", "3/31/1999", 2, "1999-03-31 12:00:00"},
        Case{"IsoDate", "yyyy-MM-dd", test::SystemTimeAt(1999, 2, 5), "1985-1-2|", "1985-01-02", 2, "1985-01-02 12:00:00"},
        Case{"QuotedText", "dd.MM.yyyy 'г.'", test::SystemTimeAt(1999, 2, 5), "1", "1.02.1999 г.", 0, "1999-02-01 12:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedFields, KeepThePartThePickerDoesNotShow)
{
    TypedFields date("dd.MM.yyyy");
    date.Set(test::SystemTimeAt(2038, 1, 18, 23, 59, 59));
    // Eight digits fill all three fields, so the value is complete without EndTyping.
    Press(date, "19012038");
    EXPECT_EQ(Describe(date.Value()), "2038-01-19 23:59:59");
    // The weekday follows the typed date instead of staying that of the 18th; SYSTEMTIME counts
    // from Sunday as 0.
    EXPECT_EQ(date.Value()->wDayOfWeek, 2);  // a Tuesday
    TypedFields time("HH:mm:ss");
    time.Set(test::SystemTimeAt(1999, 12, 24, 1, 2, 3));
    Press(time, "041407");
    EXPECT_EQ(Describe(time.Value()), "1999-12-24 04:14:07");
}

TEST(TypedFields, PiecesNameTheirFields)
{
    TypedFields fields("'am' d.M.yyyy");
    fields.Set(test::SystemTimeAt(2003, 6, 16));
    const auto pieces = fields.Pieces();
    // Has to stop the test on a mismatch, since the loop below indexes the six expected entries by
    // the number of pieces.
    ASSERT_EQ(pieces.size(), 6u);
    // A piece of fixed text has field -1. The quoted word and the space after it come as one
    // piece, without the quotes.
    const std::pair<std::string, int> expected[] = {{"am ", -1}, {"16", 0}, {".", -1},
                                                    {"6", 1},    {".", -1}, {"2003", 2}};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].text, expected[i].first);
        EXPECT_EQ(pieces[i].field, expected[i].second);
    }
    EXPECT_EQ(fields.Kind(0), FieldKind::Day);
    EXPECT_EQ(fields.Kind(2), FieldKind::Year);
    EXPECT_TRUE(fields.IsDate());
    EXPECT_FALSE(TypedFields("HH:mm:ss").IsDate());
}

TEST(TypedFields, APictureWithoutFieldsTakesNoKeys)
{
    TypedFields none("'Uhr'");
    none.Set(test::SystemTimeAt(2003, 6, 16));
    // Every kind of key that Press knows is tried while there is no field that could be selected,
    // stepped or typed into.
    Press(none, "12<>^v~|.");
    EXPECT_EQ(Text(none), "Uhr");
    EXPECT_EQ(none.FieldCount(), 0);
}

TEST(TwoDigitYears, AreReadInTheHundredYearsUpToTheMaximum)
{
    // The maximum is the last year of the window, so 2029 covers 1930 to 2029: 29 gives 2029, but
    // 30 would be 2030, beyond the end, and becomes 1930.
    const std::tuple<int, int, int> cases[] = {
        {0, 2029, 2000}, {29, 2029, 2029}, {30, 2029, 1930}, {99, 2029, 1999}, {5, 2029, 2005},
        {49, 2049, 2049}, {50, 2049, 1950}, {0, 2099, 2000}, {99, 2099, 2099},
    };
    for (const auto& [digits, maximum, year] : cases) {
        EXPECT_EQ(YearFromTwoDigits(digits, maximum), year) << digits << " up to " << maximum;
    }
}

TEST(Calendar, KnowsTheLengthOfEveryMonth)
{
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    // A year divisible by 100 is a leap year only when 400 divides it too, which separates 1900
    // from 2000.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
    EXPECT_EQ(DaysInMonth(2001, 2), 28);
    EXPECT_EQ(DaysInMonth(2001, 4), 30);
    EXPECT_EQ(DaysInMonth(2001, 12), 31);
    // A month outside 1 to 12 is answered with 0 days.
    EXPECT_EQ(DaysInMonth(2001, 13), 0);
    EXPECT_EQ(DaysInMonth(2001, 0), 0);
    EXPECT_TRUE(IsCalendarDay(1969, 12, 31));
    EXPECT_FALSE(IsCalendarDay(2001, 2, 29));
    // Years 0 and 10000 lie just outside the accepted years. The picker's range plays no part
    // here: the last day of 1969 is a calendar day.
    EXPECT_FALSE(IsCalendarDay(0, 1, 1));
    EXPECT_FALSE(IsCalendarDay(10000, 1, 1));
    EXPECT_TRUE(IsTimeOfDay(23, 59, 59));
    EXPECT_FALSE(IsTimeOfDay(24, 0, 0));
    EXPECT_FALSE(IsTimeOfDay(0, 60, 0));
    EXPECT_FALSE(IsTimeOfDay(0, 0, 60));
}

}  // namespace
}  // namespace chronak
