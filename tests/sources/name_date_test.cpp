// Dates in file names: every row of the table with its example, the names around them, dates
// that cannot be, digits inside longer runs, and the user's own pattern.
#include <gtest/gtest.h>

#include <string>

#include "sources/name_date.h"
#include "tests/sources/source_printers.h"

namespace chronak {
namespace {

// Runs file names through the finder and compares each answer with a fixed one, built around the
// single moment 2023-06-15 14:30:15. Names go in either through FindNameDate, which is given the
// name alone, or through a NamePattern made from a table row or from a user's text and then asked
// with Find. The answer is a SourceReading that holds a day, a wall-clock reading or an instant,
// or else the NoNameDate reason. The kind counts as much as the value: a name without a time of
// day must give a day, not midnight.
constexpr CalendarDay kDay{2023, 6, 15};
constexpr WallClockReading kReading{kDay, 14, 30, 15, 0};

// A bare day, the answer expected where a name carries no time of day, as in WhatsApp's
// IMG-20230615-WA0001.jpg.
SourceReading<NoNameDate> Day()
{
    return SourceMoment{kDay};
}

SourceReading<NoNameDate> Reading(std::int32_t nanoseconds = 0)
{
    WallClockReading reading = kReading;
    reading.nanoseconds = nanoseconds;
    return SourceMoment{reading};
}

// The function returns a value, so it cannot use ASSERT_TRUE. A refused pattern is first reported
// with its text, then std::get throws std::bad_variant_access and ends the test.
NamePattern UserPattern(std::string_view text)
{
    auto pattern = NamePattern::FromUserText(text);
    EXPECT_TRUE(std::holds_alternative<NamePattern>(pattern)) << text;
    return std::get<NamePattern>(std::move(pattern));
}

// What a row's example names: 2023-06-15, at 14:30:15 where the pattern has a time of day, .123
// where it has milliseconds; an instant where the clock is UTC's.
SourceReading<NoNameDate> ExpectedOf(const NamePatternRow& row)
{
    const std::string_view pattern = row.pattern;
    // The time of day is asked for first: a row without hh expects a day whatever its clock says.
    if (pattern.find("hh") == std::string_view::npos) {
        return Day();
    }
    const std::int32_t nanoseconds = pattern.find("fff") == std::string_view::npos ? 0 : 123000000;
    // For a UTC clock the same digits name a point in time, so 14:30:15 becomes seconds since 1970
    // and no zone is left open.
    if (row.clock == NameClock::Utc) {
        return SourceMoment{Instant{SecondsOfReading(kReading), nanoseconds}};
    }
    return Reading(nanoseconds);
}

TEST(NamePatternTable, EveryRowFindsTheMomentOfItsExample)
{
    // Without a lower bound an empty table would pass, since the loop below would check nothing.
    ASSERT_GE(NamePatternTable().size(), 11u);
    for (const NamePatternRow& row : NamePatternTable()) {
        const auto pattern = NamePattern::FromRow(row);
        ASSERT_TRUE(std::holds_alternative<NamePattern>(pattern)) << row.pattern;
        EXPECT_EQ(std::get<NamePattern>(pattern).Find(row.example), ExpectedOf(row)) << row.origin << ": " << row.example;
        // Find above tries the row by itself. This asks with the name alone, so it fails if the
        // example gets a different answer once no row is chosen for it.
        EXPECT_EQ(FindNameDate(row.example), ExpectedOf(row)) << row.origin << ": " << row.example;
    }
}

TEST(NamePatternTable, NamesTheBriefListsAndTheirRelatives)
{
    struct Case {
        std::string name;
        SourceReading<NoNameDate> expected;
    };
    const SourceReading<NoNameDate> pixel = SourceMoment{Instant{SecondsOfReading(kReading), 123000000}};
    // Copy marks and additions after the date (_1, ~2, -edited, (2), .MP) must not change the
    // answer, nor must the case of the letters. Only the PXL names expect an instant, with
    // 143015123 read as 14:30:15 and .123. A year alone, as in "Urlaub 2023.jpg", is no pattern.
    // The literal before "e.jpg" is split because the e would otherwise be read as part of the hex
    // escape.
    const Case cases[] = {
        {"IMG-20230615-WA0001.jpg", Day()},
        {"VID-20230615-WA0012.mp4", Day()},
        {"PTT-20230615-WA0003.opus", Day()},
        {"IMG_20230615_143015.jpg", Reading()},
        {"IMG_20230615_143015_1.jpg", Reading()},
        {"IMG_20230615_143015~2.jpg", Reading()},
        {"IMG_20230615_143015-edited.jpg", Reading()},
        {"img_20230615_143015.JPG", Reading()},
        {"VID_20230615_143015.mp4", Reading()},
        {"Screenshot_20230615-143015.png", Reading()},
        {"Screenshot_20230615-143015_Chrome.jpg", Reading()},
        {"Screenshot 2023-06-15 at 14.30.15.png", Reading()},
        {"Screenshot 2023-06-15 at 14.30.15 (2).png", Reading()},
        {"PXL_20230615_143015123.jpg", pixel},
        {"PXL_20230615_143015123.MP.jpg", pixel},
        {"PXL_20230615_143015123.NIGHT~2.jpg", pixel},
        {"WhatsApp Image 2023-06-15 at 14.30.15.jpeg", Reading()},
        {"WhatsApp Image 2023-06-15 at 14.30.15 (1).jpeg", Reading()},
        {"WhatsApp Video 2023-06-15 at 14.30.15.mp4", Reading()},
        {"signal-2023-06-15-143015.jpg", Reading()},
        {"signal-2023-06-15-143015_002.jpg", Reading()},
        {"20230615_143015.jpg", Reading()},
        {"20230615_143015(0).jpg", Reading()},
        {"2023-06-15 14.30.15.jpg", Reading()},
        {"2023-06-15 14.30.15-1.jpg", Reading()},
        // A name is bytes: what is no UTF-8 is only another byte.
        {"Screenshot 2023-06-15 at 14.30.15\xff\xfe.png", Reading()},
        {"IMG_20230615_143015_Gr\xc3\xbc\xc3\x9f" "e.jpg", Reading()},
        {"", NoNameDate::NoPattern},
        {"IMG_1234.JPG", NoNameDate::NoPattern},
        {"DSC01234.ARW", NoNameDate::NoPattern},
        {"Urlaub 2023.jpg", NoNameDate::NoPattern},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindNameDate(c.name), c.expected) << c.name;
    }
}

TEST(NamePatternTable, RefusesDatesAndTimesThatCannotBe)
{
    // Each name has the shape of a known pattern and fails only by its numbers, so the reason must
    // be ImpossibleDate and not NoPattern. Hour 24 and second 60 are refused as well.
    const std::string names[] = {
        "IMG_20231315_143015.jpg",          // month 13
        "IMG_20230015_143015.jpg",          // month 0
        "IMG_20230230_143015.jpg",          // 30 February
        "IMG_20230229_143015.jpg",          // 2023 is no leap year
        "IMG_20230600_143015.jpg",          // day 0
        "IMG_20230631_143015.jpg",          // 31 June
        "IMG_20230615_253015.jpg",          // hour 25
        "IMG_20230615_146015.jpg",          // minute 60
        "IMG_20230615_143060.jpg",          // second 60
        "IMG_00000615_143015.jpg",          // year 0
        "IMG-20231301-WA0001.jpg",          // a day only, month 13
        "Screenshot 2023-02-30 at 14.30.15.png",
        "2023-06-15 24.00.00.jpg",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(FindNameDate(name), NoNameDate::ImpossibleDate) << name;
    }
    // The nearest values that do exist: the leap day of 2024 and the last second of a year. 000000
    // is a time of day, so the first expects a reading at midnight and not a bare day.
    EXPECT_EQ(FindNameDate("IMG_20240229_000000.jpg"), (SourceMoment{WallClockReading{{2024, 2, 29}, 0, 0, 0, 0}}));
    EXPECT_EQ(FindNameDate("IMG_20231231_235959.jpg"), (SourceMoment{WallClockReading{{2023, 12, 31}, 23, 59, 59, 0}}));
}

TEST(NamePatternTable, DigitsInsideALongerRunAreNoDate)
{
    // One digit too many before or after the date or time makes the whole name unusable.
    // IMG_20230615_1430159 must not fall back to its day or drop the 9, and in
    // PXL_20230615_1430151234 the milliseconds take three digits, which leaves the 4 over.
    const std::string names[] = {
        "IMG-120230615-WA0001.jpg",
        "IMG-202306151-WA0001.jpg",
        "120230615_143015.jpg",
        "20230615_1430151.jpg",
        "20230615_143015123.jpg",
        "IMG_20230615_1430159.jpg",
        "PXL_20230615_1430151234.jpg",
        "DJI_202306151430150_0001.JPG",
        "2023-06-15 14.30.159.jpg",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(FindNameDate(name), NoNameDate::NoPattern) << name;
    }
}

TEST(UserNamePattern, FindsTheDateItsPlaceholdersSay)
{
    struct Case {
        std::string pattern;
        std::string name;
        SourceReading<NoNameDate> expected;
    };
    // JJJJ, MM and TT stand for year, month and day, and * for any run of characters. Without a
    // closing * the name must end where the pattern does, so "15062023.pdf.bak" fails. A pattern
    // with hh and mm but no ss gives second 0. Letters match in either case only within ASCII:
    // urlaub finds URLAUB, but the byte E4 does not find C4.
    const Case cases[] = {
        {"JJJJMMTT_hhmmss*", "20230615_143015.jpg", Reading()},
        {"Urlaub TT.MM.JJJJ*", "Urlaub 15.06.2023 Strand.jpg", Day()},
        {"urlaub TT.MM.JJJJ*", "URLAUB 15.06.2023.jpg", Day()},
        {"*_JJJJ-MM-TT_hh-mm*", "scan_2023-06-15_14-30.tif", SourceMoment{WallClockReading{kDay, 14, 30, 0, 0}}},
        {"TTMMJJJJ.pdf", "15062023.pdf", Day()},
        {"TTMMJJJJ.pdf", "15062023.pdf.bak", NoNameDate::NoPattern},
        {"*JJJJMMTT*", "a20230615b20240101c", Day()},  // the leftmost date
        {"*JJJJMMTT*", "x120230615y", NoNameDate::NoPattern},
        {"*JJJJMMTT*", "x202306151", NoNameDate::NoPattern},
        {"*JJJJMMTT*", "20230615", Day()},
        {"JJJJMMTT*", "20230615123.jpg", NoNameDate::NoPattern},
        {"JJJJ*MM*TT*", "2023 Juni 06 Tag 15.jpg", Day()},
        {"JJJJMMTT*", "20231315.jpg", NoNameDate::ImpossibleDate},
        // Only the table writes milliseconds: fff is three letters to the user.
        {"JJJJMMTTfff*", "20230615fff.jpg", Day()},
        {"JJJJMMTTfff*", "20230615123.jpg", NoNameDate::NoPattern},
        {"JJJJ-MM-TT*", "2023-06-15\xff.jpg", Day()},
        {"\xe4JJJJMMTT*", "\xe4" "20230615.jpg", Day()},
        {"\xe4JJJJMMTT*", "\xc4" "20230615.jpg", NoNameDate::NoPattern},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserPattern(c.pattern).Find(c.name), c.expected) << c.pattern << " on " << c.name;
    }
}

