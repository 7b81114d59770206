// The journal's text: what a run writes comes back exactly, and what a run cannot have written
// is refused, line by line and as a whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/posix/dos_attrib.h"
#include "stamp/journal_line.h"
#include "tests/support/moments.h"

namespace chronak {
namespace {

using chronak::test::kOld;
using chronak::test::kJune;
constexpr WrittenTimes kWritten{{kJune, 0}, {kJune, 0}};
const JournalHeader kHeader = [] {
    JournalHeader header;
    header.started = 1768380000;
    header.moment = CTimeValue(kJune);
    return header;
}();

// The written times are kWritten whatever the caller passes, so a test that needs others
// overwrites them in the returned record.
FileRecord Record(std::string path, SavedTimes previous, FileIdentity identity = {2049, 1837465})
{
    FileRecord record;
    record.path = std::move(path);
    record.identity = identity;
    record.previous = std::move(previous);
    record.written = kWritten;
    return record;
}

TEST(JournalText, EveryByteOfANameAndEveryFieldSurviveTheLine)
{
    std::string allBytes;
    for (int c = 1; c < 256; ++c) {
        allBytes += static_cast<char>(c);
    }
    const FileRecord cases[] = {
        Record("/plain/name.txt", {{1, 0}, {2, 999999999}, std::nullopt, std::nullopt}),
        Record("/with blank/and%percent\nnewline", {{-2, 500000000}, {0, 1}, std::string(), std::nullopt}),
        Record("/" + allBytes, {{1700000000, 123456789}, {-1, 999999999}, std::string("\0\x01\xff v4", 6), std::nullopt},
               {UINT64_MAX, UINT64_MAX}),
        Record("/Grüße/Ümlaut", {{kOld, 5}, {kOld, 6}, posix::EncodeDosAttribV4(0x11, 0x20, 0, 1234), std::nullopt},
               {0, 0}),
        Record("/written/by/another/mode", {{kOld, 5}, {kOld, 6}, std::nullopt, std::nullopt}),
    };
    std::string text = JournalHeaderLine(kHeader);
    for (const auto& c : cases) {
        const std::string line = JournalEntryLine(c);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 6) << line;
        text += line;
    }
    // The documented text itself, as a person reads it.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "chronak-journal 2 started 1768380000 moment 1055766615\n");
    EXPECT_EQ(JournalEntryLine(Record("/a b%", {{-2, 500000000}, {1700000000, 5}, std::string("\x01\xab", 2), std::nullopt},
                                      {64769, 42})),
              "64769:42 1055766615.000000000 1055766615.000000000 -2.500000000 1700000000.000000005 0x01ab /a%20b%25\n");
    const auto torn = JournalEntryLine(Record("/torn", {}));
    const auto run = ParseJournal(text + torn.substr(0, torn.size() - 1));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->header.started, 1768380000);
    EXPECT_EQ(run->header.moment, CTimeValue(kJune));
    ASSERT_EQ(run->entries.size(), std::size(cases));  // the torn last line does not count
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run->entries[i], cases[i]);
    }
    FileRecord ownTimes = Record("/each/file/its/own/time", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt});
    ownTimes.written = {{kOld + 3600, 7}, {kOld + 7200, 0}};
    EXPECT_EQ(ParseJournalEntry(JournalEntryLine(ownTimes).substr(0, JournalEntryLine(ownTimes).size() - 1)), ownTimes);
}

