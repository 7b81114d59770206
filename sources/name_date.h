// A date, and where the name has one a time of day, in a file's name: the names messengers,
// phones, cameras and screenshot tools give their files keep the moment when the file's own
// metadata is gone. One table of patterns, and a pattern of the user's own.
//
// A pattern is matched against the whole name, byte for byte (a name need not be UTF-8): JJJJ
// (Jahr) four digits, MM (Monat), TT (Tag), hh, mm, ss two digits each, * any run of bytes, and
// every other byte itself (ASCII letters in either case). Digits next to a placeholder where the
// pattern has a * there make the match fail: 20230615 inside 1202306151 is no date.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "sources/source_moment.h"

namespace chronak {

// Whose clock a name's time of day is.
enum class NameClock {
    Local,  // the device's wall clock: a reading without a zone
    Utc,    // UTC: an instant
};

// One way of naming files. Besides the user's placeholders a row may write fff, three digits
// of milliseconds.
struct NamePatternRow {
    std::string_view origin;   // who names files so (for the reader of the table; not shown)
    std::string_view pattern;
    NameClock clock;
    std::string_view example;  // a name of 2023-06-15, of 14:30:15 (.123) where the pattern has a time
};

// Every row, the first that finds a date deciding.
std::span<const NamePatternRow> NamePatternTable();

// Why a user's pattern is refused.
enum class PatternFault {
    Empty,
    TooLong,              // longer than a name can be (255 bytes)
    NoName,               // holds a '/' or a NUL byte, which no name does
    RepeatedPlaceholder,  // a placeholder twice
    NoYear,
    NoMonth,
    NoDay,
    IncompleteTime,       // mm without hh, hh without mm, or ss without mm
};

enum class NoNameDate {
    NoPattern,       // no pattern fits the name
    ImpossibleDate,  // a pattern fits, but its digits name no day or no time of day (13th month, 25 o'clock)
};

class NamePattern {
public:
    static std::variant<NamePattern, PatternFault> FromUserText(std::string_view text);
    static std::variant<NamePattern, PatternFault> FromRow(const NamePatternRow& row);

    // A WallClockReading where the pattern has a time of day (an Instant for a UTC clock), a
    // CalendarDay where it has none: the caller adds the time of day the user sets.
    SourceReading<NoNameDate> Find(std::string_view name) const;

    enum class Field { Year, Month, Day, Hour, Minute, Second, Millisecond };
    struct Token {
        enum class Kind { Byte, AnyRun, Digits } kind = Kind::Byte;
        char byte = 0;            // Byte
        Field field = Field::Year;  // Digits
    };

private:
    NamePattern(std::vector<Token> tokens, NameClock clock) : m_tokens(std::move(tokens)), m_clock(clock) {}
    static std::variant<NamePattern, PatternFault> Compile(std::string_view text, bool withMilliseconds,
                                                           NameClock clock);

    std::vector<Token> m_tokens;
    NameClock m_clock;
};

// The first row of the table that finds a date; ImpossibleDate where rows fit but none found one.
SourceReading<NoNameDate> FindNameDate(std::string_view name);

}  // namespace chronak
