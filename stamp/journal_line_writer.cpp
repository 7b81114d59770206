// A run's journal written line by line: the header, each file's line and the unchanged line, at
// the cost a line written for every file of a run may have.
#include "stamp/journal_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace chronak {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The longest time field: a sign, 19 digits of seconds, the dot and nine digits.
constexpr std::size_t kLongestTime = 30;
// The longest identity field: two 20-digit numbers and the colon.
constexpr std::size_t kLongestIdentity = 41;

// Two decimal digits for each number below 100.
constexpr auto kDigitPairs = [] {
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

// The most bytes the line of a record can take.
std::size_t LongestLine(const FileRecord& record)
{
    const auto& creationRecord = record.previous.creationRecord;
    const std::size_t recordSize = creationRecord ? 2 + 2 * creationRecord->size() : 1;
    return kLongestIdentity + 1 + 4 + 6 * (kLongestTime + 1) + recordSize + 1 + 3 * record.path.size() +
           kJournalBorn.size() + kLongestTime + 1;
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
        std::memcpy(out, kJournalBorn.data(), kJournalBorn.size());
        out = WriteTime(out + kJournalBorn.size(), *record.identity.birth);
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
std::string JournalHeaderLine(const JournalHeader& header)
{
    const std::string moment = std::to_string(header.moment.GetTime());
    if (!header.Extended()) {
        return std::string(kJournalMagic) + " started " + std::to_string(header.started) + " moment " + moment + "\n";
    }
    const Mode& mode = ModeOf(header.kind);
    std::string rule(mode.journalWord);
    if (TakesMoment(mode.input)) {
        rule += " " + moment;
    }
    if (TakesSeconds(mode.input)) {
        rule += " " + std::to_string(header.seconds);
    }
    return std::string(kExtendedJournalMagic) + " started " + std::to_string(header.started) + " times " +
           ChoiceText(header.chosen) + " " + rule + "\n";
}

std::string JournalEntryLine(const FileRecord& record, bool extended)
{
    JournalLineWriter writer(extended);
    return std::string(writer.Line(record));
}

std::string JournalUnchangedLine(const FileIdentity& identity)
{
    return std::string(kJournalUnchanged) + std::to_string(identity.volume) + ":" + std::to_string(identity.index) + "\n";
}
}  // namespace chronak
