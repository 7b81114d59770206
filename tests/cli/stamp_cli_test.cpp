// chronak-stamp's library part in process: the arguments, the moment, the progress line and
// the run over explicit streams.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/escaped_path.h"
#include "cli/help_text.h"
#include "cli/option_values.h"
#include "cli/progress_line.h"
#include "cli/stamp_cli.h"
#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"
#include "platform/testing/faulty_file_system.h"
#include "stamp/target_rule.h"
#include "stamp/run_history.h"
#include "stamp/run_journal.h"
#include "stamp/time_value.h"
#include "tests/support/moments.h"
#include "tests/support/runs.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/test_support.h"

namespace chronak::cli {
namespace {

using chronak::test::kJune;

// Gives the argument tests one fixed parameter type, so a test can pass a plain braced list of
// words. The result carries both the options read and an error text; an empty error means the
// command line was accepted, which is why the tests check that first.
ParsedArguments Parse(const std::vector<std::string>& arguments)
{
    return ParseArguments(arguments);
}

// The plain form: flags as separate words, the moment as the word after -m, and the remaining
// words as paths in the order given. The moment stays the raw text here; turning it into a time is
// ParseMoment's work.
TEST(CliArguments, ReadsTheSynopsis)
{
    const ParsedArguments parsed = Parse({"-r", "-y", "-m", "2003-06-16 14:30:15", "a", "b"});
    // An ASSERT and not an EXPECT: after a refused command line the options say nothing worth
    // comparing, so the test ends here and shows the error text.
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.recursive);
    EXPECT_TRUE(parsed.options.yes);
    EXPECT_FALSE(parsed.options.verbose);
    EXPECT_EQ(parsed.options.moment, "2003-06-16 14:30:15");
    EXPECT_EQ(parsed.options.paths, (std::vector<std::string>{"a", "b"}));
}

// In a cluster the letters are read from left to right until one takes a value, and that one gets
// the rest of the word: "-rvm@5" is -r, -v and -m with "@5". A value option therefore has to come
// last in its cluster.
TEST(CliArguments, TakesCombinedShortOptionsAndAttachedValues)
{
    ParsedArguments parsed = Parse({"-rvm@5", "x"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.recursive);
    EXPECT_TRUE(parsed.options.verbose);
    EXPECT_EQ(parsed.options.moment, "@5");

    // Here the path comes first and the options after it, so a path does not end the reading of
    // options. The long form takes its value after the equals sign.
    parsed = Parse({"x", "--moment=@7", "--verbose", "--recursive", "--yes"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.moment, "@7");
    EXPECT_TRUE(parsed.options.verbose && parsed.options.recursive && parsed.options.yes);
    EXPECT_EQ(parsed.options.paths, std::vector<std::string>{"x"});
}

TEST(CliArguments, AfterTheDoubleDashEverythingIsAPath)
{
    // The words after "--" look like a flag, a long option and a lone dash, yet all three end up
    // as paths. This is the way to name a file whose name starts with a dash.
    const ParsedArguments parsed = Parse({"-m", "@5", "--", "-r", "--help", "-"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.recursive);
    EXPECT_FALSE(parsed.options.help);
    EXPECT_EQ(parsed.options.paths, (std::vector<std::string>{"-r", "--help", "-"}));
}

// Checks just that an error text exists; the exact wording is compared in other tests. Apart from
// the empty command line, each refused line is built so that one particular mistake is the reason
// to refuse it.
TEST(CliArguments, NamesEveryUsageError)
{
    // Moment and path are present and valid, so the unknown option is all that can cause the
    // error.
    EXPECT_NE(Parse({"-x", "-m", "@5", "a"}).error, "");
    EXPECT_NE(Parse({"--frob", "-m", "@5", "a"}).error, "");
    EXPECT_NE(Parse({"a"}).error, "");                        // no moment
    EXPECT_NE(Parse({"-m", "@5"}).error, "");                 // no path
    EXPECT_NE(Parse({"a", "-m"}).error, "");                  // -m without its value
    EXPECT_NE(Parse({"-m", "@5", "-m", "@6", "a"}).error, "");  // two moments
    EXPECT_NE(Parse({}).error, "");
    EXPECT_NE(Parse({"--undo", "a"}).error, "");              // --undo with a path
    EXPECT_NE(Parse({"--undo", "-m", "@5"}).error, "");       // --undo with a moment
    EXPECT_NE(Parse({"-m@5", "--undo"}).error, "");
    EXPECT_NE(Parse({"--undo", "--moment=2003-06-16 14:30:15"}).error, "");
    // The counterpart of the refusals above: --undo by itself is a full command line, although it
    // has neither the moment nor the path that a stamping run must have.
    EXPECT_EQ(Parse({"--undo"}).error, "");
}

// --help, -h and --version lift the demand for a moment and a path, which would otherwise make
// these lines usage errors. The parser merely records the request; Run does the printing.
TEST(CliArguments, HelpAndVersionNeedNothingElse)
{
    EXPECT_EQ(Parse({"--help"}).error, "");
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_TRUE(Parse({"-h"}).options.help);
    EXPECT_EQ(Parse({"--version"}).error, "");
    EXPECT_TRUE(Parse({"--version"}).options.version);
}

TEST(CliMoment, IsTheDialogsCompositionOfDayAndTime)
{
    // The texts below are local wall clock time, so the expected second counts hold for this zone
    // alone. In June Berlin is two hours east of UTC: 14:30:15 there is 12:30:15 UTC, which is
    // 1055766615.
    const test::ScopedTimeZone tz("Europe/Berlin");
    EXPECT_EQ(ParseMoment("2003-06-16 14:30:15"), CTimeValue(kJune));
    EXPECT_EQ(ParseMoment("2003-06-16T14:30:15"), CTimeValue(kJune));
    // Winter: one hour east of UTC.
    EXPECT_EQ(ParseMoment("2003-01-16 14:30:15"), CTimeValue(1042723815));
    // Inside the hour skipped in spring the platform's conversion moves the time on, as it does
    // for the time picker.
    EXPECT_EQ(ParseMoment("2003-03-30 02:30:00"), CTimeValue(1048987800));
    // The same as MakeStampMoment of the two picker values.
    SYSTEMTIME picked;
    // The night in which Berlin leaves summer time, when 02:30 occurs twice. The test does not
    // settle which of the two is meant; it demands that the command line and the dialog's
    // MakeStampMoment choose the same one.
    picked.wYear = 2010;
    picked.wMonth = 10;
    picked.wDay = 31;
    picked.wHour = 2;
    picked.wMinute = 30;
    const CTimeValue value = CTimeValue::FromSystemTime(picked);
    EXPECT_EQ(ParseMoment("2010-10-31 02:30:00"), MakeStampMoment(value, value));
}

TEST(CliMoment, TakesASecondCountAsItIs)
{
    // A zone other than Berlin on purpose: "@1055766615" must give the same moment here as there,
    // because a second count is UTC already and no local conversion may touch it.
    const test::ScopedTimeZone tz("America/New_York");
    EXPECT_EQ(ParseMoment("@1055766615"), CTimeValue(kJune));
    EXPECT_EQ(ParseMoment("@1"), CTimeValue(1));
    EXPECT_EQ(ParseMoment("@2147483647"), CTimeValue(2147483647));
    // Beyond the range: a value that the check refuses.
    EXPECT_EQ(ParseMoment("@2147483648"), CTimeValue(CTimeValue::kInvalid));
    // Far more digits than a 64-bit integer can hold. The reading must notice the overflow and
    // give kInvalid, not a wrapped number that might fall back into the storable range.
    EXPECT_EQ(ParseMoment("@99999999999999999999999"), CTimeValue(CTimeValue::kInvalid));
    // Zero is well formed and passes through the parser as zero. Refusing it is left to the later
    // check in the run, which accepts one second as its earliest moment.
    EXPECT_EQ(ParseMoment("@0"), CTimeValue(0));
}

// The limits apply to the converted UTC value and not to the local text. Berlin in winter is one
// hour ahead, so the last second, 2147483647 or 03:14:07 UTC, is written 04:14:07, and one second
// more gives kInvalid.
TEST(CliMoment, OutsideTheRangeGivesNoStorableMoment)
{
    const test::ScopedTimeZone tz("Europe/Berlin");
    EXPECT_EQ(ParseMoment("2038-01-19 04:14:07"), CTimeValue(2147483647));
    EXPECT_EQ(ParseMoment("2038-01-19 04:14:08"), CTimeValue(CTimeValue::kInvalid));
    EXPECT_EQ(ParseMoment("2040-01-01 00:00:00"), CTimeValue(CTimeValue::kInvalid));
    // Half past midnight in Berlin is still 23:30 UTC on the last day of 1969, that is -1800
    // seconds. The year 1970 in the text is therefore not enough to make a moment storable.
    EXPECT_EQ(ParseMoment("1970-01-01 00:30:00"), CTimeValue(CTimeValue::kInvalid));
    EXPECT_EQ(ParseMoment("1969-12-31 23:59:59"), CTimeValue(CTimeValue::kInvalid));
    // A year before 1900 is not read as the picker's 1970.
    EXPECT_EQ(ParseMoment("1800-01-01 12:00:00"), CTimeValue(CTimeValue::kInvalid));
    EXPECT_EQ(ParseMoment("1970-01-01 01:00:00"), CTimeValue(0));  // the check refuses 0
}

TEST(CliMoment, RejectsAnythingElse)
{
    // Each text misses the format by one detail: a part left out, two blanks, a month, day, hour,
    // minute or second beyond its limit, a digit too few, a sign where a digit belongs, or
    // something left over at the end. The sign and blank cases matter because the usual number
    // readers of the C library would accept them.
    for (const char* text : {"", "gestern", "2003-06-16", "2003-06-16 14:30", "2003-06-16  14:30:15",
                             "2003-13-01 00:00:00", "2003-02-29 00:00:00", "2003-06-31 12:00:00",
                             "2003-06-16 24:00:00", "2003-06-16 12:60:00", "2003-06-16 12:00:60",
                             "2003-6-16 14:30:15", "+003-06-16 14:30:15", "@", "@-1", "@+5", "@ 5",
                             "@5x", "@0x10", "2003-06-16 14:30:15 "}) {
        // This asks whether the optional is empty, not whether the time is usable. A well-formed
        // moment outside the range would still hold a value, namely kInvalid, and would fail this
        // check.
        EXPECT_FALSE(ParseMoment(text)) << text;
    }
    // Keeps the refusal of 2003-02-29 above from being met by a parser that turns down the 29th of
    // February in general.
    EXPECT_TRUE(ParseMoment("2004-02-29 00:00:00"));  // a leap day
}

// The day is checked against its month before the year against the storable range: a day that
// no calendar has is a malformed moment (a usage error), a real day outside the range is one the
// dialog's check refuses.
TEST(CliMoment, KnowsTheLengthOfEveryMonthAndTheLeapYearRules)
{
    // With UTC no offset enters the numbers, so the expected seconds are plain calendar
    // arithmetic: 1972-02-29 00:00:00 is 730 days for 1970 and 1971 plus 59 days, and 789 * 86400
    // = 68169600.
    const test::ScopedTimeZone tz("UTC");
    // The three outcomes ParseMoment can have: an empty optional for a day that does not exist, an
    // optional holding kInvalid for a real day that cannot be stored, and an optional holding the
    // seconds. Callers have to tell the first two apart, since the user is told something
    // different in each case.
    enum Kind { kNoSuchDay, kOutOfRange, kStorable };
    struct Case {
        const char* text;
        Kind kind;
        std::int32_t seconds;  // for a storable one
    };
    const Case cases[] = {
        // Divisible by 400: a leap year although divisible by 100.
        {"2000-02-29 12:00:00", kStorable, 951825600},
        {"2000-02-30 12:00:00", kNoSuchDay, 0},
        {"1600-02-29 12:00:00", kOutOfRange, 0},
        {"2400-02-29 12:00:00", kOutOfRange, 0},
        // Divisible by 4 only: a leap year.
        {"2004-02-29 12:00:00", kStorable, 1078056000},
        {"1972-02-29 00:00:00", kStorable, 68169600},
        {"2036-02-29 23:59:59", kStorable, 2087942399},
        // Not divisible by 4: none.
        {"2003-02-28 12:00:00", kStorable, 1046433600},
        {"2003-02-29 12:00:00", kNoSuchDay, 0},
        {"2037-02-29 12:00:00", kNoSuchDay, 0},
        // Divisible by 100 but not by 400: none; the day check decides before the range does.
        {"1900-02-29 12:00:00", kNoSuchDay, 0},
        {"2100-02-29 12:00:00", kNoSuchDay, 0},
        {"1900-02-28 12:00:00", kOutOfRange, 0},
        {"2100-02-28 12:00:00", kOutOfRange, 0},
        // The months of 30 days.
        {"2003-04-30 12:00:00", kStorable, 1051704000},
        {"2003-04-31 12:00:00", kNoSuchDay, 0},
        {"2003-06-31 12:00:00", kNoSuchDay, 0},
        {"2003-09-31 12:00:00", kNoSuchDay, 0},
        {"2003-11-31 12:00:00", kNoSuchDay, 0},
        // The months of 31 days.
        {"2003-01-31 12:00:00", kStorable, 1044014400},
        {"2003-03-31 12:00:00", kStorable, 1049112000},
        {"2003-05-31 12:00:00", kStorable, 1054382400},
        {"2003-07-31 12:00:00", kStorable, 1059652800},
        {"2003-08-31 12:00:00", kStorable, 1062331200},
        {"2003-10-31 12:00:00", kStorable, 1067601600},
        {"2003-12-31 12:00:00", kStorable, 1072872000},
        {"2003-01-32 12:00:00", kNoSuchDay, 0},
        {"2003-12-32 12:00:00", kNoSuchDay, 0},
        {"2003-01-00 12:00:00", kNoSuchDay, 0},
    };
    // The text is streamed into each expectation because all rows share the same few lines;
    // without it a failure would not say which date went wrong.
    for (const Case& c : cases) {
        const std::optional<CTimeValue> moment = ParseMoment(c.text);
        switch (c.kind) {
        case kNoSuchDay:
            EXPECT_EQ(moment, std::nullopt) << c.text;
            break;
        case kOutOfRange:
            EXPECT_EQ(moment, CTimeValue(CTimeValue::kInvalid)) << c.text;
            break;
        case kStorable:
            EXPECT_EQ(moment, CTimeValue(c.seconds)) << c.text;
            break;
        }
    }
}

// A clock that stands still until a test adds to its time. The progress tests can so place each
// Count at an exact instant, with no real waiting and no dependence on the machine's speed.
struct FakeClock final : IRunClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::time_point Now() override { return now; }
};

// Drawing is tied to time and counting is not: the calls that draw nothing still raise the number,
// so the first line shown already says 3. The clock has to be moved before each Count, since it is
// inside Count that the decision to draw is made.
TEST(CliProgress, AppearsOnATerminalOnlyAfterASecond)
{
    FakeClock clock;
    std::ostringstream err;
    ProgressLine progress(err, true, clock);
    progress.Count();
    clock.now += std::chrono::milliseconds(900);
    progress.Count();
    EXPECT_EQ(err.str(), "");
    EXPECT_FALSE(progress.Shown());

    // 900 ms and 200 ms make 1100 ms, which is past the first second, so this third call is the
    // first to draw.
    clock.now += std::chrono::milliseconds(200);
    progress.Count();
    EXPECT_TRUE(progress.Shown());
    // The carriage return goes back to the start of the line and the escape sequence clears what
    // stands right of the cursor. Without the clearing, the end of a longer earlier line would
    // stay visible behind a shorter new one.
    EXPECT_EQ(err.str(), "\rchronak-stamp: 3 Dateien gestempelt ...\x1b[K");

    // Redrawn at most ten times a second.
    err.str("");
    // 50 ms after the last drawing the call stays silent; with the 60 ms that follow it is 110 ms,
    // past the tenth of a second, and the line is drawn again. It then says 5, because the silent
    // fourth call was counted too.
    clock.now += std::chrono::milliseconds(50);
    progress.Count();
    EXPECT_EQ(err.str(), "");
    clock.now += std::chrono::milliseconds(60);
    progress.Count();
    EXPECT_EQ(err.str(), "\rchronak-stamp: 5 Dateien gestempelt ...\x1b[K");

    err.str("");
    progress.Erase();
    EXPECT_EQ(err.str(), "\r\x1b[K");
    EXPECT_FALSE(progress.Shown());
    // A second Erase must write nothing: the stream still holds the single clearing sequence from
    // the first. A caller may therefore erase without knowing whether a line is on the screen, and
    // the file count survives it.
    progress.Erase();
    EXPECT_EQ(err.str(), "\r\x1b[K");
    EXPECT_EQ(progress.Files(), 5u);
}

// 100 calls half a second apart are far beyond the limits for drawing, so the terminal flag alone
// keeps the stream empty. Redirected error output thus gets no control characters, while the count
// goes on as usual.
TEST(CliProgress, NeverAppearsWithoutATerminal)
{
    FakeClock clock;
    std::ostringstream err;
    ProgressLine progress(err, false, clock);
    for (int i = 0; i < 100; ++i) {
        clock.now += std::chrono::milliseconds(500);
        progress.Count();
    }
    progress.Erase();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(progress.Files(), 100u);
}

TEST(CliProgress, CountsInGermanNumbers)
{
    FakeClock clock;
    std::ostringstream err;
    ProgressLine progress(err, true, clock);
    // The clock stands still during these 12344 calls, so none of them draws. The one call after
    // the two seconds then gives a single line with the total of 12345, written with the German
    // thousands point.
    for (int i = 0; i < 12344; ++i) {
        progress.Count();
    }
    clock.now += std::chrono::seconds(2);
    progress.Count();
    EXPECT_EQ(err.str(), "\rchronak-stamp: 12.345 Dateien gestempelt ...\x1b[K");
}

// Runs the whole program in process with both outputs caught, and as if not on a terminal, so no
// progress line mixes with the texts compared. Both strings are replaced on each call, so a test
// that runs twice sees the second output alone. The file system can be exchanged to make chosen
// operations fail.
int RunWith(const std::vector<std::string>& arguments, std::string& out, std::string& err,
            IFileSystem& fs = DefaultFileSystem())
{
    std::ostringstream outStream;
    std::ostringstream errStream;
    const int code = Run(arguments, {outStream, errStream, false}, fs);
    out = outStream.str();
    err = errStream.str();
    return code;
}

TEST(CliRun, StampsSilentlyAndNamesEachFileWhenVerbose)
{
    const test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    test::WriteFile(dir / "b", "b");
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"-m", "@" + std::to_string(kJune), dir / "a"}, out, err), kExitSuccess);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, kJune);

    // The path in the middle does not exist. It is passed over: the exit code stays success,
    // nothing goes to standard error, its name is not printed, and the file after it is still
    // stamped.
    EXPECT_EQ(RunWith({"-v", "-m", "@1000000000", dir / "a", dir / "missing", dir / "b"}, out, err),
              kExitSuccess);
    EXPECT_EQ(out, dir / "a" + "\n" + dir / "b" + "\n");
    EXPECT_EQ(err, "");
}