// The writer a run keeps reuses its buffer and the text of the written times from line to line:
// each line is still the record's own, whatever came before it, in both forms.
TEST(JournalText, ARunsWriterGivesEachRecordItsOwnLineWhateverCameBefore)
{
    std::string allBytes;
    for (int c = 1; c < 256; ++c) {
        allBytes += static_cast<char>(c);
    }
    FileRecord later = Record("/b", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt});
    later.written = {{kJune + 60, 0}, {kJune + 60, 5}};
    FileRecord ownCreation = Record("/c", {{kOld, 0}, {kOld, 0}, std::nullopt, PreciseTime{kOld - 1, 100}});
    ownCreation.writtenCreation = PreciseTime{kJune - 9, 300};
    const FileRecord records[] = {
        Record("/a", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt}),
        // a path far longer than the one before, with every byte and a long creation record
        Record("/" + allBytes + "/" + std::string(4000, 'x'), {{-2, 999999999}, {kOld, 1}, std::string(65536, '\xff'),
                                                               std::nullopt}, {UINT64_MAX, 0}),
        Record("/a", {{kOld, 0}, {kOld, 0}, std::string(), std::nullopt}),
        later,
        Record("/a", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt}),
        ownCreation,
    };
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        JournalLineWriter writer(extended);
        for (FileRecord record : records) {
            record.chosen = extended ? TimeChoice{true, true, false} : TimeChoice{};
            if (extended) {
                record.written.lastAccess = record.previous.lastAccess;
            }
            EXPECT_EQ(writer.Line(record), JournalEntryLine(record, extended));
        }
    }
    // Every hex digit, in words of four bytes and one left over.
    EXPECT_EQ(JournalEntryLine(Record("/h", {{kOld, 0}, {kOld, 0}, std::string("\x01\x23\x45\x67\x89\xab\xcd\xef\xf0", 9),
                                             std::nullopt}, {1, 2})),
              "1:2 1055766615.000000000 1055766615.000000000 1000000000.000000000 1000000000.000000000 "
              "0x0123456789abcdeff0 /h\n");
    // Times at the edges of ten digits read back as written.
    for (const std::int64_t seconds : {999'999'999LL, 1'000'000'000LL, 9'999'999'999LL, 10'000'000'000LL}) {
        const FileRecord record = Record("/edge", {{seconds, 0}, {seconds, 999999999}, std::nullopt, std::nullopt});
        const std::string line = JournalEntryLine(record);
        EXPECT_EQ(ParseJournalEntry(std::string_view(line).substr(0, line.size() - 1)), record) << line;
        EXPECT_NE(line.find(" " + std::to_string(seconds) + ".999999999 "), std::string::npos) << line;
    }
}

TEST(JournalText, ACreationTimeOfItsOwnStandsBetweenTheLastWriteTimeAndTheAttribute)
{
    const FileRecord windows =
        Record("C:/Fotos/IMG 0001.jpg", {{kOld, 123456700}, {kOld - 86400, 100}, std::nullopt, PreciseTime{kOld - 99, 500}},
               {0x1234ABCD, 0x0001000000001234});
    const std::string line = JournalEntryLine(windows);
    EXPECT_EQ(line, "305441741:281474976715316 1055766615.000000000 1055766615.000000000 " + std::to_string(kOld) +
                        ".123456700 " + std::to_string(kOld - 86400) + ".000000100 " + std::to_string(kOld - 99) +
                        ".000000500 - C:/Fotos/IMG%200001.jpg\n");
    const auto run = ParseJournal(JournalHeaderLine(kHeader) + line +
                                  "1:2 1055766615.000000000 1055766615.000000000 1.000000000 2.000000000 3.000000000 0x0a0b "
                                  "//server/share/f\n");
    ASSERT_TRUE(run);
    ASSERT_EQ(run->entries.size(), 2u);
    EXPECT_EQ(run->entries[0], windows);
    EXPECT_EQ(run->entries[1].previous, (SavedTimes{{1, 0}, {2, 0}, std::string("\x0a\x0b", 2), PreciseTime{3, 0}}));
}

// Where the system told when a file was made, its line ends with that time; lines without one,
// a journal's of before among them, read as before, in both forms and beside a creation time.
TEST(JournalText, ABirthTimeFollowsThePathWhereTheSystemToldIt)
{
    FileRecord born = Record("/Fotos/IMG 0001.jpg", {{kOld, 7}, {kOld - 60, 8}, std::nullopt, std::nullopt},
                             {2049, 1837465, PreciseTime{1700000000, 123456789}});
    EXPECT_EQ(JournalEntryLine(born), "2049:1837465 1055766615.000000000 1055766615.000000000 1000000000.000000007 "
                                      "999999940.000000008 - /Fotos/IMG%200001.jpg born 1700000000.123456789\n");
    FileRecord bornWithCreation = born;
    bornWithCreation.previous.creation = PreciseTime{kOld - 99, 500};
    FileRecord bornBefore1970 = born;
    bornBefore1970.identity.birth = PreciseTime{-2, 500000000};
    const FileRecord unborn = Record("/a", {{kOld, 0}, {kOld, 0}, std::string("\x01", 1), std::nullopt});
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        JournalLineWriter writer(extended);
        for (FileRecord record : {born, unborn, bornWithCreation, bornBefore1970, unborn}) {
            if (extended) {
                record.chosen = {true, true, false};
                record.written.lastAccess = record.previous.lastAccess;
                record.writtenCreation = record.written.lastWrite;
            }
            const std::string line(writer.Line(record));
            EXPECT_EQ(line, JournalEntryLine(record, extended));
            EXPECT_EQ(ParseJournalEntry(std::string_view(line).substr(0, line.size() - 1), extended), record) << line;
        }
    }
    const std::string fields = "1:2 5.000000000 5.000000000 1.000000000 2.000000000 - /a";
    for (const char* tail : {" born", " born ", " born x", " born 5", " born 99999999999999.000000000",
                             " born 5.000000000 ", " born 5.000000000 born 6.000000000", " birth 5.000000000",
                             " 5.000000000", "  born 5.000000000"}) {
        EXPECT_FALSE(ParseJournalEntry(fields + tail)) << tail;
    }
}

