#include "stamp/journal_line.h"

#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace chronak {

namespace {

constexpr std::string_view kMagic = "chronak-journal 2";
constexpr std::string_view kExtendedMagic = "chronak-journal 3";
constexpr char kHex[] = "0123456789abcdef";

// The longest time field: a sign, 19 digits of seconds, the dot and nine digits.
constexpr std::size_t kLongestTime = 30;

// Two decimal digits for each number below 100.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Seconds, a dot and the nine digits of nanoseconds, without a format parser: the line is
// written for every file of a run.
char* WriteTime(char* out, const PreciseTime& time)
{
    out = std::to_chars(out, out + 20, time.seconds).ptr;
    *out++ = '.';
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
    std::array<bool, 256> escaped{};
    for (int byte = 0; byte <= 0x20; ++byte) {
        escaped[byte] = true;
    }
    escaped[0x7F] = true;
    escaped['%'] = true;
    return escaped;
}();

bool NeedsEscape(unsigned char byte)
{
    return kNeedsEscape[byte];
}

// Writes at most three bytes for each of the path's.
char* WriteEscaped(char* out, std::string_view path)
{
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            *out++ = '%';
            *out++ = kHex[byte >> 4];
            *out++ = kHex[byte & 0xF];
        } else {
            *out++ = c;
        }
    }
    return out;
}

// Grows the line once to the longest form the fields can take and cuts it to what was written.
}  // namespace

// The longest identity field: two 20-digit numbers and the colon.
constexpr std::size_t kLongestIdentity = 41;

namespace {

// "cma", or the part of it a run chose.
char* WriteChoice(char* out, const TimeChoice& chosen)
{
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
    char text[3];
    return std::string(text, WriteChoice(text, chosen));
}

}  // namespace

void AppendJournalEntryLine(std::string& line, const FileRecord& record, bool extended)
{
    const SavedTimes& previous = record.previous;
    const std::string_view path = record.path;
    const std::size_t recordSize = previous.creationRecord ? 2 + 2 * previous.creationRecord->size() : 1;
    const std::size_t start = line.size();
    line.resize(start + kLongestIdentity + 1 + 4 + 6 * (kLongestTime + 1) + recordSize + 1 + 3 * path.size() + 1);
    char* out = line.data() + start;
    out = std::to_chars(out, out + 20, record.identity.volume).ptr;
    *out++ = ':';
    out = std::to_chars(out, out + 20, record.identity.index).ptr;
    *out++ = ' ';
    if (extended) {
        out = WriteChoice(out, record.chosen);
        *out++ = ' ';
    }
    for (const PreciseTime* time : {&record.written.lastAccess, &record.written.lastWrite}) {
        out = WriteTime(out, *time);
        *out++ = ' ';
    }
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
        for (const char c : *previous.creationRecord) {
            const auto byte = static_cast<unsigned char>(c);
            *out++ = kHex[byte >> 4];
            *out++ = kHex[byte & 0xF];
        }
    } else {
        *out++ = '-';
    }
    *out++ = ' ';
    out = WriteEscaped(out, path);
    *out++ = '\n';
    line.resize(static_cast<std::size_t>(out - line.data()));
}

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The span a file time holds: from 1601 to the year 30828.
constexpr std::int64_t kEarliestFileSeconds = -11'644'473'600;
constexpr std::int64_t kLatestFileSeconds = 910'692'730'085;

bool ParseTime(std::string_view text, PreciseTime& time)
{
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 9 || text.substr(dot + 1).find('-') != std::string_view::npos) {
        return false;
    }
    return ParseNumber(text.substr(0, dot), time.seconds) && ParseNumber(text.substr(dot + 1), time.nanos) &&
           time.nanos >= 0 && time.seconds >= kEarliestFileSeconds && time.seconds <= kLatestFileSeconds;
}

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
    chosen = TimeChoice{false, false, false};
    std::size_t at = 0;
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
    if (path.find('\0') != std::string_view::npos || start == path.size()) {
        return false;
    }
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

std::string EscapeJournalPath(std::string_view path)
{
    std::string text(3 * path.size(), '\0');
    text.resize(static_cast<std::size_t>(WriteEscaped(text.data(), path) - text.data()));
    return text;
}

std::optional<std::string> UnescapeJournalPath(std::string_view text)
{
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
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
    std::string line;
    AppendJournalEntryLine(line, record, extended);
    return line;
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
    // Moments as a run takes them: 1 to 2^31 - 1; a stride or offset of at most 2^31 s either way.
    const auto moment = [&header](std::string_view text) {
        std::int32_t seconds = 0;
        if (!ParseNumber(text, seconds) || seconds <= 0) {
            return false;
        }
        header.moment = CTimeValue(seconds);
        return true;
    };
    const auto amount = [&header](std::string_view text) {
        std::int32_t seconds = 0;
        if (!ParseNumber(text, seconds)) {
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
        if (!amount(line.substr(6))) {
            return false;
        }
    } else if (line.starts_with("step ")) {
        header.kind = TargetKind::Step;
        line.remove_prefix(5);
        if (!NextField(line, field) || !moment(field) || !amount(line) || header.seconds < 0) {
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
        if (!line.starts_with(" started ")) {
            return std::nullopt;
        }
        line.remove_prefix(9);
        const auto blank = line.find(' ');
        if (blank == std::string_view::npos || !ParseNumber(line.substr(0, blank), header.started) ||
            header.started < 0) {
            return std::nullopt;
        }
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
    std::string_view identity, access, write, record;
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
    // A path holds no blank: a field more before it is a creation time of its own.
    if (line.find(' ') != std::string_view::npos) {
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
    auto path = UnescapeJournalPath(line);
    if (!path || !PlainAbsolutePath(*path)) {
        return std::nullopt;
    }
    entry.path = std::move(*path);
    return entry;
}

std::optional<JournaledRun> ParseJournal(std::string_view text)
{
    JournaledRun run;
    bool extended = false;
    bool header = true;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            break;  // torn by the end of the process
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (header) {
            const auto parsed = ParseJournalHeader(line);
            if (!parsed) {
                return std::nullopt;
            }
            run.header = *parsed;
            extended = parsed->Extended();
            header = false;
            continue;
        }
        auto entry = ParseJournalEntry(line, extended);
        if (!entry || entry->chosen != run.header.chosen) {
            return std::nullopt;
        }
        run.entries.push_back(std::move(*entry));
    }
    if (header) {
        return std::nullopt;
    }
    return run;
}

}  // namespace chronak