TEST(CliRun, VerboseWritesEachNameOnOneLineOrNulSeparatedWithMinusZero)
{
    const test::TempDir dir;
    // One name for each rule of the escaping: a line feed and a tab have short escapes, the bell
    // has none and becomes \x07, the backslash is doubled so that the escapes stay unambiguous,
    // and bytes beyond ASCII pass unchanged, even 0xff, which is not valid UTF-8.
    const std::vector<std::string> names = {"new\nline", "back\\slash", "tab\tbell\a", "plain \xc3\xbc \xff"};
    std::vector<std::string> paths;
    for (const auto& name : names) {
        paths.push_back(dir / name);
        test::WriteFile(paths.back(), "x");
    }
    std::vector<std::string> arguments = {"-v", "-m", "@" + std::to_string(kJune)};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    std::string out;
    std::string err;
    ASSERT_EQ(RunWith(arguments, out, err), kExitSuccess) << err;
    EXPECT_EQ(out, dir / "new\\nline\n" + dir / "back\\\\slash\n" + dir / "tab\\tbell\\x07\n" +
                       dir / "plain \xc3\xbc \xff\n");

    // With -0 the names come out raw. No escaping is needed there, because a NUL byte is the one
    // separator that cannot occur in a path, whereas a line feed can.
    arguments.insert(arguments.begin(), "-0");
    ASSERT_EQ(RunWith(arguments, out, err), kExitSuccess) << err;
    std::string expected;
    for (const auto& path : paths) {
        expected += path + '\0';
    }
    EXPECT_EQ(out, expected);
    // The edges of what is escaped: 0x01, 0x1f and 0x7f are written as hex, while the blank at
    // 0x20 and the tilde at 0x7e, the first and last printable ASCII characters, are left alone.
    EXPECT_EQ(EscapedPath(std::string("\x01\x1f\x7f\x20~", 5)), "\\x01\\x1f\\x7f ~");
}

