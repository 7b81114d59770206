/*
 * Reads a date, and a time of day where there is one, out of a file's name by fitting the name
 * against patterns. Compile cuts a pattern's text into tokens, and Check refuses token lists that
 * could not yield a moment, which lets the later steps skip those cases. Find has Match lay the
 * tokens over the whole name, run by run through FitsAt, gathering the digits in a Captures array
 * indexed by Field. MomentOf then checks these numbers against the calendar and the clock and
 * picks the kind of moment. FindNameDate does this for the rows of kRows in their order, with
 * patterns it compiles once and keeps.
 */
#include "sources/name_date.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace chronak {

namespace {

using Token = NamePattern::Token;
using Field = NamePattern::Field;

// Counted in bytes of the pattern's text. Each placeholder is as long as the digits it stands for,
// so a pattern without * has exactly the length of the names it fits.
constexpr std::size_t kLongestName = 255;

// The text is compared case-sensitively, since MM is the month and mm the minute, although a
// pattern's other letters match in either case. There is no escape: a doubled letter such as the
// mm in "Comma" is read as a placeholder too, which a new row's fixed text has to avoid.
struct Placeholder {
    std::string_view text;
    Field field;
};

// Longer before shorter where one begins another: none does.
constexpr std::array kPlaceholders = {
    Placeholder{"JJJJ", Field::Year},   Placeholder{"MM", Field::Month},  Placeholder{"TT", Field::Day},
    Placeholder{"hh", Field::Hour},     Placeholder{"mm", Field::Minute}, Placeholder{"ss", Field::Second},
    Placeholder{"fff", Field::Millisecond},
};

// Must stay equal to the length of the field's text in kPlaceholders and to the digits FitsAt
// reads.
constexpr std::size_t Width(Field field)
{
    return field == Field::Year ? 4 : field == Field::Millisecond ? 3 : 2;
}

// Bytes a token takes of the name. Not meaningful for AnyRun, which has no fixed width; Match cuts
// the tokens at each * before any width is asked.
std::size_t Width(const Token& token)
{
    return token.kind == Token::Kind::Digits ? Width(token.field) : 1;
}

// Plain comparison instead of std::isdigit, which is undefined for the negative values a char
// above 0x7F can have.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Folds ASCII only and ignores the locale, so bytes of UTF-8 or any other encoding are compared
// unchanged.
char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The digits of each field of a match; -1 for a field the pattern does not have.
using Captures = std::array<int, 7>;

// Whether the tokens fit the name at position at, the run of tokens lying between two * (or the
// pattern's ends): anyBefore and anyAfter say whether a * stands before and after it. Digits a *
// takes next to a placeholder are a longer run of digits the date would lie inside.
bool FitsAt(std::span<const Token> run, std::string_view name, std::size_t at, bool anyBefore, bool anyAfter,
            Captures& captures)
{
    // Needs at <= name.size() on entry; each step keeps that true, so the subtraction in the width
    // test below cannot wrap.
    for (std::size_t k = 0; k < run.size(); ++k) {
        const Token& token = run[k];
        if (token.kind == Token::Kind::Byte) {
            if (at >= name.size() || Folded(name[at]) != Folded(token.byte)) {
                return false;
            }
            ++at;
            continue;
        }
        const std::size_t width = Width(token.field);
        // The digit test applies only where the run begins with a placeholder. In a run such as
        // "-JJJJ" the fixed byte already separates the date from whatever the * took.
        if (name.size() - at < width || (k == 0 && anyBefore && at > 0 && IsDigit(name[at - 1]))) {
            return false;
        }
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (!IsDigit(name[i])) {
                return false;
            }
            value = value * 10 + (name[i] - '0');
        }
        at += width;
        // With "IMG_JJJJMMTT_hhmmss*", the name IMG_20230615_143015123.jpg fails here, because a 1
        // follows the seconds. "DJI_JJJJMMTThhmmss_*" accepts digits after its end, as its last
        // token is the byte '_'.
        if (k + 1 == run.size() && anyAfter && at < name.size() && IsDigit(name[at])) {
            return false;
        }
        // Written before the rest of the run is known to fit, so after a false return captures may
        // hold numbers of the failed try.
        captures[static_cast<std::size_t>(token.field)] = value;
    }
    return true;
}

std::size_t WidthOf(std::span<const Token> run)
{
    std::size_t width = 0;
    for (const Token& token : run) {
        width += Width(token);
    }
    return width;
}

