// A journal's lines read back, each field checked against what a run can write.
#include "stamp/journal_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace chronak {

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
    const auto amount = [&header](std::string_view text, std::int64_t lowest, std::int64_t highest) {
        std::int64_t seconds = 0;
        if (!ParseNumber(text, seconds) || seconds < lowest || seconds > highest) {
            return false;
        }
        header.seconds = seconds;
        return true;
    };
    // The mode's word, then its moment and its seconds where it takes them, one blank apart.
    std::string_view word = line;
    std::string_view rest;
    if (const auto blank = line.find(' '); blank != std::string_view::npos) {
        word = line.substr(0, blank);
        rest = line.substr(blank + 1);
    }
    const Mode* const mode = ModeByJournalWord(word);
    if (mode == nullptr) {
        return false;
    }
    header.kind = mode->kind;
    std::string_view field;
    if (TakesMoment(mode->input)) {
        if (!TakesSeconds(mode->input)) {
            field = std::exchange(rest, std::string_view{});
        } else if (!NextField(rest, field)) {
            return false;
        }
        if (!moment(field)) {
            return false;
        }
    }
    if (mode->input == ModeInput::Offset && !amount(std::exchange(rest, {}), -kWidestShift, kWidestShift)) {
        return false;
    }
    if (mode->input == ModeInput::MomentAndStride && !amount(std::exchange(rest, {}), 0, kLongestStride)) {
        return false;
    }
    if (!rest.empty() || (line.size() > word.size() && !TakesMoment(mode->input) && !TakesSeconds(mode->input))) {
        return false;
    }
    // The plain form says this one; a run writes it so, never as an extended header.
    return header.Extended();
}

}  // namespace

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

std::optional<JournalHeader> ParseJournalHeader(std::string_view line)
{
    JournalHeader header;
    std::int32_t seconds = 0;
    if (line.size() > kLongestJournalHeader) {
        return std::nullopt;
    }
    if (line.starts_with(kExtendedJournalMagic)) {
        line.remove_prefix(kExtendedJournalMagic.size());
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
    if (!line.starts_with(kJournalMagic)) {
        return std::nullopt;
    }
    line.remove_prefix(kJournalMagic.size());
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
        if (!born.starts_with(kJournalBorn) || !ParseTime(born.substr(kJournalBorn.size()), birth)) {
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
    if (!line.starts_with(kJournalUnchanged) || !ParseIdentity(line.substr(kJournalUnchanged.size()), identity)) {
        return std::nullopt;
    }
    return identity;
}

}  // namespace chronak