// A stream whose reader went away after the first line, as a pipe to head -1 is.
class ReaderGoneAfterOneLine final : public std::streambuf {
public:
    // Collects what got through before the reader went away, so the test can see exactly where the
    // output ended.
    std::string written;

protected:
    // The class sets up no buffer, so each character written to the stream arrives here. Returning
    // eof once the reader is gone makes the ostream set its error state, which is what a writer
    // can notice of a closed pipe.
    int_type overflow(int_type c) override
    {
        if (m_gone || c == traits_type::eof()) {
            return traits_type::eof();
        }
        written += traits_type::to_char_type(c);
        return c;
    }
    // Called when the stream is flushed. The flush that delivers the first line still succeeds and
    // merely marks the reader as gone, so the failure shows with the next name. The expected
    // single line depends on the run flushing after each name; were the names held back together,
    // more than one would get through.
    int sync() override
    {
        if (m_gone) {
            return -1;
        }
        m_gone = written.find('\n') != std::string::npos;
        return 0;
    }

private:
    bool m_gone = false;
};

// The order within a file is what counts here: its times are set first and its name is written
// afterwards. The name of b cannot be written, yet b is already stamped, so the message counts 2
// files while the output names one.
TEST(CliRun, AReaderThatIsGoneStopsTheRunAfterTheFileInHand)
{
    const test::TempDir dir;
    std::vector<std::string> arguments = {"-v", "-m", "@" + std::to_string(kJune)};
    for (const char* name : {"a", "b", "c", "d"}) {
        test::WriteFile(dir / name, "x");
        // A known old time makes both outcomes visible afterwards: stamped files show kJune,
        // untouched ones still show 1000000000.
        test::SetTimes(dir / name, 1000000000, 0, 1000000000, 0);
        arguments.push_back(dir / name);
    }
    ReaderGoneAfterOneLine reader;
    std::ostream out(&reader);
    std::ostringstream err;
    EXPECT_EQ(cli::Run(arguments, {out, err, false}), kExitFileError);
    EXPECT_EQ(reader.written, dir / "a" + "\n");
    EXPECT_EQ(err.str(), "chronak-stamp: Die Ausgabe wird nicht mehr gelesen: 2 Dateien wurden gestempelt. Die "
                         "übrigen blieben unverändert.\n");
    // b was in hand when the write failed: it is finished, the rest untouched.
    for (const char* name : {"a", "b"}) {
        EXPECT_EQ(test::LStat(dir / name).st_mtime, kJune) << name;
    }
    for (const char* name : {"c", "d"}) {
        EXPECT_EQ(test::LStat(dir / name).st_mtime, 1000000000) << name;
    }
}