// The captures of the match that places every run between two * as far left as it fits, which
// fits wherever any placement does; none where the pattern does not fit the name.
std::optional<Captures> Match(std::span<const Token> tokens, std::string_view name)
{
    std::vector<std::span<const Token>> runs;
    std::size_t begin = 0;
    // Goes one step past the last token to close the final run. A pattern with n * gives n + 1
    // runs, and a * at either end leaves an empty run there, which has width 0 and fits anywhere.
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        if (i == tokens.size() || tokens[i].kind == Token::Kind::AnyRun) {
            runs.push_back(tokens.subspan(begin, i - begin));
            begin = i + 1;
        }
    }
    Captures captures;
    captures.fill(-1);
    const std::span<const Token> first = runs.front();
    if (runs.size() == 1) {
        // Without a * nothing can take up spare bytes, so the widths must add up to the whole
        // name.
        if (WidthOf(first) != name.size() || !FitsAt(first, name, 0, false, false, captures)) {
            return std::nullopt;
        }
        return captures;
    }
    const std::span<const Token> last = runs.back();
    const std::size_t firstWidth = WidthOf(first);
    const std::size_t lastWidth = WidthOf(last);
    // The sum is tested first: it keeps the first and last run from sharing bytes and keeps lastAt
    // below from wrapping under zero.
    if (firstWidth + lastWidth > name.size() || !FitsAt(first, name, 0, false, true, captures)) {
        return std::nullopt;
    }
    const std::size_t lastAt = name.size() - lastWidth;
    std::size_t at = firstWidth;
    // The first and last run are tied to the name's ends; those between move right from the end of
    // the run before. For "*-JJJJMMTT-WA*" and IMG-20230615-WA0001.jpg (23 bytes) both outer runs
    // are empty, so lastAt is 23. The middle run, 12 wide, fails at 0, 1 and 2 and fits at 3,
    // giving 2023, 6 and 15.
    for (std::size_t r = 1; r + 1 < runs.size(); ++r) {
        const std::size_t width = WidthOf(runs[r]);
        // Numbers left by a failed try do no harm: a later fit of the same run writes the same
        // fields again, and no other run has them, since Check refuses repeated fields.
        while (at + width <= lastAt && !FitsAt(runs[r], name, at, true, true, captures)) {
            ++at;
        }
        // A fit leaves the loop with at + width still within lastAt, so this holds only when the
        // positions ran out.
        if (at + width > lastAt) {
            return std::nullopt;
        }
        at += width;
    }
    if (!FitsAt(last, name, lastAt, true, false, captures)) {
        return std::nullopt;
    }
    return captures;
}

// Names one fault even where there are several: a repeated placeholder first, then year, month,
// day and time. MomentOf relies on what passes here: the date is complete, and an hour comes with
// its minute.
std::optional<PatternFault> Check(std::span<const Token> tokens)
{
    std::array<int, 7> seen{};
    for (const Token& token : tokens) {
        if (token.kind == Token::Kind::Digits && ++seen[static_cast<std::size_t>(token.field)] > 1) {
            return PatternFault::RepeatedPlaceholder;
        }
    }
    const auto has = [&](Field field) { return seen[static_cast<std::size_t>(field)] > 0; };
    if (!has(Field::Year)) {
        return PatternFault::NoYear;
    }
    if (!has(Field::Month)) {
        return PatternFault::NoMonth;
    }
    if (!has(Field::Day)) {
        return PatternFault::NoDay;
    }
    // Hour and minute stand or fall together, while seconds may be left out. Milliseconds without
    // seconds can arise only from a row, as user text has no fff.
    if (has(Field::Hour) != has(Field::Minute) || (has(Field::Second) && !has(Field::Minute)) ||
        (has(Field::Millisecond) && !has(Field::Second))) {
        return PatternFault::IncompleteTime;
    }
    return std::nullopt;
}

// The moment captured digits name, where they name one.
SourceReading<NoNameDate> MomentOf(const Captures& captures, NameClock clock)
{
    const auto at = [&](Field field) { return captures[static_cast<std::size_t>(field)]; };
    const CalendarDay day{at(Field::Year), at(Field::Month), at(Field::Day)};
    if (!IsSourceDay(day)) {
        return NoNameDate::ImpossibleDate;
    }
    // The hour alone decides, because Check ties the minute to it and the seconds to the minute.
    // The clock plays no part for a day alone.
    if (at(Field::Hour) < 0) {
        return SourceMoment{day};
    }
    // Seconds and milliseconds the pattern lacks are still -1 and become 0; 123 milliseconds
    // become 123,000,000 nanoseconds.
    const WallClockReading reading{day, at(Field::Hour), at(Field::Minute), std::max(at(Field::Second), 0),
                                   std::max(at(Field::Millisecond), 0) * 1'000'000};
    if (!IsSourceReading(reading)) {
        return NoNameDate::ImpossibleDate;
    }
    // Offset 0 takes the reading as UTC: PXL_20230615_143015123.jpg gives second 1686839415 and
    // 123,000,000 nanoseconds.
    if (clock == NameClock::Utc) {
        return SourceMoment{Instant{SecondsOfReading(reading), reading.nanoseconds}};
    }
    return SourceMoment{reading};
}