// Whatever a journal holds, the undo acts only on what a run can have written: one line that is
// not is enough to refuse the journal as a whole, so that it is named and never half believed.
TEST(JournalText, AnythingARunCannotHaveWrittenMakesTheJournalUnreadable)
{
    const std::string header = JournalHeaderLine(kHeader);
    const std::string good = JournalEntryLine(Record("/a/b", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt}));
    const std::string fields = "1:2 5.000000000 5.000000000 1.000000000 2.000000000 ";
    ASSERT_TRUE(ParseJournal(header + good + good));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not a journal", "not a journal\n"},
        {"the old format", "chronak-journal 1 started 1768380000 moment 1055766615\n" + good},
        {"a header with CRLF", "chronak-journal 2 started 1768380000 moment 1055766615\r\n" + good},
        {"a moment beyond 32 bits", "chronak-journal 2 started 1768380000 moment 4294967296\n" + good},
        {"a moment of 0", "chronak-journal 2 started 1768380000 moment 0\n" + good},
        {"a negative start", "chronak-journal 2 started -5 moment 1055766615\n" + good},
        // Longer than the undo's reader takes a header: what it refuses is no journal here either.
        {"a header of 600 more digits", "chronak-journal 2 started " + std::string(600, '0') +
                                            "1768380000 moment 1055766615\n" + good},
        {"a line with CRLF", header + good.substr(0, good.size() - 1) + "\r\n"},
        {"a path with ..", header + fields + "- /a/%2E%2E/etc/passwd\n"},
        {"a path with %2F..", header + fields + "- /a%2F..%2Fb\n"},
        {"a path with .", header + fields + "- /a/./b\n"},
        {"a doubled separator", header + fields + "- /a//b\n"},
        {"a relative path", header + fields + "- a/b\n"},
        {"a path with NUL", header + fields + "- /a%00b\n"},
        {"a path that ends in /", header + fields + "- /a/\n"},
        {"the root alone", header + fields + "- /\n"},
        {"a time no file holds", header + "1:2 5.000000000 5.000000000 99999999999999.000000000 2.000000000 - /a\n"},
        {"negative nanoseconds", header + "1:2 5.000000000 5.000000000 1.-00000001 2.000000000 - /a\n"},
        {"ten digits of nanoseconds", header + "1:2 5.000000000 5.000000000 1.0000000001 2.000000000 - /a\n"},
        {"no identity", header + "5.000000000 5.000000000 1.000000000 2.000000000 - /a\n"},
        {"an identity beyond 64 bits", header + "18446744073709551616:2 5.000000000 5.000000000 1.000000000 "
                                                "2.000000000 - /a\n"},
        {"an odd hex record", header + fields + "0x123 /a\n"},
        {"a record not in hex", header + fields + "0xzz /a\n"},
        {"a record larger than an attribute", header + fields + "0x" + std::string(2 * 65536 + 2, 'a') + " /a\n"},
        {"an empty line", header + good + "\n" + good},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseJournal(c.text)) << c.what;
    }
    // A header torn by the end of the process is not a journal either: its run changed nothing.
    EXPECT_FALSE(ParseJournal(header.substr(0, 10)));
}