// The file that cannot be written stands between two ordinary ones, which shows what a file error
// does to a run: the file before it keeps its new time, the failing one is unchanged, and the one
// after it is not reached. Standard error gets the dialog's sentence first and the path on a line
// of its own.
TEST(CliRun, ReportsTheFileErrorInTheDialogsWords)
{
    const test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    test::WriteFile(dir / "locked", "r", 0444);
    test::WriteFile(dir / "c", "c");
    const auto lockedBefore = test::LStat(dir / "locked").st_mtime;
    const auto cBefore = test::LStat(dir / "c").st_mtime;
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"-m", "@" + std::to_string(kJune), dir / "a", dir / "locked", dir / "c"}, out, err),
              kExitFileError);
    EXPECT_EQ(err, "chronak-stamp: Zugriff auf eine unbenannte Datei wurde verwehrt.\n"
                   "chronak-stamp: " + dir / "locked" + "\n");
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, kJune);
    EXPECT_EQ(test::LStat(dir / "locked").st_mtime, lockedBefore);
    EXPECT_EQ(test::LStat(dir / "c").st_mtime, cBefore);
}

TEST(CliRun, VerboseNamesOnlyTheFilesWhoseTimesWereSet)
{
    const test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    test::WriteFile(dir / "b", "b");
    test::WriteFile(dir / "c", "c");
    const auto bBefore = test::LStat(dir / "b").st_mtime;
    const auto cBefore = test::LStat(dir / "c").st_mtime;
    // The second file opens for its times, but setting them fails; its handle still closes.
    faults::FaultyFileSystem faulty;
    // The second SetTimes call, which is that for b, fails with a sharing violation. The error
    // thus comes after b was opened, at a point where a name printed too early would already be
    // out.
    faulty.FailAt(faults::FsOp::SetTimes, 2, ERROR_SHARING_VIOLATION);
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"-v", "-m", "@" + std::to_string(kJune), dir / "a", dir / "b", dir / "c"}, out, err, faulty),
              kExitFileError);
    EXPECT_EQ(out, dir / "a" + "\n");
    EXPECT_EQ(err, "chronak-stamp: Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei "
                   "aufgetreten.\n"
                   "chronak-stamp: " + dir / "b" + "\n");
    // Two calls, for a and b: the run ended at the error and did not try c.
    EXPECT_EQ(faulty.Calls(faults::FsOp::SetTimes), 2u);
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, kJune);
    EXPECT_EQ(test::LStat(dir / "b").st_mtime, bBefore);
    EXPECT_EQ(test::LStat(dir / "c").st_mtime, cBefore);
}

// The usage error has to be found before any undoing starts. The cases give the moment before and
// after --undo and in the long form, since the refusal must not depend on the order of the words.
TEST(CliRun, UndoWithAMomentIsAUsageErrorAndTakesNothingBack)
{
    const test::TempDir dir;
    const test::TempDir state;
    // Points the program's state directory to a temporary one, so the run recorded here does not
    // mix with the runs of the user who starts the tests. It must be in place before the first Run
    // call.
    const test::ScopedStateHome stateHome(state.path());
    RunHistory history;  // a fresh process's
    const ScopedRunHistory historyScope(history);
    test::WriteFile(dir / "a", "a");
    test::SetTimes(dir / "a", 1000000000, 0, 1000000000, 0);
    std::string out;
    std::string err;
    ASSERT_EQ(RunWith({"-m", "@" + std::to_string(kJune), dir / "a"}, out, err), kExitSuccess) << err;
    ASSERT_EQ(test::LStat(dir / "a").st_mtime, kJune);

    const std::vector<std::vector<std::string>> cases{
        {"--undo", "-m", "@1000000000"},
        {"-m", "@1000000000", "--undo"},
        {"--undo", "--moment=2001-09-09 01:46:40"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(RunWith(arguments, out, err), kExitUsage) << arguments[0];
        EXPECT_EQ(out, "") << arguments[0];
        EXPECT_EQ(err, "chronak-stamp: --undo nimmt weder Zeitpunkt noch Pfade\n" + UsageText())
            << arguments[0];
        EXPECT_EQ(test::LStat(dir / "a").st_mtime, kJune) << arguments[0];
    }
    // The run is still there to be taken back.
    EXPECT_EQ(RunWith({"--undo"}, out, err), kExitSuccess) << err;
    // The old time is back, which proves that the three refused calls left the record of the run
    // untouched.
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, 1000000000);
}

// A long --undo on a terminal shows the run's progress line, counting what it gave back, and
// leaves none behind.
TEST(CliRun, ALongUndoShowsItsProgressOnATerminal)
{
    const test::TempDir dir;
    const test::TempDir state;
    const test::ScopedStateHome stateHome(state.path());
    RunHistory history;
    const ScopedRunHistory historyScope(history);
    // The first two entries are -m and its value; the 200 paths follow. The check at the end
    // relies on this layout when it starts at index 2.
    std::vector<std::string> arguments{"-m", "@" + std::to_string(kJune)};
    for (int i = 0; i < 200; ++i) {
        arguments.push_back(dir / std::to_string(i));
        test::WriteFile(arguments.back(), "x");
        test::SetTimes(arguments.back(), 1000000000, 0, 1000000000, 0);
    }
    std::string out;
    std::string err;
    ASSERT_EQ(RunWith(arguments, out, err), kExitSuccess) << err;
    // The progress line waits a second before it appears. A clock with a 10 ms step takes 200
    // files past that point, as 200 steps come to 2 s, without the test really waiting.
    test::SteppingClock clock(std::chrono::milliseconds(10));
    std::ostringstream outStream;
    std::ostringstream errStream;
    const std::vector<std::string> undo{"--undo"};
    // Calls Run directly, because RunWith says there is no terminal and takes no clock, and this
    // test needs both to be different.
    ASSERT_EQ(cli::Run(undo, {outStream, errStream, true}, DefaultFileSystem(), clock), kExitSuccess);
    EXPECT_NE(errStream.str().find("\rchronak-stamp: Bisher zurückgesetzt: "), std::string::npos) << errStream.str();
    // The last thing on standard error is the clearing of the line, so the shell's prompt starts
    // on a clean one. The summary itself goes to standard output.
    EXPECT_TRUE(errStream.str().ends_with("\r\x1b[K")) << errStream.str();
    EXPECT_NE(outStream.str().find("chronak-stamp: 200 Dateien haben ihre früheren Zeiten zurückerhalten."),
              std::string::npos)
        << outStream.str();
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        EXPECT_EQ(test::LStat(arguments[i]).st_mtime, 1000000000);
    }
}

TEST(CliRun, RefusesAMomentOutOfRangeWithTheDialogsText)
{
    // The limits in the message are local time, so the zone decides the text: second 1 is 01:00:01
    // in Berlin's winter time and second 2147483647 is 04:14:07.
    const test::ScopedTimeZone tz("Europe/Berlin");
    const test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    const auto before = test::LStat(dir / "a").st_mtime;
    std::string out;
    std::string err;
    // The parser lets "@0" through as a time of zero, so the refusal comes from the range check in
    // the run. It ends with the usage exit code and before the file is touched.
    EXPECT_EQ(RunWith({"-m", "@0", dir / "a"}, out, err), kExitUsage);
    EXPECT_EQ(err, "chronak-stamp: Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern.\n"
                   "chronak-stamp: Bitte wählen Sie einen Zeitpunkt zwischen dem 01.01.1970, 01:00:01 Uhr und dem "
                   "19.01.2038, 04:14:07 Uhr.\n");
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, before);
}