TEST(UserNamePattern, AMalformedPatternIsRefusedWithItsReason)
{
    struct Case {
        std::string pattern;
        PatternFault fault;
    };
    // Placeholders are case-sensitive although ordinary letters are not, so jjjj gives no year.
    // "*" lacks year, month and day and is reported for the year. A time needs hh and mm together,
    // while ss may be left out but cannot stand alone. The NUL case passes its length, 10, because
    // the literal would otherwise end at the NUL.
    const Case cases[] = {
        {"", PatternFault::Empty},
        {std::string(256, 'a') + "JJJJMMTT", PatternFault::TooLong},
        {"fotos/JJJJMMTT*", PatternFault::NoName},
        {std::string("JJJJMMTT\0*", 10), PatternFault::NoName},
        {"JJJJMMTT_JJJJ*", PatternFault::RepeatedPlaceholder},
        {"JJJJMMTT_hhmmhh*", PatternFault::RepeatedPlaceholder},
        {"*", PatternFault::NoYear},
        {"MMTT*", PatternFault::NoYear},
        {"jjjjMMTT*", PatternFault::NoYear},
        {"JJJJTT*", PatternFault::NoMonth},
        {"JJJJMM*", PatternFault::NoDay},
        {"JJJJMMTT_mm*", PatternFault::IncompleteTime},
        {"JJJJMMTT_hh*", PatternFault::IncompleteTime},
        {"JJJJMMTT_ss*", PatternFault::IncompleteTime},
        {"Sommer JJJJMMTT*", PatternFault::IncompleteTime},  // "mm" is the minute
    };
    for (const Case& c : cases) {
        const auto pattern = NamePattern::FromUserText(c.pattern);
        // An accepted pattern must stop the test here, or std::get below would throw instead of
        // naming the pattern.
        ASSERT_TRUE(std::holds_alternative<PatternFault>(pattern)) << c.pattern;
        EXPECT_EQ(std::get<PatternFault>(pattern), c.fault) << c.pattern;
    }
}

}  // namespace
}  // namespace chronak