// The extended form of a run that set some times or gave each file times of its own: every rule
// and choice survive the header, and every record its line.
TEST(JournalText, TheExtendedFormKeepsTheRuleTheChoiceAndTheWrittenCreationTime)
{
    // Each with times its rule gives the file: access, write and creation time where chosen.
    const struct {
        JournalHeader header;
        PreciseTime access, write, creation;
    } runs[] = {
        {{1768380000, CTimeValue(kJune), TargetKind::Moment, 0, {false, true, false}}, {}, {kJune, 0}, {}},
        {{1768380000, CTimeValue(kJune), TargetKind::Step, 60, {true, true, true}},
         {kJune + 120, 0}, {kJune + 120, 0}, {kJune + 120, 0}},
        {{1768380000, CTimeValue(0), TargetKind::Shift, -90061, {true, false, true}},
         {kOld - 90061, 7}, {}, {kOld - 99, 300}},
        {{1768380000, CTimeValue(0), TargetKind::Reference, 0, {true, true, true}},
         {kJune, 100}, {kJune, 200}, {kJune - 9, 300}},
        {{1768380000, CTimeValue(0), TargetKind::PhotoDate, 0, {false, true, true}}, {kJune, 0}, {kJune, 0}, {}},
    };
    EXPECT_EQ(JournalHeaderLine(runs[0].header), "chronak-journal 3 started 1768380000 times m moment 1055766615\n");
    EXPECT_EQ(JournalHeaderLine(runs[1].header), "chronak-journal 3 started 1768380000 times cma step 1055766615 60\n");
    EXPECT_EQ(JournalHeaderLine(runs[2].header), "chronak-journal 3 started 1768380000 times ca shift -90061\n");
    EXPECT_EQ(JournalHeaderLine(runs[3].header), "chronak-journal 3 started 1768380000 times cma reference\n");
    EXPECT_EQ(JournalHeaderLine(runs[4].header), "chronak-journal 3 started 1768380000 times ma photo\n");
    for (const auto& [header, access, write, creation] : runs) {
        FileRecord record = Record("/x/y z", {{kOld, 7}, {kOld + 5, 1}, std::string("\x01", 1), std::nullopt});
        record.chosen = header.chosen;
        record.written = {header.chosen.lastAccess ? access : record.previous.lastAccess,
                          header.chosen.lastWrite ? write : record.previous.lastWrite};
        if (header.chosen.creation) {
            record.writtenCreation = creation;
        }
        const std::string text = JournalHeaderLine(header) + JournalEntryLine(record, true);
        const auto run = ParseJournal(text);
        ASSERT_TRUE(run) << text;
        EXPECT_EQ(run->header, header) << text;
        ASSERT_EQ(run->entries.size(), 1u);
        EXPECT_EQ(run->entries[0], record) << text;
    }
    // A plain run still writes version 2, and its journal reads as before.
    EXPECT_EQ(JournalHeaderLine(kHeader), "chronak-journal 2 started 1768380000 moment 1055766615\n");
}

// An extended journal is checked as closely as a plain one.
TEST(JournalText, AnExtendedJournalARunCannotHaveWrittenIsUnreadable)
{
    const std::string header = "chronak-journal 3 started 1768380000 times m shift -3600\n";
    const std::string good = "1:2 m 1.000000000 5.000000000 - 1.000000000 3605.000000000 - /a\n";
    ASSERT_TRUE(ParseJournal(header + good));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no choice", "chronak-journal 3 started 1768380000 times  shift -3600\n" + good},
        {"a choice out of order", "chronak-journal 3 started 1768380000 times mc shift -3600\n" + good},
        {"a choice twice", "chronak-journal 3 started 1768380000 times mm shift -3600\n" + good},
        {"an unknown time", "chronak-journal 3 started 1768380000 times x shift -3600\n" + good},
        {"an unknown rule", "chronak-journal 3 started 1768380000 times m stretch 2\n" + good},
        {"a shift beyond 32 bits", "chronak-journal 3 started 1768380000 times m shift 4294967296\n" + good},
        {"a step without stride", "chronak-journal 3 started 1768380000 times m step 5\n" + good},
        {"a negative stride", "chronak-journal 3 started 1768380000 times m step 5 -1\n" + good},
        {"a step from moment 0", "chronak-journal 3 started 1768380000 times m step 0 1\n" + good},
        {"a plain run as version 3", "chronak-journal 3 started 1768380000 times cma moment 5\n"
                                     "1:2 cma 1.000000000 5.000000000 5.000000000 1.000000000 2.000000000 - /a\n"},
        {"a reference with a moment", "chronak-journal 3 started 1768380000 times m reference 5\n" + good},
        {"a photo rule with a moment", "chronak-journal 3 started 1768380000 times m photo 5\n" + good},
        {"a photo rule misspelt", "chronak-journal 3 started 1768380000 times m photos\n" + good},
        {"a photo rule with a blank after it", "chronak-journal 3 started 1768380000 times m photo \n" + good},
        {"a plain line in an extended journal", header + "1:2 1.000000000 5.000000000 1.000000000 2.000000000 - /a\n"},
        {"an extended line in a plain journal",
         "chronak-journal 2 started 1768380000 moment 5\n" + good},
        {"a line that chose other times than the header", header +
                                                           "1:2 a 9.000000000 2.000000000 - 3609.000000000 2.000000000 - /a\n"},
        {"a time left alone but written otherwise", header +
                                                    "1:2 m 3.000000000 5.000000000 - 1.000000000 3605.000000000 - /a\n"},
        {"a written creation time not chosen", header +
                                               "1:2 m 1.000000000 5.000000000 5.000000000 1.000000000 3605.000000000 - /a\n"},
        {"no written creation time though chosen",
         "chronak-journal 3 started 1768380000 times cm shift -3600\n"
         "1:2 cm 1.000000000 5.000000000 - 1.000000000 3605.000000000 - /a\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseJournal(c.text)) << c.what;
    }
}