// A reference whose times cannot be read is refused in the words of the extended dialog's box, one
// line of standard error, before any file is touched; so is a link that leads nowhere, which
// chronak-stamp follows.
TEST(CliRun, RefusesAReferenceThatCannotBeReadWithTheDialogsText)
{
    const test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    // The odd nanoseconds 5 and 7 serve as a mark: a run that had written the times, even to the
    // same second, would hardly leave exactly these values behind.
    test::SetTimes(dir / "a", 1000000000, 5, 1000000000, 7);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    const auto refusal = [](const std::string& reference) {
        return "Die Zeiten der Referenzdatei „" + reference + "“ lassen sich nicht lesen. Es wurde nichts geändert.";
    };
    // Asks the shared rule maker directly before going through the command line. Both must give
    // the same sentence, the command line adding just the program's name in front and a line feed
    // behind.
    ModeRequest request;
    request.mode = TargetKind::Reference;
    request.referencePath = dir / "missing";
    const MadeRule made = MakeTargetRule(DefaultFileSystem(), request, request.referencePath);
    EXPECT_EQ(made.rule, nullptr);
    EXPECT_EQ(made.refusal, refusal(dir / "missing"));
    // A rule can be refused for more than one reason. The flag keeps an unreadable reference apart
    // from a moment outside the range, for which other text is shown.
    EXPECT_FALSE(made.momentOutOfRange);
    for (const std::string& reference : {dir / "missing", dir / "dangling"}) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunWith({"--reference", reference, dir / "a"}, out, err), kExitUsage) << reference;
        EXPECT_EQ(err, "chronak-stamp: " + refusal(reference) + "\n");
        EXPECT_EQ(out, "");
        EXPECT_EQ(test::LStat(dir / "a").st_mtim.tv_nsec, 7);
        EXPECT_EQ(test::LStat(dir / "a").st_atim.tv_nsec, 5);
    }
}

// Help and version were asked for, so they are results and go to standard output with exit code 0.
// The texts of a usage error go to standard error instead.
TEST(CliRun, HelpAndVersionGoToStandardOutput)
{
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"--help"}, out, err), kExitSuccess);
    EXPECT_NE(out.find("Aufruf: chronak-stamp"), std::string::npos);
    EXPECT_NE(out.find("Rückgabewerte"), std::string::npos);
    EXPECT_EQ(err, "");
    EXPECT_EQ(RunWith({"--version"}, out, err), kExitSuccess);
    EXPECT_EQ(out, "chronak-stamp (Chronak) " CHRONAK_VERSION "\n");
}

}  // namespace
}  // namespace chronak::cli

namespace chronak::cli {
namespace {

// The options of the repair modes: what each good command line means, and that each malformed one
// is named in German and nothing of it is taken.
TEST(CliArguments, ReadsTheRepairModesAndRefusesMalformedValues)
{
    // One command line and what it must give. The fields after the error have defaults that stand
    // for a line without shift, step or photo mode, so a row spells out just what it is about.
    // When an error is expected, the remaining fields are not looked at.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // empty: read
        std::optional<std::int64_t> shift = std::nullopt;
        std::optional<std::int64_t> step = std::nullopt;
        TimeChoice times = {};
        bool fromPhoto = false;
    };
    // The end of the message, starting with the closing quotation mark. A row puts the refused
    // value between „ and this text, so "1:00:00" must be quoted back exactly as it was typed.
    const std::string badShift = "“: erwartet [+-][Nd]HH:MM:SS";
    const std::string badTimes = "“: erwartet c, m und/oder a, durch Kommas getrennt";
    const std::string badStep = "“: erwartet ganze Sekunden von 1 bis 2147483647";
    // A sign applies to days and time together: -1d23:59:59 is -(86400 + 86399) = -172799. Hours
    // stop at 23 because days have their own part, and that part has at most five digits. 99999
    // days are 8639913600 seconds, which is why the row calculates in 64 bits. The three flags of
    // the times stand for c, m and a in this order, whatever order the user wrote.
    const Case cases[] = {
        {{"--shift", "01:00:00", "f"}, "", 3600},
        {{"--shift", "-01:00:00", "f"}, "", -3600},
        {{"--shift=+2d00:00:01", "f"}, "", 2 * 86400 + 1},
        {{"--shift", "-1d23:59:59", "f"}, "", -(86400 + 86399)},
        {{"--shift", "99999d00:00:00", "f"}, "", 99999LL * 86400},
        {{"--shift", "1:00:00", "f"}, "ungültige Verschiebung „1:00:00" + badShift},
        {{"--shift", "24:00:00", "f"}, "ungültige Verschiebung „24:00:00" + badShift},
        {{"--shift", "00:60:00", "f"}, "ungültige Verschiebung „00:60:00" + badShift},
        {{"--shift", "d01:00:00", "f"}, "ungültige Verschiebung „d01:00:00" + badShift},
        {{"--shift", "100000d00:00:00", "f"}, "ungültige Verschiebung „100000d00:00:00" + badShift},
        {{"--shift", "+-01:00:00", "f"}, "ungültige Verschiebung „+-01:00:00" + badShift},
        {{"--shift", "01:00:00x", "f"}, "ungültige Verschiebung „01:00:00x" + badShift},
        {{"--shift", "", "f"}, "ungültige Verschiebung „" + badShift},
        {{"--shift"}, "--shift verlangt einen Wert"},
        {{"-m", "@5", "--step", "10", "f"}, "", std::nullopt, 10},
        {{"-m", "@5", "--step=2147483647", "f"}, "", std::nullopt, 2147483647},
        {{"-m", "@5", "--step", "0", "f"}, "ungültiger Abstand „0" + badStep},
        {{"-m", "@5", "--step", "-3", "f"}, "ungültiger Abstand „-3" + badStep},
        {{"-m", "@5", "--step", "2147483648", "f"}, "ungültiger Abstand „2147483648" + badStep},
        {{"-m", "@5", "--step", "1.5", "f"}, "ungültiger Abstand „1.5" + badStep},
        {{"--step", "10", "f"}, "--step verlangt den Zeitpunkt der ersten Datei (-m)"},
        {{"-m", "@5", "--times", "m", "f"}, "", std::nullopt, std::nullopt, {false, true, false}},
        {{"-m", "@5", "--times=a,c", "f"}, "", std::nullopt, std::nullopt, {true, false, true}},
        {{"-m", "@5", "--times", "c,m,a", "f"}, "", std::nullopt, std::nullopt, {true, true, true}},
        {{"-m", "@5", "--times", "", "f"}, "ungültige Zeiten „" + badTimes},
        {{"-m", "@5", "--times", "m,m", "f"}, "ungültige Zeiten „m,m" + badTimes},
        {{"-m", "@5", "--times", "c,", "f"}, "ungültige Zeiten „c," + badTimes},
        {{"-m", "@5", "--times", "cm", "f"}, "ungültige Zeiten „cm" + badTimes},
        {{"-m", "@5", "--times", "x", "f"}, "ungültige Zeiten „x" + badTimes},
        {{"-m", "@5", "--times", "m", "--times", "a", "f"}, "--times ist mehr als einmal angegeben"},
        {{"-m", "@5", "--times=m", "--times=m", "f"}, "--times ist mehr als einmal angegeben"},
        {{"-m", "@5", "-0", "f"}, "-0 gilt nur zusammen mit -v"},
        {{"-m", "@5", "--null", "f"}, "-0 gilt nur zusammen mit -v"},
        {{"-m", "@5", "-0v", "f"}, ""},
        {{"-m", "@5", "--null", "--verbose", "f"}, ""},
        {{"--reference", "r", "f"}, ""},
        {{"--reference=", "f"}, "--reference verlangt eine Datei"},
        {{"--reference", "r", "-m", "@5", "f"}, "--reference nimmt keinen Zeitpunkt (-m)"},
        {{"--shift", "01:00:00", "-m", "@5", "f"}, "--shift nimmt keinen Zeitpunkt (-m)"},
        {{"--shift", "01:00:00", "--reference", "r", "f"}, "--shift, --step, --reference, --from-photo und --creation-not-after-modified schließen einander aus"},
        {{"-m", "@5", "--step", "1", "--reference", "r", "f"}, "--shift, --step, --reference, --from-photo und --creation-not-after-modified schließen einander aus"},
        {{"--shift", "01:00:00"}, "keine Datei und kein Verzeichnis angegeben"},
        {{"--from-photo", "f"}, "", std::nullopt, std::nullopt, {}, true},
        {{"--from-photo", "--times", "m", "-n", "f"}, "", std::nullopt, std::nullopt, {false, true, false}, true},
        {{"--from-photo", "-m", "@5", "f"}, "--from-photo nimmt keinen Zeitpunkt (-m)"},
        {{"--from-photo", "--shift", "01:00:00", "f"}, "--shift, --step, --reference, --from-photo und --creation-not-after-modified schließen einander aus"},
        {{"--reference", "r", "--from-photo", "f"}, "--shift, --step, --reference, --from-photo und --creation-not-after-modified schließen einander aus"},
        {{"-m", "@5", "--step", "1", "--from-photo", "f"}, "--shift, --step, --reference, --from-photo und --creation-not-after-modified schließen einander aus"},
        {{"--from-photo"}, "keine Datei und kein Verzeichnis angegeben"},
        {{"--from-photo=1", "f"}, "unbekannte Option „--from-photo=1“"},
        {{"--undo", "--from-photo"}, "--undo nimmt weder --shift, --step, --reference, --from-photo, --creation-not-after-modified, --times noch -n"},
        {{"--undo", "--times", "m"}, "--undo nimmt weder --shift, --step, --reference, --from-photo, --creation-not-after-modified, --times noch -n"},
        {{"--undo", "-n"}, "--undo nimmt weder --shift, --step, --reference, --from-photo, --creation-not-after-modified, --times noch -n"},
    };
    for (const Case& c : cases) {
        // Puts each word in brackets, so a failure shows where one argument ends and the next
        // begins, and an empty argument appears as [].
        std::string line;
        for (const std::string& argument : c.arguments) {
            line += "[" + argument + "]";
        }
        const ParsedArguments parsed = ParseArguments(c.arguments);
        EXPECT_EQ(parsed.error, c.error) << line;
        if (c.error.empty()) {
            const Options& options = parsed.options;
            // Shift and step share the one field seconds, and the mode says which of them it
            // holds. Reading it through the mode also proves the other absent: for --shift
            // 01:00:00 the shift is 3600 and the step is nullopt, not 3600 again.
            const auto secondsOf = [&options](TargetKind mode) {
                return options.mode == mode ? std::optional(options.seconds) : std::nullopt;
            };
            EXPECT_EQ(secondsOf(TargetKind::Shift), c.shift) << line;
            EXPECT_EQ(secondsOf(TargetKind::Step), c.step) << line;
            EXPECT_EQ(options.times, c.times) << line;
            EXPECT_EQ(options.mode == TargetKind::PhotoDate, c.fromPhoto) << line;
        }
    }
    // The dry-run flag has no column in the table and is checked here, in a cluster where n comes
    // before an m with its value attached, and in its long form.
    EXPECT_TRUE(ParseArguments(std::vector<std::string>{"-nm@5", "f"}).options.dryRun);
    EXPECT_TRUE(ParseArguments(std::vector<std::string>{"--dry-run", "-m@5", "f"}).options.dryRun);
}

// A malformed value is refused at the start, with usage text and exit code 2: no file changes.
TEST(CliRun, AMalformedRepairValueTouchesNothing)
{
    const test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    test::SetTimes(dir / "a", 1000000000, 5, 1000000000, 7);
    const struct stat before = test::LStat(dir / "a");
    // The first two lines are turned down for the form of a value. The third is well formed, and
    // its reference turns out to be unreadable when the run wants its times; it must end with the
    // same exit code and leave the file just as untouched.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--shift", "1:00", dir / "a"},
          std::vector<std::string>{"-m", "@5", "--times", "m,x", dir / "a"},
          std::vector<std::string>{"--reference", dir / "missing", dir / "a"}}) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunWith(arguments, out, err), kExitUsage) << arguments[0];
        // Checks the beginning alone, since the three cases go on differently: the unreadable
        // reference gives one sentence and no usage text.
        EXPECT_TRUE(err.starts_with("chronak-stamp: ")) << err;
        const struct stat after = test::LStat(dir / "a");
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
}

