#include "stamp/journal_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include "stamp/target_rule.h"

namespace chronak {

namespace {

constexpr std::string_view kMagic = "chronak-journal 2";
constexpr std::string_view kExtendedMagic = "chronak-journal 3";
constexpr std::string_view kUnchanged = "unchanged ";
// The widest shift a run takes: 99999 days and 23:59:59, either way.
constexpr std::int64_t kWidestShift = (99999LL * 24 + 23) * 3600 + 59 * 60 + 59;
constexpr char kHex[] = "0123456789abcdef";

// The longest time field: a sign, 19 digits of seconds, the dot and nine digits.
constexpr std::size_t kLongestTime = 30;
// Before the birth time at the end of a line.
constexpr std::string_view kBorn = " born ";
// The longest identity field: two 20-digit numbers and the colon.
constexpr std::size_t kLongestIdentity = 41;

// Two decimal digits for each number below 100.
constexpr auto kDigitPairs = [] {
    // The pair for n starts at 2 * n: 47 lies at offsets 94 and 95 as '4' and '7'.
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Two hex digits for each byte.
constexpr auto kHexPairs = [] {
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[2 * i] = kHex[i >> 4];
        pairs[2 * i + 1] = kHex[i & 0xF];
    }
    return pairs;
}();

// Seconds, a dot and the nine digits of nanoseconds, without a format parser: the line is
// written for every file of a run.
char* WriteTime(char* out, const PreciseTime& time)
{
    // The times of files lie between 2001 and 2286 but for a few: ten digits, two per store.
    if (time.seconds >= 1'000'000'000 && time.seconds < 10'000'000'000) {
        auto seconds = static_cast<std::uint64_t>(time.seconds);
        for (int pair = 4; pair >= 0; --pair) {
            std::memcpy(out + 2 * pair, &kDigitPairs[2 * (seconds % 100)], 2);
            seconds /= 100;
        }
        out += 10;
    } else {
        out = std::to_chars(out, out + 20, time.seconds).ptr;
    }
    *out++ = '.';
    // A moment a run writes has none, and neither have the times of a tree it stamped before.
    if (time.nanos == 0) {
        std::memcpy(out, "000000000", 9);
        return out + 9;
    }
    auto nanos = static_cast<std::uint32_t>(time.nanos);
    *out++ = static_cast<char>('0' + nanos / 100'000'000 % 10);
    nanos %= 100'000'000;
    for (int pair = 3; pair >= 0; --pair) {
        std::memcpy(out + 2 * pair, &kDigitPairs[2 * (nanos % 100)], 2);
        nanos /= 100;
    }
    return out + 8;
}

// Every byte up to the blank, DEL and the escape character itself.
constexpr auto kNeedsEscape = [] {
    // A raw blank would read as the end of a field and a raw newline as the end of the entry.
    // Bytes from 0x80 up stay as they are, so UTF-8 names pass unchanged.
    std::array<bool, 256> escaped{};
    for (int byte = 0; byte <= 0x20; ++byte) {
        escaped[byte] = true;
    }
    escaped[0x7F] = true;
    escaped['%'] = true;
    return escaped;
}();

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether any of eight bytes needs the escape: one below 0x21, '%' or DEL (the word tests of
// "Bit Twiddling Hacks", exact for the question whether any byte does). Names rarely hold one, so
// a path goes eight bytes per test and one copy.
constexpr bool AnyNeedsEscape(std::uint64_t bytes)
{
    const auto below = [](std::uint64_t word, std::uint64_t limit) {
        return (word - kEachByte * limit) & ~word & kHighBits;
    };
    return (below(bytes, 0x21) | below(bytes ^ (kEachByte * '%'), 1) | below(bytes ^ (kEachByte * 0x7F), 1)) != 0;
}

static_assert(!AnyNeedsEscape(0x2122242628417E80ULL) && !AnyNeedsEscape(0xFFFFFFFFFFFFFFFFULL));
static_assert(AnyNeedsEscape(0x4141414141414120ULL) && AnyNeedsEscape(0x2541414141414141ULL) &&
              AnyNeedsEscape(0x41417F4141414141ULL) && AnyNeedsEscape(0x00FFFFFFFFFFFFFFULL));

// Writes at most three bytes for each of the path's.
char* WriteEscaped(char* out, std::string_view path)
{
    const char* in = path.data();
    const char* const end = in + path.size();
    while (in != end) {
        if (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            if (!AnyNeedsEscape(word)) {
                std::memcpy(out, in, 8);
                out += 8;
                in += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(*in++);
        if (kNeedsEscape[byte]) {
            *out++ = '%';
            std::memcpy(out, &kHexPairs[2 * byte], 2);
            out += 2;
        } else {
            *out++ = static_cast<char>(byte);
        }
    }
    return out;
}

// A creation record in hex, two digits per store.
char* WriteHex(char* out, std::string_view bytes)
{
    for (const char c : bytes) {
        std::memcpy(out, &kHexPairs[2 * static_cast<unsigned char>(c)], 2);
        out += 2;
    }
    return out;
}

// "cma", or the part of it a run chose.
char* WriteChoice(char* out, const TimeChoice& chosen)
{
    // The order c, m, a is part of the format: ParseChoice takes the letters in no other. With
    // nothing chosen no letter is written, and the parser refuses an empty choice.
    if (chosen.creation) {
        *out++ = 'c';
    }
    if (chosen.lastWrite) {
        *out++ = 'm';
    }
    if (chosen.lastAccess) {
        *out++ = 'a';
    }
    return out;
}

std::string ChoiceText(const TimeChoice& chosen)
{
    // Three letters at most and no terminator; the string is built from the two ends of the range.
    char text[3];
    return std::string(text, WriteChoice(text, chosen));
}

// The most bytes the line of a record can take.
std::size_t LongestLine(const FileRecord& record)
{
    const auto& creationRecord = record.previous.creationRecord;
    const std::size_t recordSize = creationRecord ? 2 + 2 * creationRecord->size() : 1;
    return kLongestIdentity + 1 + 4 + 6 * (kLongestTime + 1) + recordSize + 1 + 3 * record.path.size() +
           kBorn.size() + kLongestTime + 1;
}

// The volume of an identity with the colon after it.
char* WriteVolume(char* out, const FileIdentity& identity)
{
    out = std::to_chars(out, out + 20, identity.volume).ptr;
    *out++ = ':';
    return out;
}

// The two written times with the blank after each.
char* WriteWrittenTimes(char* out, const WrittenTimes& written)
{
    for (const PreciseTime* time : {&written.lastAccess, &written.lastWrite}) {
        out = WriteTime(out, *time);
        *out++ = ' ';
    }
    return out;
}

// The line of a record at out, which has room for LongestLine(record); volume and writtenTimes
// are the texts WriteVolume and WriteWrittenTimes give for its identity and written times.
char* WriteEntryLine(char* out, const FileRecord& record, bool extended, std::string_view volume,
                     std::string_view writtenTimes)
{
    const SavedTimes& previous = record.previous;
    std::memcpy(out, volume.data(), volume.size());
    out += volume.size();
    out = std::to_chars(out, out + 20, record.identity.index).ptr;
    *out++ = ' ';
    if (extended) {
        out = WriteChoice(out, record.chosen);
        *out++ = ' ';
    }
    std::memcpy(out, writtenTimes.data(), writtenTimes.size());
    out += writtenTimes.size();
    if (extended && record.chosen.creation) {
        out = WriteTime(out, record.writtenCreation.value_or(record.written.lastWrite));
        *out++ = ' ';
    } else if (extended) {
        *out++ = '-';
        *out++ = ' ';
    }
    for (const PreciseTime* time : {&previous.lastAccess, &previous.lastWrite}) {
        out = WriteTime(out, *time);
        *out++ = ' ';
    }
    if (previous.creation) {
        out = WriteTime(out, *previous.creation);
        *out++ = ' ';
    }
    if (previous.creationRecord) {
        *out++ = '0';
        *out++ = 'x';
        out = WriteHex(out, *previous.creationRecord);
    } else {
        *out++ = '-';
    }
    *out++ = ' ';
    out = WriteEscaped(out, record.path);
    if (record.identity.birth) {
        std::memcpy(out, kBorn.data(), kBorn.size());
        out = WriteTime(out + kBorn.size(), *record.identity.birth);
    }
    *out++ = '\n';
    return out;
}

}  // namespace

JournalLineWriter::JournalLineWriter(bool extended) : m_extended(extended) {}

std::string_view JournalLineWriter::Line(const FileRecord& record)
{
    // Grown, never cut: after the first lines no line costs an allocation or a fill.
    if (const std::size_t longest = LongestLine(record); m_buffer.size() < longest) {
        m_buffer.resize(std::max(longest, 2 * m_buffer.size()));
    }
    static_assert(std::tuple_size_v<decltype(m_writtenText)> == 2 * (kLongestTime + 1));
    if (!m_writtenKnown || record.written != m_written) {
        m_written = record.written;
        m_writtenKnown = true;
        m_writtenLength = static_cast<std::size_t>(WriteWrittenTimes(m_writtenText.data(), m_written) - m_writtenText.data());
    }
    static_assert(std::tuple_size_v<decltype(m_volumeText)> == 21);
    if (!m_volumeKnown || record.identity.volume != m_volume) {
        m_volume = record.identity.volume;
        m_volumeKnown = true;
        m_volumeLength = static_cast<std::size_t>(WriteVolume(m_volumeText.data(), record.identity) - m_volumeText.data());
    }
    const char* const end = WriteEntryLine(m_buffer.data(), record, m_extended,
                                           std::string_view(m_volumeText.data(), m_volumeLength),
                                           std::string_view(m_writtenText.data(), m_writtenLength));
    return std::string_view(m_buffer.data(), static_cast<std::size_t>(end - m_buffer.data()));
}

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    // The number must take up the whole text: blanks around it, a leading plus, trailing
    // characters and values too large for the type are all refused. Leading zeros are accepted, as
    // the nanoseconds need.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The span a file time holds: from 1601 to the year 30828.
constexpr std::int64_t kEarliestFileSeconds = -11'644'473'600;
// 2^63 steps of 100 ns are 922,337,203,685 whole seconds; less the 11,644,473,600 between 1601 and
// 1970 that leaves this limit.
constexpr std::int64_t kLatestFileSeconds = 910'692'730'085;

// Exactly nine digits must follow the dot, since "1.5" would otherwise read as 5 ns past the
// second. The search for '-' catches "-00000000", which parses as zero and would pass the range
// test. On failure the time may be partly filled.
bool ParseTime(std::string_view text, PreciseTime& time)
{
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 9 || text.substr(dot + 1).find('-') != std::string_view::npos) {
        return false;
    }
    return ParseNumber(text.substr(0, dot), time.seconds) && ParseNumber(text.substr(dot + 1), time.nanos) &&
           time.nanos >= 0 && time.seconds >= kEarliestFileSeconds && time.seconds <= kLatestFileSeconds;
}

// Reads both cases, though the writer uses lower-case letters; -1 marks any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> FromHex(std::string_view text)
{
    // An extended attribute holds at most 64 KiB.
    if (text.size() % 2 != 0 || text.size() > 2 * 65536) {
        return std::nullopt;
    }
    // Empty text passes and gives an empty value, not nullopt, which is how "0x" alone comes back.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The next blank-separated field; false when there is none.
bool NextField(std::string_view& rest, std::string_view& field)
{
    // A field counts only with a blank after it, so the last part of a line is never returned
    // here; callers take it from what remains in rest. Two blanks in a row yield an empty field,
    // which the field parsers refuse.
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) {
        return false;
    }
    field = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return true;
}

// "cma" or a part of it, in that order, never empty.
bool ParseChoice(std::string_view text, TimeChoice& chosen)
{
    // Cleared first, so that a letter missing from the text means not chosen whatever the caller
    // passed in.
    chosen = TimeChoice{false, false, false};
    std::size_t at = 0;
    // Moves on only at a match, so "ca" passes over m and is used up, while "ac" and "cc" leave a
    // letter behind and fail the length test below.
    const auto take = [&](char letter, bool& flag) {
        if (at < text.size() && text[at] == letter) {
            flag = true;
            ++at;
        }
    };
    take('c', chosen.creation);
    take('m', chosen.lastWrite);
    take('a', chosen.lastAccess);
    return at == text.size() && chosen.Any();
}

bool ParseIdentity(std::string_view text, FileIdentity& identity)
{
    // A second colon stays in the second half, where ParseNumber refuses it.
    const auto colon = text.find(':');
    return colon != std::string_view::npos && ParseNumber(text.substr(0, colon), identity.volume) &&
           ParseNumber(text.substr(colon + 1), identity.index);
}

// Absolute (from the root, a drive or a share), without "." or ".." or an empty component, that
// a journal cannot lead the undo anywhere but where a run was.
bool PlainAbsolutePath(std::string_view path)
{
    std::size_t start = 0;
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && path[2] == '/') {
        start = 3;  // C:/
    } else if (path.starts_with("//")) {
        start = 2;  // //server/share
    } else if (path.starts_with("/")) {
        start = 1;
    } else {
        return false;
    }
    // A NUL would end the path early for system calls that take C strings. A bare root such as "/"
    // or "C:/" names no file.
    if (path.find('\0') != std::string_view::npos || start == path.size()) {
        return false;
    }
    // Running up to and including the size lets a trailing slash show: in "/a/" the last start
    // equals the size, the part is empty and the path is refused. In "/a/b" the start ends one
    // past the size and the loop stops.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> UnescapeJournalPath(std::string_view text)
{
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The writer leaves none of these bytes raw, so one found here means the text is not an
        // escaped path.
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Two digits must follow the '%': in "a%2" i is 1 and 3 >= 3 refuses it, while "a%20" has
        // four characters and passes.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this passes the '%' and both digits.
        i += 2;
    }
    return path;
}

std::string JournalHeaderLine(const JournalHeader& header)
{
    const std::string moment = std::to_string(header.moment.GetTime());
    if (!header.Extended()) {
        return std::string(kMagic) + " started " + std::to_string(header.started) + " moment " + moment + "\n";
    }
    std::string rule;
    switch (header.kind) {
    case TargetKind::Moment: rule = "moment " + moment; break;
    case TargetKind::Step: rule = "step " + moment + " " + std::to_string(header.seconds); break;
    case TargetKind::Shift: rule = "shift " + std::to_string(header.seconds); break;
    case TargetKind::Reference: rule = "reference"; break;
    case TargetKind::PhotoDate: rule = "photo"; break;
    }
    return std::string(kExtendedMagic) + " started " + std::to_string(header.started) + " times " +
           ChoiceText(header.chosen) + " " + rule + "\n";
}

std::string JournalEntryLine(const FileRecord& record, bool extended)
{
    JournalLineWriter writer(extended);
    return std::string(writer.Line(record));
}

std::string JournalUnchangedLine(const FileIdentity& identity)
{
    return std::string(kUnchanged) + std::to_string(identity.volume) + ":" + std::to_string(identity.index) + "\n";
}

namespace {

// What follows "times" in an extended header: the choice and the rule.
bool ParseExtendedHeader(std::string_view line, JournalHeader& header)
{
    std::string_view choice;
    if (!line.starts_with(" times ")) {
        return false;
    }
    line.remove_prefix(7);
    if (!NextField(line, choice) || !ParseChoice(choice, header.chosen)) {
        return false;
    }
    // Moments as a run takes them: 1 to 2^31 - 1; a stride of at most 2^31 - 1 s, an offset of as
    // many days as a shift takes.
    const auto moment = [&header](std::string_view text) {
        std::int32_t seconds = 0;
        if (!ParseNumber(text, seconds) || seconds <= 0) {
            return false;
        }
        header.moment = CTimeValue(seconds);
        return true;
    };
    const auto amount = [&header](std::string_view text, std::int64_t widest) {
        std::int64_t seconds = 0;
        if (!ParseNumber(text, seconds) || seconds < -widest || seconds > widest) {
            return false;
        }
        header.seconds = seconds;
        return true;
    };
    std::string_view field;
    if (line == "reference") {
        header.kind = TargetKind::Reference;
    } else if (line == "photo") {
        header.kind = TargetKind::PhotoDate;
    } else if (line.starts_with("moment ")) {
        header.kind = TargetKind::Moment;
        if (!moment(line.substr(7))) {
            return false;
        }
    } else if (line.starts_with("shift ")) {
        header.kind = TargetKind::Shift;
        if (!amount(line.substr(6), kWidestShift)) {
            return false;
        }
    } else if (line.starts_with("step ")) {
        header.kind = TargetKind::Step;
        line.remove_prefix(5);
        if (!NextField(line, field) || !moment(field) || !amount(line, INT32_MAX) || header.seconds < 0) {
            return false;
        }
    } else {
        return false;
    }
    // The plain form says this one; a run writes it so, never as an extended header.
    return header.Extended();
}

}  // namespace

std::optional<JournalHeader> ParseJournalHeader(std::string_view line)
{
    JournalHeader header;
    std::int32_t seconds = 0;
    if (line.starts_with(kExtendedMagic)) {
        line.remove_prefix(kExtendedMagic.size());
        // The leading blank also closes the version number: a line starting "chronak-journal 31"
        // passes the prefix test above and fails here.
        if (!line.starts_with(" started ")) {
            return std::nullopt;
        }
        line.remove_prefix(9);
        const auto blank = line.find(' ');
        if (blank == std::string_view::npos || !ParseNumber(line.substr(0, blank), header.started) ||
            header.started < 0) {
            return std::nullopt;
        }
        // Leaves the blank in place, because the next part is matched as " times " with it.
        line.remove_prefix(blank);
        if (!ParseExtendedHeader(line, header)) {
            return std::nullopt;
        }
        return header;
    }
    if (!line.starts_with(kMagic)) {
        return std::nullopt;
    }
    line.remove_prefix(kMagic.size());
    if (!line.starts_with(" started ")) {
        return std::nullopt;
    }
    line.remove_prefix(9);
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos || !ParseNumber(line.substr(0, blank), header.started) || header.started < 0) {
        return std::nullopt;
    }
    line.remove_prefix(blank);
    if (!line.starts_with(" moment ") || !ParseNumber(line.substr(8), seconds) || seconds <= 0) {
        return std::nullopt;
    }
    header.moment = CTimeValue(seconds);
    return header;
}

std::optional<FileRecord> ParseJournalEntry(std::string_view line, bool extended)
{
    if (line.size() > kLongestJournalLine) {
        return std::nullopt;
    }
    std::string_view identity, record;
    FileRecord entry;
    if (!NextField(line, identity) || !ParseIdentity(identity, entry.identity)) {
        return std::nullopt;
    }
    std::string_view field;
    if (extended && (!NextField(line, field) || !ParseChoice(field, entry.chosen))) {
        return std::nullopt;
    }
    for (PreciseTime* time : {&entry.written.lastAccess, &entry.written.lastWrite}) {
        if (!NextField(line, field) || !ParseTime(field, *time)) {
            return std::nullopt;
        }
    }
    if (extended) {
        if (!NextField(line, field)) {
            return std::nullopt;
        }
        PreciseTime creation;
        if (entry.chosen.creation != (field != "-") || (entry.chosen.creation && !ParseTime(field, creation))) {
            return std::nullopt;
        }
        if (entry.chosen.creation) {
            entry.writtenCreation = creation;
        }
    }
    for (PreciseTime* time : {&entry.previous.lastAccess, &entry.previous.lastWrite}) {
        if (!NextField(line, field) || !ParseTime(field, *time)) {
            return std::nullopt;
        }
    }
    // A time the run left alone it wrote as it found it.
    if ((!entry.chosen.lastAccess && entry.written.lastAccess != entry.previous.lastAccess) ||
        (!entry.chosen.lastWrite && entry.written.lastWrite != entry.previous.lastWrite)) {
        return std::nullopt;
    }
    if (!NextField(line, record)) {
        return std::nullopt;
    }
    // A creation record is "-" or hex after "0x", which no time is: a time there is a creation
    // time of its own, before the record.
    if (record != "-" && !record.starts_with("0x")) {
        PreciseTime creation;
        if (!ParseTime(record, creation) || !NextField(line, record)) {
            return std::nullopt;
        }
        entry.previous.creation = creation;
    }
    if (record != "-") {
        if (!record.starts_with("0x")) {
            return std::nullopt;
        }
        entry.previous.creationRecord = FromHex(record.substr(2));
        if (!entry.previous.creationRecord) {
            return std::nullopt;
        }
    }
    // A path holds no blank: what follows one is the birth time.
    if (const auto blank = line.find(' '); blank != std::string_view::npos) {
        const std::string_view born = line.substr(blank);
        PreciseTime birth;
        if (!born.starts_with(kBorn) || !ParseTime(born.substr(kBorn.size()), birth)) {
            return std::nullopt;
        }
        entry.identity.birth = birth;
        line = line.substr(0, blank);
    }
    auto path = UnescapeJournalPath(line);
    if (!path || !PlainAbsolutePath(*path) || !RecordPathFits(*path)) {
        return std::nullopt;
    }
    entry.path = std::move(*path);
    return entry;
}

std::optional<FileIdentity> ParseJournalUnchanged(std::string_view line)
{
    FileIdentity identity;
    if (!line.starts_with(kUnchanged) || !ParseIdentity(line.substr(kUnchanged.size()), identity)) {
        return std::nullopt;
    }
    return identity;
}

bool JournalLineCheck::Admits(const FileRecord& record)
{
    const TimeChoice& chosen = m_header.chosen;
    if (record.chosen != chosen) {
        return false;
    }
    // The times the run set: the plain form writes no creation time of its own.
    std::array<const PreciseTime*, 3> set{};
    std::size_t count = 0;
    if (chosen.lastAccess) {
        set[count++] = &record.written.lastAccess;
    }
    if (chosen.lastWrite) {
        set[count++] = &record.written.lastWrite;
    }
    if (chosen.creation && record.writtenCreation) {
        set[count++] = &*record.writtenCreation;
    }
    const auto each = [&](const auto& holds) {
        return std::all_of(set.begin(), set.begin() + count, [&](const PreciseTime* time) { return holds(*time); });
    };
    // A stamp refuses a file before its line is written when a time falls outside the range.
    if (!each([](const PreciseTime& time) { return StorableTime(time); })) {
        return false;
    }
    // Step and photo give a file one whole second for every time they set.
    const auto oneWholeSecond = [&] {
        return each([&](const PreciseTime& time) { return time == *set[0] && time.nanos == 0; });
    };
    const std::int64_t moment = m_header.moment.GetTime();
    switch (m_header.kind) {
    case TargetKind::Moment: return each([&](const PreciseTime& time) { return time == PreciseTime{moment, 0}; });
    case TargetKind::Step: {
        if (count == 0 || !oneWholeSecond()) {
            return count == 0;
        }
        const std::int64_t from = set[0]->seconds - moment;
        return from >= 0 && (m_header.seconds == 0 ? from == 0 : from % m_header.seconds == 0);
    }
    case TargetKind::Shift: {
        // Each time from the file's own; the creation time's own is not in every line.
        const auto moved = [&](const PreciseTime& previous) {
            return PreciseTime{previous.seconds + m_header.seconds, previous.nanos};
        };
        return (!chosen.lastAccess || record.written.lastAccess == moved(record.previous.lastAccess)) &&
               (!chosen.lastWrite || record.written.lastWrite == moved(record.previous.lastWrite));
    }
    case TargetKind::Reference:
        if (!m_first) {
            m_first = record;
            return true;
        }
        return (!chosen.lastAccess || record.written.lastAccess == m_first->written.lastAccess) &&
               (!chosen.lastWrite || record.written.lastWrite == m_first->written.lastWrite) &&
               (!chosen.creation || record.writtenCreation == m_first->writtenCreation);
    case TargetKind::PhotoDate: return oneWholeSecond();
    }
    return false;
}

JournalBodyLine JournalLineCheck::Read(std::string_view line)
{
    JournalBodyLine read;
    read.unchanged = ParseJournalUnchanged(line);
    if (!read.unchanged) {
        read.entry = ParseJournalEntry(line, m_header.Extended());
        if (read.entry && !Admits(*read.entry)) {
            read.entry.reset();
        }
    }
    return read;
}

std::optional<JournaledRun> ParseJournal(std::string_view text)
{
    JournaledRun run;
    std::optional<JournalLineCheck> check;
    // Whether the last line was a file's, which an unchanged line may follow.
    bool afterEntry = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            break;  // torn by the end of the process
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (!check) {
            const auto parsed = ParseJournalHeader(line);
            if (!parsed) {
                return std::nullopt;
            }
            run.header = *parsed;
            check.emplace(*parsed);
            continue;
        }
        JournalBodyLine read = check->Read(line);
        if (read.unchanged) {
            if (!afterEntry || !read.unchanged->SameFileAs(run.entries.back().identity)) {
                return std::nullopt;
            }
            run.entries.pop_back();
            afterEntry = false;
        } else if (read.entry) {
            run.entries.push_back(std::move(*read.entry));
            afterEntry = true;
        } else {
            return std::nullopt;
        }
    }
    if (!check) {
        return std::nullopt;
    }
    return run;
}

}  // namespace chronak