// The rows: each example is a name the program or device writes. Those that name by UTC say so.
constexpr NamePatternRow kRows[] = {
    {"WhatsApp on Android, a day only", "*-JJJJMMTT-WA*", NameClock::Local, "IMG-20230615-WA0001.jpg"},
    {"Android camera", "IMG_JJJJMMTT_hhmmss*", NameClock::Local, "IMG_20230615_143015.jpg"},
    {"Android camera, video", "VID_JJJJMMTT_hhmmss*", NameClock::Local, "VID_20230615_143015.mp4"},
    {"Android camera, panorama", "PANO_JJJJMMTT_hhmmss*", NameClock::Local, "PANO_20230615_143015.jpg"},
    {"Google camera, motion photo", "MVIMG_JJJJMMTT_hhmmss*", NameClock::Local, "MVIMG_20230615_143015.jpg"},
    {"Google Pixel, in UTC", "PXL_JJJJMMTT_hhmmssfff*", NameClock::Utc, "PXL_20230615_143015123.jpg"},
    {"Android screenshot", "Screenshot_JJJJMMTT-hhmmss*", NameClock::Local, "Screenshot_20230615-143015.png"},
    {"Samsung and Xiaomi screenshot", "Screenshot_JJJJ-MM-TT-hh-mm-ss*", NameClock::Local,
     "Screenshot_2023-06-15-14-30-15-123_com.android.chrome.jpg"},
    {"KDE Spectacle screenshot", "Screenshot_JJJJMMTT_hhmmss*", NameClock::Local, "Screenshot_20230615_143015.png"},
    {"Samsung screen recording", "Screen_Recording_JJJJMMTT-hhmmss*", NameClock::Local,
     "Screen_Recording_20230615-143015_YouTube.mp4"},
    {"macOS screenshot", "Screenshot JJJJ-MM-TT at hh.mm.ss*", NameClock::Local,
     "Screenshot 2023-06-15 at 14.30.15.png"},
    {"macOS screenshot, up to 10.13", "Screen Shot JJJJ-MM-TT at hh.mm.ss*", NameClock::Local,
     "Screen Shot 2023-06-15 at 14.30.15.png"},
    {"macOS screenshot, German", "Bildschirmfoto JJJJ-MM-TT um hh.mm.ss*", NameClock::Local,
     "Bildschirmfoto 2023-06-15 um 14.30.15.png"},
    {"macOS screen recording", "Screen Recording JJJJ-MM-TT at hh.mm.ss*", NameClock::Local,
     "Screen Recording 2023-06-15 at 14.30.15.mov"},
    {"macOS screen recording, German", "Bildschirmaufnahme JJJJ-MM-TT um hh.mm.ss*", NameClock::Local,
     "Bildschirmaufnahme 2023-06-15 um 14.30.15.mov"},
    {"Windows Snipping Tool", "Screenshot JJJJ-MM-TT hhmmss*", NameClock::Local, "Screenshot 2023-06-15 143015.png"},
    {"GNOME screenshot", "Screenshot from JJJJ-MM-TT hh-mm-ss*", NameClock::Local,
     "Screenshot from 2023-06-15 14-30-15.png"},
    {"WhatsApp image, exported", "WhatsApp Image JJJJ-MM-TT at hh.mm.ss*", NameClock::Local,
     "WhatsApp Image 2023-06-15 at 14.30.15.jpeg"},
    {"WhatsApp video, exported", "WhatsApp Video JJJJ-MM-TT at hh.mm.ss*", NameClock::Local,
     "WhatsApp Video 2023-06-15 at 14.30.15.mp4"},
    {"Signal", "signal-JJJJ-MM-TT-hhmmss*", NameClock::Local, "signal-2023-06-15-143015.jpg"},
    {"Signal, with milliseconds", "signal-JJJJ-MM-TT-hh-mm-ss-fff*", NameClock::Local,
     "signal-2023-06-15-14-30-15-123.jpg"},
    {"Telegram Desktop photo", "photo_JJJJ-MM-TT_hh-mm-ss*", NameClock::Local, "photo_2023-06-15_14-30-15.jpg"},
    {"Telegram Desktop video", "video_JJJJ-MM-TT_hh-mm-ss*", NameClock::Local, "video_2023-06-15_14-30-15.mp4"},
    {"Viber image", "viber_image_JJJJ-MM-TT_hh-mm-ss-fff*", NameClock::Local, "viber_image_2023-06-15_14-30-15-123.jpg"},
    {"Windows Camera", "WIN_JJJJMMTT_hh_mm_ss*", NameClock::Local, "WIN_20230615_14_30_15_Pro.jpg"},
    {"DJI drone", "DJI_JJJJMMTThhmmss_*", NameClock::Local, "DJI_20230615143015_0001_D.JPG"},
    {"Samsung camera", "JJJJMMTT_hhmmss*", NameClock::Local, "20230615_143015.jpg"},
    {"Steam screenshot", "JJJJMMTThhmmss_*", NameClock::Local, "20230615143015_1.jpg"},
    {"Dropbox camera uploads", "JJJJ-MM-TT hh.mm.ss*", NameClock::Local, "2023-06-15 14.30.15.jpg"},
    {"OBS Studio recording", "JJJJ-MM-TT hh-mm-ss*", NameClock::Local, "2023-06-15 14-30-15.mkv"},
};

}  // namespace