// A sidecar is another program's file, and another user's where a folder is shared: one that is a
// link is not followed to what it names, and one that is a FIFO is not waited on; the photo beside
// it has no date from it. A plain sidecar beside the same kind of photo gives its time.
TEST(CliRun, ASidecarThatIsALinkOrAFifoIsNotRead)
{
    const test::TempDir dir;
    const std::string json = R"({"title": "p.jpg", "photoTakenTime": {"timestamp": "1000000000"}})";
    // The link's target is a complete sidecar with a usable date. If the link were followed,
    // linked.jpg would get a date, so the expected answer that it has none can come about only by
    // not following it.
    test::WriteFile(dir / "elsewhere.json", json);
    for (const char* photo : {"linked.jpg", "piped.jpg", "plain.jpg"}) {
        test::WriteFile(dir / photo, "no exif here");
    }
    ASSERT_EQ(::symlink((dir / "elsewhere.json").c_str(), (dir / "linked.jpg.json").c_str()), 0);
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. A run that opened it that way would hang instead of failing an expectation.
    ASSERT_EQ(::mkfifo((dir / "piped.jpg.json").c_str(), 0600), 0);
    test::WriteFile(dir / "plain.jpg.json", json);
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"-n", "--from-photo", "--sources", "sidecar", dir / "linked.jpg", dir / "piped.jpg",
                       dir / "plain.jpg"},
                      out, err),
              kExitSuccess)
        << err;
    EXPECT_NE(out.find(dir / "linked.jpg" + ": kein Aufnahmedatum\n"), std::string::npos) << out;
    EXPECT_NE(out.find(dir / "piped.jpg" + ": kein Aufnahmedatum\n"), std::string::npos) << out;
    // The search for the source starts at the entry of plain.jpg and not at the beginning of the
    // output, so that a mention in an earlier entry cannot satisfy it. The ASSERT keeps npos from
    // being used as a starting position.
    const std::size_t plain = out.find(dir / "plain.jpg" + ":");
    ASSERT_NE(plain, std::string::npos) << out;
    EXPECT_NE(out.find("Begleitdatei", plain), std::string::npos) << out;
}