// A written time is what the header's rule gives the file, and a path no longer than the system
// gives one: a line that holds anything else is not a run's, and the journal is refused whole.
TEST(JournalText, WrittenTimesOrAPathNoRunCanHaveWrittenMakeTheJournalUnreadable)
{
    const std::string moment = "chronak-journal 2 started 1768380000 moment 1055766615\n";
    const std::string extended = "chronak-journal 3 started 1768380000 times ";
    const std::string at = "1055766615.000000000";
    const std::string old = "1000000000.000000000 1000000000.000000000 - /a\n";
    // The longest path a run writes: a folder path just below PATH_MAX and a name of NAME_MAX bytes.
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'd') + "/" + std::string(NAME_MAX, 'n');
    const struct {
        const char* what;
        std::string text;
        bool readable;
    } cases[] = {
        {"the moment", moment + "1:2 " + at + " " + at + " " + old, true},
        {"a second after the moment", moment + "1:2 " + at + " 1055766616.000000000 " + old, false},
        {"the moment and a nanosecond", moment + "1:2 1055766615.000000001 " + at + " " + old, false},
        {"a chosen moment", extended + "cm moment 1055766615\n1:2 cm 1000000000.000000000 " + at + " " + at + " " + old,
         true},
        {"a creation time beside the chosen moment",
         extended + "cm moment 1055766615\n1:2 cm 1000000000.000000000 " + at + " 1055766614.000000000 " + old, false},
        {"the third step", extended + "ma step 1055766615 60\n1:2 ma 1055766735.000000000 1055766735.000000000 - " + old,
         true},
        {"between two steps", extended + "ma step 1055766615 60\n1:2 ma 1055766645.000000000 1055766645.000000000 - " + old,
         false},
        {"before the first step", extended + "ma step 1055766615 60\n1:2 ma 1055766555.000000000 1055766555.000000000 - " +
                                      old, false},
        {"two steps in one line", extended + "ma step 1055766615 60\n1:2 ma 1055766615.000000000 1055766675.000000000 - " +
                                      old, false},
        {"a shift of each time", extended + "ma shift -3600\n1:2 ma 999996400.000000007 999996401.000000000 - "
                                            "1000000000.000000007 1000000001.000000000 - /a\n", true},
        {"a shift that lost the fraction", extended + "ma shift -3600\n1:2 ma 999996400.000000000 999996401.000000000 - "
                                                      "1000000000.000000007 1000000001.000000000 - /a\n", false},
        {"a shift by another offset", extended + "ma shift -3600\n1:2 ma 999996401.000000000 999996401.000000000 - "
                                                 "1000000000.000000000 1000000001.000000000 - /a\n", false},
        {"a shift of 30000 days back", extended + "m shift -2592000000\n1:2 m 1000000000.000000000 1510444800.000000000 - "
                                                  "1000000000.000000000 4102444800.000000000 - /a\n", true},
        {"a shift wider than 99999 days", extended + "m shift -8640000000\n1:2 m 1000000000.000000000 "
                                                     "1000000000.000000000 - 1000000000.000000000 9640000000.000000000 - /a\n",
         false},
        {"a shift past 2038", extended + "m shift 1200000000\n1:2 m 1000000000.000000000 2200000000.000000000 - "
                                         "1000000000.000000000 1000000000.000000000 - /a\n", true},
        {"a shift back to 1965", extended + "ma shift -315532800\n1:2 ma -152625600.123456789 -152625593.987654321 - "
                                            "162907200.123456789 162907207.987654321 - /a\n", true},
        {"a shift to the last second a file time holds", extended + "m shift 86400\n1:2 m 5.000000000 "
                                                                    "910692730084.999999999 - 5.000000000 "
                                                                    "910692643684.999999999 - /a\n", true},
        {"a shift past it", extended + "m shift 86401\n1:2 m 5.000000000 910692730085.000000000 - 5.000000000 "
                                       "910692643684.000000000 - /a\n", false},
        {"a shift to the zero of a file time", extended + "m shift -100\n1:2 m 5.000000000 -11644473600.000000000 - "
                                                          "5.000000000 -11644473500.000000000 - /a\n", false},
        {"a step across 2038", extended + "ma step 2147483640 31536000\n1:2 ma 2210555640.000000000 "
                                          "2210555640.000000000 - " + old, true},
        {"a photo of 1965", extended + "ma photo\n1:2 ma -143458185.000000000 -143458185.000000000 - " + old, true},
        {"a reference of 1950", extended + "ma reference\n1:2 ma -620487570.500000000 -620487567.250000007 - " + old,
         true},
        {"two references alike", extended + "ma reference\n1:2 ma 5.000000007 6.000000000 - " + old +
                                     "1:3 ma 5.000000007 6.000000000 - " + old, true},
        {"two references apart", extended + "ma reference\n1:2 ma 5.000000007 6.000000000 - " + old +
                                     "1:3 ma 5.000000007 7.000000000 - " + old, false},
        {"a photo's second", extended + "ma photo\n1:2 ma 1055766615.000000000 1055766615.000000000 - " + old, true},
        {"a photo's fraction", extended + "ma photo\n1:2 ma 1055766615.000000001 1055766615.000000001 - " + old, false},
        {"two seconds of a photo", extended + "ma photo\n1:2 ma 1055766615.000000000 1055766616.000000000 - " + old, false},
        {"the longest path", moment + "1:2 " + at + " " + at + " " + old.substr(0, 44) + longest + "\n", true},
        {"a byte longer", moment + "1:2 " + at + " " + at + " " + old.substr(0, 44) + longest + "n\n", false},
        {"a path of 70,000 bytes", moment + "1:2 " + at + " " + at + " " + old.substr(0, 44) + "/" +
                                       std::string(70000, 'p') + "\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseJournal(c.text).has_value(), c.readable) << c.what << "\n" << c.text.substr(0, 300);
    }
}