std::variant<NamePattern, PatternFault> NamePattern::Compile(std::string_view text, bool withMilliseconds,
                                                             NameClock clock)
{
    if (text.empty()) {
        return PatternFault::Empty;
    }
    if (text.size() > kLongestName) {
        return PatternFault::TooLong;
    }
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '/' || text[at] == '\0') {
            return PatternFault::NoName;
        }
        if (text[at] == '*') {
            // Several * in a row become one token, as they match the same names; so no run between
            // two * is empty.
            if (tokens.empty() || tokens.back().kind != Token::Kind::AnyRun) {
                tokens.push_back(Token{Token::Kind::AnyRun});
            }
            ++at;
            continue;
        }
        const Placeholder* found = nullptr;
        // The first entry that begins here wins. Where milliseconds are not allowed, fff falls
        // through and becomes three ordinary bytes.
        for (const Placeholder& placeholder : kPlaceholders) {
            if (text.substr(at).starts_with(placeholder.text) &&
                (withMilliseconds || placeholder.field != Field::Millisecond)) {
                found = &placeholder;
                break;
            }
        }
        if (found) {
            tokens.push_back(Token{Token::Kind::Digits, 0, found->field});
            at += found->text.size();
        } else {
            tokens.push_back(Token{Token::Kind::Byte, text[at]});
            ++at;
        }
    }
    // The only check on the fields, so it has to come before a NamePattern is built.
    if (const auto fault = Check(tokens)) {
        return *fault;
    }
    return NamePattern(std::move(tokens), clock);
}

// The user's names are taken as local time, so Find never gives an Instant for such a pattern.
std::variant<NamePattern, PatternFault> NamePattern::FromUserText(std::string_view text)
{
    return Compile(text, false, NameClock::Local);
}

std::variant<NamePattern, PatternFault> NamePattern::FromRow(const NamePatternRow& row)
{
    return Compile(row.pattern, true, row.clock);
}

// NoPattern means the name has another shape; ImpossibleDate means it fits but holds, say, month
// 13, year 0000 or second 60.
SourceReading<NoNameDate> NamePattern::Find(std::string_view name) const
{
    const auto captures = Match(m_tokens, name);
    if (!captures) {
        return NoNameDate::NoPattern;
    }
    return MomentOf(*captures, m_clock);
}

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const NamePatternRow> NamePatternTable()
{
    return kRows;
}

SourceReading<NoNameDate> FindNameDate(std::string_view name)
{
    // Built on the first call, which the language makes safe between threads, and shared
    // afterwards. std::get throws std::bad_variant_access if a row does not compile, so one faulty
    // row would make every call fail, whatever the name.
    static const std::vector<NamePattern> patterns = [] {
        std::vector<NamePattern> compiled;
        for (const NamePatternRow& row : kRows) {
            compiled.push_back(std::get<NamePattern>(NamePattern::FromRow(row)));
        }
        return compiled;
    }();
    SourceReading<NoNameDate> answer = NoNameDate::NoPattern;
    for (const NamePattern& pattern : patterns) {
        const auto reading = pattern.Find(name);
        if (reading.Found()) {
            return reading;
        }
        // An impossible date does not end the search, since a later row may still read the name
        // properly. It is only remembered, so that the caller learns a pattern did fit.
        if (reading.WhyNone() == NoNameDate::ImpossibleDate) {
            answer = reading;
        }
    }
    return answer;
}

}  // namespace chronak