// -n prints what each file would get and changes nothing: no time, no attribute, no journal.
TEST(CliRun, ADryRunPrintsThePlanAndChangesNothing)
{
    const test::ScopedTimeZone tz("Europe/Berlin");
    const test::TempDir dir;
    const test::TempDir state;
    const test::ScopedStateHome stateHome(state.path());
    RunHistory history;
    const ScopedRunHistory historyScope(history);
    ASSERT_EQ(::mkdir((dir / "f").c_str(), 0755), 0);
    // The names are chosen for their order. Sorted by bytes, IMG_10 would come first; the plan
    // expects IMG_2, img_3, IMG_10, that is, numbers by value and letters regardless of case. The
    // order matters because --step gives each file its time by its place in it.
    for (const char* name : {"f/IMG_10", "f/IMG_2", "f/img_3"}) {
        test::WriteFile(dir / name, "x");
        test::SetTimes(dir / name, 1000000000, 123456789, 1000000100, 5);
    }
    // Puts access time, write time and the attribute of all three files into one string, down to
    // the nanosecond, so a single comparison shows any change. A file without the attribute is
    // entered as a dash.
    const auto snapshot = [&] {
        std::string all;
        for (const char* name : {"f/IMG_10", "f/IMG_2", "f/img_3"}) {
            const struct stat st = test::LStat(dir / name);
            all += std::to_string(st.st_atim.tv_sec) + "." + std::to_string(st.st_atim.tv_nsec) + " " +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                   test::DosAttribOf(dir / name).value_or("-") + "\n";
        }
        return all;
    };
    const std::string before = snapshot();
    struct Case {
        std::vector<std::string> arguments;
        std::string plan;
    };
    const std::string f = dir / "f";
    // With a step of 60 the three files get 14:30:15, 14:31:15 and 14:32:15. The shift takes
    // 1000000000, which is 03:46:40 on 9 September 2001 in Berlin, back by one day and keeps its
    // fraction. The reference passes on its write time 1000000100 with its 5 nanoseconds. A
    // fraction is printed only where there is one.
    const Case cases[] = {
        {{"-n", "-m", "2003-06-16 14:30:15", "--step", "60", "--times", "m,a", f},
         f + "/IMG_2: Geändert 2003-06-16 14:30:15, Letzter Zugriff 2003-06-16 14:30:15\n" +
             f + "/img_3: Geändert 2003-06-16 14:31:15, Letzter Zugriff 2003-06-16 14:31:15\n" +
             f + "/IMG_10: Geändert 2003-06-16 14:32:15, Letzter Zugriff 2003-06-16 14:32:15\n"},
        {{"--dry-run", "-v", "--shift", "-1d00:00:00", "--times", "a", f + "/IMG_2"},
         f + "/IMG_2: Letzter Zugriff 2001-09-08 03:46:40.123456789\n"},
        {{"-n", "--reference", f + "/IMG_2", "--times", "m", f + "/img_3"},
         f + "/img_3: Geändert 2001-09-09 03:48:20.000000005\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunWith(c.arguments, out, err), kExitSuccess) << err;
        EXPECT_EQ(out, c.plan);
        EXPECT_EQ(err, "");
        // Compared after each case and with the state before the first, so a change cannot be
        // hidden by a later run.
        EXPECT_EQ(snapshot(), before);
    }
    // The state directory may exist as long as it is empty. What must not be there is a journal,
    // because an --undo would then find a run that changed nothing.
    EXPECT_FALSE(std::filesystem::exists(state / "chronak") && !std::filesystem::is_empty(state / "chronak"));
}

// A dry run names a time before 1970 or after 2038 as any other, in local time: Berlin kept no
// summer time in 1965, and keeps it in 2040.
TEST(CliRun, ADryRunNamesTimesBefore1970AndAfter2038InLocalTime)
{
    const test::ScopedTimeZone tz("Europe/Berlin");
    const test::TempDir dir;
    const test::TempDir state;
    const test::ScopedStateHome stateHome(state.path());
    // 3652 days are ten years with two leap days, so 1 March 1975 leads back to 1 March 1965,
    // where noon UTC is 13:00 in Berlin. From June 2030 to June 2040 there are three leap days, so
    // the same number of days ends one day short, on 7 June, at 14:00 summer time.
    const struct {
        std::int64_t write;  // with half a second
        const char* shift;
        const char* plan;
    } cases[] = {
        {162907200, "-3652d00:00:00", "Geändert 1965-03-01 13:00:00.500000000"},   // 1975-03-01 12:00:00 UTC
        {1907150400, "+3652d00:00:00", "Geändert 2040-06-07 14:00:00.500000000"},  // 2030-06-08 12:00:00 UTC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        // The half second tests the fraction on both sides of 1970. The first case lands at
        // -152625600 seconds, where the fraction must still count forward from the full second and
        // be printed as .500000000.
        const std::string file = test::MakeFile(dir / "scan.tif", "s", 0644, {test::kOld, 0, c.write, 500000000});
        std::string out;
        std::string err;
        EXPECT_EQ(RunWith({"-n", "--times", "m", "--shift", c.shift, file}, out, err), kExitSuccess) << err;
        EXPECT_EQ(out, file + ": " + c.plan + "\n");
        EXPECT_EQ(test::LStat(file).st_mtime, c.write);
    }
}

// A shift that would leave the range refuses that file with the file error and ends the run:
// files before it keep the shift, later ones stay untouched, and --undo takes the run back.
TEST(CliRun, AShiftOutOfRangeEndsTheRunAtThatFile)
{
    // Only tmpfs and its kind hold a file's time an hour before the last a file time holds.
    const auto tmpfs = test::TmpfsRoot();
    // Skipped and not failed: where there is no such file system, the late time cannot be given to
    // a file, and the test could not reach the limit it is about.
    if (!tmpfs) {
        GTEST_SKIP() << "no tmpfs at /dev/shm, whose files hold times up to 30828";
    }
    const test::TempDir dir(*tmpfs);
    const test::TempDir state;
    const test::ScopedStateHome stateHome(state.path());
    RunHistory history;
    const ScopedRunHistory historyScope(history);
    test::WriteFile(dir / "a", "a");
    test::WriteFile(dir / "late", "l");
    test::WriteFile(dir / "c", "c");
    test::SetTimes(dir / "a", 1000000000, 0, 1000000000, 0);
    // One hour below the last time that can be held. The shift of two hours takes it one hour
    // beyond, while the same shift is harmless for the other two files.
    test::SetTimes(dir / "late", 910692726484, 0, 910692726484, 0);
    test::SetTimes(dir / "c", 1000000000, 0, 1000000000, 0);
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"--shift", "+02:00:00", dir / "a", dir / "late", dir / "c"}, out, err), kExitFileError);
    EXPECT_EQ(err, "chronak-stamp: Die Zeiten konnten für eine unbenannte Datei nicht gesetzt werden: Sie lägen "
                   "außerhalb des Zeitraums vom 01.01.1601 bis zum 14.09.30828 (UTC). Die Zeiten der Datei bleiben "
                   "unverändert.\n"
                   "chronak-stamp: " + dir / "late" + "\n");
    // The shift of two hours is 7200 seconds. The file stamped before the error keeps it; the run
    // does not roll back what it has already done.
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, 1000000000 + 7200);
    EXPECT_EQ(test::LStat(dir / "late").st_mtime, 910692726484);
    EXPECT_EQ(test::LStat(dir / "c").st_mtime, 1000000000);
    // A run that ended with an error is still recorded, so what it did change can be taken back in
    // the usual way.
    EXPECT_EQ(RunWith({"--undo"}, out, err), kExitSuccess) << err;
    EXPECT_EQ(test::LStat(dir / "a").st_mtime, 1000000000);
}