// A file whose stamp was refused gets a line after its own that takes it out of the run; any
// other place for that line is none a run writes.
TEST(JournalText, AnUnchangedLineTakesTheFileBeforeItOutOfTheRun)
{
    const std::string header = JournalHeaderLine(kHeader);
    const FileRecord a = Record("/t/a", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt}, {7, 1});
    const FileRecord b = Record("/t/b", {{kOld, 0}, {kOld, 0}, std::nullopt, std::nullopt}, {7, 2});
    const std::string lineA = JournalEntryLine(a), lineB = JournalEntryLine(b);
    EXPECT_EQ(JournalUnchangedLine(b.identity), "unchanged 7:2\n");
    const auto run = ParseJournal(header + lineA + lineB + JournalUnchangedLine(b.identity));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->entries, std::vector<FileRecord>{a});
    // Torn by the end of the process, it does not count: the line before it stands.
    const std::string torn = JournalUnchangedLine(b.identity);
    const auto tornRun = ParseJournal(header + lineA + lineB + torn.substr(0, torn.size() - 1));
    ASSERT_TRUE(tornRun);
    EXPECT_EQ(tornRun->entries, (std::vector<FileRecord>{a, b}));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"right after the header", header + JournalUnchangedLine(b.identity) + lineA},
        {"naming another file", header + lineA + lineB + JournalUnchangedLine(a.identity)},
        {"twice", header + lineA + lineB + JournalUnchangedLine(b.identity) + JournalUnchangedLine(b.identity)},
        {"without an identity", header + lineA + "unchanged \n"},
        {"with a field more", header + lineA + "unchanged 7:1 x\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseJournal(c.text)) << c.what;
    }
}

}  // namespace
}  // namespace chronak
