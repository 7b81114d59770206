// Dates in names: the input is a user's pattern, a NUL, and a name (without a NUL, the whole input
// is the name). Every pattern is checked against a plain rewrite of its rules: which patterns are
// refused and why, and whether a pattern fits a name (found or an impossible date) or not, matched
// by trying every length of every *. A date found is one the calendar has, and its digits stand in
// the name; the table's answer is the first row's that finds one.
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sources/name_date.h"

using namespace chronak;

namespace {

// A pattern as plain parts: a byte, '*' for any run, or a placeholder's letters.
struct Part {
    char byte = 0;          // for a byte
    bool any = false;       // *
    std::size_t width = 0;  // a placeholder's digits
    std::string name;       // and its letters
};

std::vector<Part> PlainParts(std::string_view text, bool milliseconds)
{
    std::vector<Part> parts;
    for (std::size_t i = 0; i < text.size();) {
        bool placeholder = false;
        for (const char* name : {"JJJJ", "MM", "TT", "hh", "mm", "ss", "fff"}) {
            const std::string_view letters(name);
            if ((milliseconds || letters != "fff") && text.substr(i).starts_with(letters)) {
                parts.push_back(Part{0, false, letters == "JJJJ" ? 4u : letters == "fff" ? 3u : 2u, std::string(letters)});
                i += letters.size();
                placeholder = true;
                break;
            }
        }
        if (!placeholder) {
            parts.push_back(text[i] == '*' ? Part{0, true, 0, {}} : Part{text[i], false, 0, {}});
            ++i;
        }
    }
    return parts;
}

std::optional<PatternFault> PlainFault(std::string_view text)
{
    if (text.empty()) {
        return PatternFault::Empty;
    }
    if (text.size() > 255) {
        return PatternFault::TooLong;
    }
    if (text.find('/') != std::string_view::npos || text.find('\0') != std::string_view::npos) {
        return PatternFault::NoName;
    }
    std::map<std::string, int> count;
    for (const Part& part : PlainParts(text, false)) {
        if (part.width > 0 && ++count[part.name] > 1) {
            return PatternFault::RepeatedPlaceholder;
        }
    }
    if (!count["JJJJ"]) {
        return PatternFault::NoYear;
    }
    if (!count["MM"]) {
        return PatternFault::NoMonth;
    }
    if (!count["TT"]) {
        return PatternFault::NoDay;
    }
    if (count["hh"] != count["mm"] || (count["ss"] && !count["mm"])) {
        return PatternFault::IncompleteTime;
    }
    return std::nullopt;
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether parts from p on fit name from n on, every * tried at every length; a placeholder next
// to a * may not border a digit of the name there.
bool PlainFits(const std::vector<Part>& parts, std::string_view name, std::size_t p, std::size_t n,
               std::map<std::pair<std::size_t, std::size_t>, bool>& known)
{
    if (p == parts.size()) {
        return n == name.size();
    }
    const auto key = std::make_pair(p, n);
    if (const auto found = known.find(key); found != known.end()) {
        return found->second;
    }
    bool fits = false;
    const Part& part = parts[p];
    if (part.any) {
        for (std::size_t length = 0; !fits && n + length <= name.size(); ++length) {
            fits = PlainFits(parts, name, p + 1, n + length, known);
        }
    } else if (part.width == 0) {
        fits = n < name.size() && Lower(name[n]) == Lower(part.byte) && PlainFits(parts, name, p + 1, n + 1, known);
    } else if (n + part.width <= name.size()) {
        fits = true;
        for (std::size_t i = n; i < n + part.width; ++i) {
            fits = fits && Digit(name[i]);
        }
        if (p > 0 && parts[p - 1].any && n > 0 && Digit(name[n - 1])) {
            fits = false;
        }
        if (p + 1 < parts.size() && parts[p + 1].any && n + part.width < name.size() && Digit(name[n + part.width])) {
            fits = false;
        }
        fits = fits && PlainFits(parts, name, p + 1, n + part.width, known);
    }
    known[key] = fits;
    return fits;
}

bool PlainFits(std::string_view pattern, bool milliseconds, std::string_view name)
{
    std::vector<Part> parts;
    for (const Part& part : PlainParts(pattern, milliseconds)) {
        if (!(part.any && !parts.empty() && parts.back().any)) {
            parts.push_back(part);
        }
    }
    std::map<std::pair<std::size_t, std::size_t>, bool> known;
    return PlainFits(parts, name, 0, 0, known);
}

void CheckFound(const SourceReading<NoNameDate>& reading, std::string_view name)
{
    if (!reading.Found()) {
        return;
    }
    const SourceMoment& moment = reading.Moment();
    int year = 0;
    if (const auto* day = std::get_if<CalendarDay>(&moment)) {
        FUZZ_CHECK(IsSourceDay(*day));
        year = day->year;
    } else if (const auto* clock = std::get_if<WallClockReading>(&moment)) {
        FUZZ_CHECK(IsSourceReading(*clock) && clock->nanoseconds % 1'000'000 == 0);
        year = clock->day.year;
    } else {
        const Instant instant = std::get<Instant>(moment);
        const WallClockReading utc = ReadingOfSeconds(instant.seconds);
        FUZZ_CHECK(IsSourceReading(utc) && instant.nanoseconds % 1'000'000 == 0 && instant.nanoseconds < 1'000'000'000);
        year = utc.day.year;
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", year);
    FUZZ_CHECK(name.find(digits) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view pattern = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view name = split == std::string_view::npos ? input : input.substr(split + 1);

    // The table: the first row that finds a date gives the answer; none that fits, no pattern.
    const auto answer = FindNameDate(name);
    CheckFound(answer, name);
    bool anyFits = false;
    bool decided = false;
    for (const NamePatternRow& row : NamePatternTable()) {
        const auto reading = std::get<NamePattern>(NamePattern::FromRow(row)).Find(name);
        const bool fits = reading.Found() || reading.WhyNone() == NoNameDate::ImpossibleDate;
        FUZZ_CHECK(fits == PlainFits(row.pattern, true, name));
        anyFits = anyFits || fits;
        if (!decided && reading.Found()) {
            FUZZ_CHECK(answer == reading);
            decided = true;
        }
    }
    if (!decided) {
        FUZZ_CHECK(answer == (anyFits ? NoNameDate::ImpossibleDate : NoNameDate::NoPattern));
    }

    // The user's pattern.
    if (split == std::string_view::npos) {
        return 0;
    }
    const auto compiled = NamePattern::FromUserText(pattern);
    const auto fault = PlainFault(pattern);
    if (fault) {
        FUZZ_CHECK(std::holds_alternative<PatternFault>(compiled) && std::get<PatternFault>(compiled) == *fault);
        return 0;
    }
    FUZZ_CHECK(std::holds_alternative<NamePattern>(compiled));
    const auto reading = std::get<NamePattern>(compiled).Find(name);
    const bool fits = reading.Found() || reading.WhyNone() == NoNameDate::ImpossibleDate;
    FUZZ_CHECK(fits == PlainFits(pattern, false, name));
    FUZZ_CHECK(!reading.Found() || !std::holds_alternative<Instant>(reading.Moment()));
    CheckFound(reading, name);
    return 0;
}