// --from-photo on photos made here: -n prints each photo's plan and names a file without a date;
// the run sets the recorded dates, counts what it passed over on standard error, exits 0, and
// --undo takes it back.
TEST(CliRun, FromPhotoSetsEachPhotosDateAndCountsTheFilesWithout)
{
    const std::string convert = test::FindProgram("convert");
    const std::string exiv2 = test::FindProgram("exiv2");
    // The photos are made with these two programs, so without either of them there is nothing to
    // test and the case is skipped.
    if (convert.empty() || exiv2.empty()) {
        GTEST_SKIP() << "ImageMagick's convert or the exiv2 program is missing: no photos to make";
    }
    const test::ScopedTimeZone tz("Europe/Berlin");
    const test::TempDir dir;
    const test::TempDir state;
    const test::ScopedStateHome stateHome(state.path());
    RunHistory history;
    const ScopedRunHistory historyScope(history);
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_EQ(test::RunProcess({convert, "-size", "8x8", "xc:red", dir / name}), 0);
    }
    // Only a.jpg gets a recording date; b.jpg stays a valid picture without one. The date in the
    // metadata has no zone and is read as local time, so under Berlin it must come out as kJune.
    ASSERT_EQ(test::RunProcess({exiv2, "-M", "set Exif.Photo.DateTimeOriginal 2003:06:16 14:30:15", dir / "a.jpg"}), 0);
    for (const char* name : {"a.jpg", "b.jpg"}) {
        test::SetTimes(dir / name, 1000000000, 5, 1000000000, 7);
    }
    std::string out;
    std::string err;
    EXPECT_EQ(RunWith({"-n", "--from-photo", "--times", "m", dir / "a.jpg", dir / "b.jpg"}, out, err), kExitSuccess);
    EXPECT_EQ(out, dir / "a.jpg" + ": Geändert 2003-06-16 14:30:15 (Quelle: Metadaten)\n" + dir / "b.jpg" +
                       ": kein Aufnahmedatum\n");
    // The summary goes to standard error even in a dry run, so standard output holds nothing but
    // the plan. The wording says what would happen here, and what has happened in the real run
    // below.
    EXPECT_EQ(err, "chronak-stamp: 1 Datei würde gestempelt: 1 nach den Metadaten.\n"
                   "chronak-stamp: 1 Datei ohne Aufnahmedatum wurde übergangen.\n");
    EXPECT_EQ(test::LStat(dir / "a.jpg").st_mtime, 1000000000);

    // The same two files in earnest. With -v the stamped file is named together with the source of
    // its date, and b.jpg is left out, because its times were not set. A file without a date does
    // not turn the run into a failure.
    EXPECT_EQ(RunWith({"-v", "--from-photo", dir / "a.jpg", dir / "b.jpg"}, out, err), kExitSuccess);
    EXPECT_EQ(out, dir / "a.jpg" + " (Quelle: Metadaten)\n");
    EXPECT_EQ(err, "chronak-stamp: 1 Datei wurde gestempelt: 1 nach den Metadaten.\n"
                   "chronak-stamp: 1 Datei ohne Aufnahmedatum wurde übergangen.\n");
    EXPECT_EQ(test::LStat(dir / "a.jpg").st_mtime, kJune);
    EXPECT_EQ(test::LStat(dir / "a.jpg").st_atime, kJune);
    // The 7 nanoseconds set at the start are still there, so b.jpg was passed over and not
    // rewritten with its old second.
    EXPECT_EQ(test::LStat(dir / "b.jpg").st_mtim.tv_nsec, 7);
    EXPECT_EQ(RunWith({"--undo"}, out, err), kExitSuccess) << err;
    // The undo first says what kind of run it takes back and how many files it touched. It is 1
    // and not 2, since b.jpg was never part of what was changed.
    EXPECT_NE(out.find("chronak-stamp: Aufnahmedatum\nchronak-stamp: 1 Datei\n"), std::string::npos) << out;
    EXPECT_EQ(test::LStat(dir / "a.jpg").st_mtim.tv_nsec, 7);
    EXPECT_EQ(test::LStat(dir / "a.jpg").st_mtime, 1000000000);
}

}  // namespace
}  // namespace chronak::cli

namespace chronak::cli {
namespace {

// Each chosen time is checked against the span, whichever it is and whatever the others hold: a
// shift that takes any one of them out refuses the file, which keeps all its times; one that takes
// out only a time not chosen stamps the file and leaves that time as it was.
TEST(CliRun, AShiftRefusesAFileWhenAnyChosenTimeWouldLeaveTheSpan)
{
    // Only tmpfs and its kind hold a file's time an hour before the last a file time holds.
    const auto tmpfs = test::TmpfsRoot();
    if (!tmpfs) {
        GTEST_SKIP() << "no tmpfs at /dev/shm, whose files hold times up to 30828";
    }
    constexpr std::int64_t kLow = 1000000000;
    // Plus the shift of two hours this lies one hour beyond the last second, whereas kLow plus two
    // hours is an ordinary time. Which of a file's times holds which value decides whether the
    // file is refused.
    constexpr std::int64_t kHigh = 910692726484;  // an hour before the last storable second
    // The three times a file starts with, the letters for --times, and whether the run must refuse
    // it. Without a creation time given, the row chooses only m or a, so nothing depends on what
    // the file would have there.
    struct Case {
        const char* times;
        std::int64_t access;
        std::int64_t write;
        std::optional<std::int64_t> creation;  // stamped first, as only Erstellt
        bool refused;
    };
    // The first six rows put the high value into a chosen time, on its own or next to harmless
    // ones, so a check that looked at just one of the times would miss some of them. The last two
    // put it into times that are not chosen, and there the file has to be stamped.
    const Case cases[] = {
        {"m", kLow, kHigh, std::nullopt, true},
        {"a", kHigh, kLow, std::nullopt, true},
        {"c", kLow, kLow, kHigh, true},
        {"c,m,a", kHigh, kLow, kLow, true},
        {"c,m,a", kLow, kHigh, kLow, true},
        {"c,a", kLow, kLow, kHigh, true},
        {"m", kHigh, kLow, kHigh, false},
        {"a,c", kLow, kHigh, kLow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.times) + " " + std::to_string(c.access) + " " + std::to_string(c.write));
        // Directory, state and history are made anew for each row, so no row sees the journal or
        // the times left by the one before.
        const test::TempDir dir(*tmpfs);
        const test::TempDir state;
        const test::ScopedStateHome stateHome(state.path());
        RunHistory history;
        const ScopedRunHistory historyScope(history);
        const std::string file = dir / "file";
        test::WriteFile(file, "f");
        std::string out;
        std::string err;
        // The creation time is given before the other two are set, so that access and write time
        // enter the run with exactly the values of the row, whatever this step does to them.
        if (c.creation) {
            test::GiveCreationTime(file, {*c.creation, 0});
        }
        test::SetTimes(file, c.access, 11, c.write, 22);
        // Read after the preparations and right before the run, so that a difference later on can
        // come only from the run itself.
        const auto attribute = test::DosAttribOf(file);
        const int code = RunWith({"--shift", "+02:00:00", "--times", c.times, file}, out, err);
        const struct stat after = test::LStat(file);
        if (c.refused) {
            EXPECT_EQ(code, kExitFileError);
            EXPECT_NE(err.find("Sie lägen außerhalb des Zeitraums vom 01.01.1601 bis zum 14.09.30828 (UTC)."),
                      std::string::npos)
                << err;
            EXPECT_TRUE(err.ends_with("chronak-stamp: " + file + "\n")) << err;
            // Refusing is all or nothing for a file: the times that would have stayed in range are
            // unchanged as well. The nanoseconds 11 and 22 would reveal a time that was written
            // again with its old second.
            EXPECT_EQ(after.st_atim.tv_sec, c.access);
            EXPECT_EQ(after.st_atim.tv_nsec, 11);
            EXPECT_EQ(after.st_mtim.tv_sec, c.write);
            EXPECT_EQ(after.st_mtim.tv_nsec, 22);
            // The attribute is compared as a whole, so a refused file must not have gained, lost
            // or altered it, even where the creation time was among the chosen ones.
            EXPECT_EQ(test::DosAttribOf(file), attribute);
        } else {
            EXPECT_EQ(code, kExitSuccess) << err;
            // The program's own reader of --times says which times the row chose, so the letters
            // need not be interpreted a second time here. The dereference relies on the table
            // holding valid choices only.
            const TimeChoice chosen = *ParseTimes(c.times);
            // A chosen time moves by 7200 seconds and one not chosen stays: in the row with m
            // alone the access time remains at kHigh, which the shift would have taken out of
            // range, and the write time goes from 1000000000 to 1000007200.
            EXPECT_EQ(after.st_atim.tv_sec, c.access + (chosen.lastAccess ? 7200 : 0));
            EXPECT_EQ(after.st_mtim.tv_sec, c.write + (chosen.lastWrite ? 7200 : 0));
            EXPECT_EQ(after.st_mtim.tv_nsec, 22);
        }
    }
}

}  // namespace
}  // namespace chronak::cli
