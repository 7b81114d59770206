#include "sources/media_boxes.h"

#include <array>
#include <limits>
#include <vector>

namespace chronak {

namespace {

constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kLastOffset = std::numeric_limits<std::int64_t>::max();
// 1904-01-01 00:00:00 UTC, where the movie header counts from, in seconds before 1970.
constexpr std::uint64_t kSecondsFrom1904To1970 = 2082844800;
static_assert(DaysFromCivil(1904, 1, 1) * 86400 == -2082844800);
// The boxes that hold Apple's date are small; a larger one is not read.
constexpr std::size_t kMostKeysBytes = 64 << 10;
constexpr std::size_t kMostDateBytes = 256;
constexpr std::string_view kAppleCreationKey = "com.apple.quicktime.creationdate";

constexpr std::uint32_t FourCc(const char (&name)[5])
{
    return std::uint32_t{static_cast<unsigned char>(name[0])} << 24 | std::uint32_t{static_cast<unsigned char>(name[1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(name[2])} << 8 | std::uint32_t{static_cast<unsigned char>(name[3])};
}

std::uint32_t Big32(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint64_t Big64(const unsigned char* bytes)
{
    return std::uint64_t{Big32(bytes)} << 32 | Big32(bytes + 4);
}

// What a movie file may begin with: the file type box, or in QuickTime files of before it the
// movie, its data, or padding.
bool BeginsMovieFile(std::uint32_t type)
{
    for (const std::uint32_t start : {FourCc("ftyp"), FourCc("moov"), FourCc("mdat"), FourCc("free"), FourCc("skip"),
                                      FourCc("wide"), FourCc("pnot"), FourCc("uuid")}) {
        if (type == start) {
            return true;
        }
    }
    return false;
}

// The file's reads, each counted against the bound before it is made.
class BoundedReads {
public:
    BoundedReads(IByteSource& file, std::uint64_t mostBytes) : m_file(file), m_left(mostBytes) {}

    // got: the bytes read, fewer where the file ends. A stop where the bound or the file refuse.
    // No file reaches past the largest offset a system gives (2^63 - 1): what lies beyond is its
    // end, and is not asked for.
    std::optional<NoMediaMoment> Read(std::uint64_t offset, std::span<unsigned char> buffer, std::size_t& got)
    {
        got = 0;
        if (offset > kLastOffset - buffer.size()) {
            return std::nullopt;
        }
        if (buffer.size() > m_left) {
            m_left = 0;
            return NoMediaMoment::BoundReached;
        }
        m_left -= buffer.size();
        const auto read = m_file.ReadAt(offset, buffer);
        if (!read || *read > buffer.size()) {
            return NoMediaMoment::ReadFailed;
        }
        got = *read;
        return std::nullopt;
    }

private:
    IByteSource& m_file;
    std::uint64_t m_left;
};

struct Box {
    std::uint32_t type = 0;
    std::uint64_t payload = 0;  // where its content begins
    std::uint64_t end = 0;      // where it ends; kNoEnd: at the end of the file
};

enum class HeaderRead { Box, NoMore, Broken };

// The box whose header begins at offset, within a parent that ends at end (kNoEnd: the file's
// end). NoMore where the parent or the file ends there.
HeaderRead ReadHeader(BoundedReads& reads, std::uint64_t offset, std::uint64_t end, Box& box,
                      std::optional<NoMediaMoment>& stop)
{
    if (offset == end) {
        return HeaderRead::NoMore;
    }
    if (end != kNoEnd && end - offset < 8) {
        return HeaderRead::Broken;
    }
    std::array<unsigned char, 8> bytes{};
    std::size_t got = 0;
    if ((stop = reads.Read(offset, bytes, got))) {
        return HeaderRead::Broken;
    }
    if (got == 0) {
        return HeaderRead::NoMore;
    }
    if (got < bytes.size()) {
        return HeaderRead::Broken;
    }
    std::uint64_t size = Big32(bytes.data());
    std::uint64_t header = 8;
    box.type = Big32(bytes.data() + 4);
    if (size == 1) {
        if ((stop = reads.Read(offset + 8, bytes, got))) {
            return HeaderRead::Broken;
        }
        if (got < bytes.size()) {
            return HeaderRead::Broken;
        }
        size = Big64(bytes.data());
        header = 16;
    }
    if (size == 0) {
        box.payload = offset + header;
        box.end = end;
        return end != kNoEnd && end - offset < header ? HeaderRead::Broken : HeaderRead::Box;
    }
    if (size < header || size > kNoEnd - 1 - offset || (end != kNoEnd && size > end - offset)) {
        return HeaderRead::Broken;
    }
    box.payload = offset + header;
    box.end = offset + size;
    return HeaderRead::Box;
}

// The first bytes of a box's content, at most buffer's size; got says how many it holds.
std::optional<NoMediaMoment> ReadPayload(BoundedReads& reads, const Box& box, std::span<unsigned char> buffer,
                                         std::size_t& got)
{
    if (box.end != kNoEnd && box.end - box.payload < buffer.size()) {
        buffer = buffer.first(static_cast<std::size_t>(box.end - box.payload));
    }
    return reads.Read(box.payload, buffer, got);
}

// Calls visit(box) for each box inside parent until it answers false, or a stop. A box that
// breaks its parent's bounds is Broken; a parent the file ends in ends there.
template <typename Visit>
std::optional<NoMediaMoment> ForEachChild(BoundedReads& reads, std::uint64_t from, std::uint64_t end, Visit&& visit)
{
    std::uint64_t offset = from;
    for (;;) {
        Box child;
        std::optional<NoMediaMoment> stop;
        switch (ReadHeader(reads, offset, end, child, stop)) {
        case HeaderRead::NoMore: return std::nullopt;
        case HeaderRead::Broken: return stop ? stop : NoMediaMoment::Broken;
        case HeaderRead::Box: break;
        }
        if (auto visited = visit(child); visited || child.end == kNoEnd) {
            return visited;
        }
        offset = child.end;
    }
}

// creation: the header's creation time, in seconds since 1904.
std::optional<NoMediaMoment> ReadMovieHeader(BoundedReads& reads, const Box& box, std::optional<std::uint64_t>& creation)
{
    std::array<unsigned char, 12> bytes{};
    std::size_t got = 0;
    if (auto stop = ReadPayload(reads, box, bytes, got)) {
        return stop;
    }
    const std::size_t needed = got > 0 && bytes[0] == 1 ? 12 : 8;
    if (got < needed || bytes[0] > 1) {
        return NoMediaMoment::Broken;
    }
    creation = bytes[0] == 1 ? Big64(bytes.data() + 4) : Big32(bytes.data() + 4);
    return std::nullopt;
}

// The 1-based index of Apple's creation key in a keys box's content; 0 where it has none.
std::uint32_t CreationKeyIndex(std::span<const unsigned char> keys)
{
    if (keys.size() < 8) {
        return 0;
    }
    const std::uint32_t count = Big32(keys.data() + 4);
    std::size_t at = 8;
    for (std::uint32_t index = 1; index <= count && keys.size() - at >= 8; ++index) {
        const std::uint32_t size = Big32(keys.data() + at);
        if (size < 8 || size > keys.size() - at) {
            return 0;
        }
        const std::string_view name(reinterpret_cast<const char*>(keys.data() + at + 8), size - 8);
        if (Big32(keys.data() + at + 4) == FourCc("mdta") && name == kAppleCreationKey) {
            return index;
        }
        at += size;
    }
    return 0;
}

// Reads box's content whole where it holds at most most bytes; none where it is larger.
std::optional<NoMediaMoment> ReadSmallBox(BoundedReads& reads, const Box& box, std::size_t most,
                                          std::optional<std::vector<unsigned char>>& content)
{
    if (box.end == kNoEnd || box.end - box.payload > most) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(box.end - box.payload));
    std::size_t got = 0;
    if (auto stop = reads.Read(box.payload, bytes, got)) {
        return stop;
    }
    if (got == bytes.size()) {
        content = std::move(bytes);
    }
    return std::nullopt;
}

// Only a stop of the reading itself: what a meta box of another shape makes is no stop.
std::optional<NoMediaMoment> ReadingStop(std::optional<NoMediaMoment> stop)
{
    return stop == NoMediaMoment::BoundReached || stop == NoMediaMoment::ReadFailed ? stop : std::nullopt;
}

// Apple's date in a moov/meta box of the mdta handler: the key's index from keys, its value from
// the item of that index in ilst. Only a stop of the reading is passed on; a meta box of another
// shape holds no date.
std::optional<NoMediaMoment> ReadAppleDate(BoundedReads& reads, const Box& meta, std::optional<Instant>& date)
{
    // ISO writes meta with a version and flags before its boxes, QuickTime without.
    std::array<unsigned char, 8> peek{};
    std::size_t got = 0;
    if (auto stop = ReadPayload(reads, meta, peek, got)) {
        return stop;
    }
    const bool versioned = got == peek.size() && Big32(peek.data() + 4) != FourCc("hdlr") && Big32(peek.data()) == 0;
    const std::uint64_t first = meta.payload + (versioned ? 4 : 0);
    if (meta.end != kNoEnd && first > meta.end) {
        return std::nullopt;
    }
    bool metadataHandler = false;
    std::uint32_t keyIndex = 0;
    std::optional<Box> items;
    auto stop = ForEachChild(reads, first, meta.end, [&](const Box& box) -> std::optional<NoMediaMoment> {
        if (box.type == FourCc("hdlr")) {
            std::array<unsigned char, 12> handler{};
            std::size_t read = 0;
            auto failed = ReadPayload(reads, box, handler, read);
            metadataHandler = read == handler.size() && Big32(handler.data() + 8) == FourCc("mdta");
            return failed;
        }
        if (box.type == FourCc("keys")) {
            std::optional<std::vector<unsigned char>> keys;
            auto failed = ReadSmallBox(reads, box, kMostKeysBytes, keys);
            keyIndex = keys ? CreationKeyIndex(*keys) : 0;
            return failed;
        }
        if (box.type == FourCc("ilst")) {
            items = box;
        }
        return std::nullopt;
    });
    stop = ReadingStop(stop);
    if (stop || !metadataHandler || keyIndex == 0 || !items) {
        return stop;
    }
    stop = ForEachChild(reads, items->payload, items->end, [&](const Box& item) -> std::optional<NoMediaMoment> {
        if (item.type != keyIndex) {
            return std::nullopt;
        }
        return ForEachChild(reads, item.payload, item.end, [&](const Box& data) -> std::optional<NoMediaMoment> {
            if (data.type != FourCc("data")) {
                return std::nullopt;
            }
            std::optional<std::vector<unsigned char>> value;
            if (auto failed = ReadSmallBox(reads, data, kMostDateBytes, value)) {
                return failed;
            }
            // A type of UTF-8 text (well-known type 1), a locale, then the text.
            if (value && value->size() >= 8 && Big32(value->data()) == 1) {
                date = ParseAppleCreationDate(
                    std::string_view(reinterpret_cast<const char*>(value->data() + 8), value->size() - 8));
            }
            // The first data box is the value: a stop that ends the walk, which ReadingStop drops.
            return NoMediaMoment::NoCreationTime;
        });
    });
    return ReadingStop(stop);
}

SourceReading<NoMediaMoment> ReadMovie(BoundedReads& reads, const Box& movie, const MediaReadOptions& options)
{
    std::optional<std::uint64_t> creation;
    std::optional<Instant> appleDate;
    const auto stop = ForEachChild(reads, movie.payload, movie.end, [&](const Box& box) -> std::optional<NoMediaMoment> {
        if (box.type == FourCc("mvhd") && !creation) {
            return ReadMovieHeader(reads, box, creation);
        }
        if (box.type == FourCc("meta") && !appleDate) {
            return ReadAppleDate(reads, box, appleDate);
        }
        if (box.type == FourCc("udta") && !appleDate) {
            // Where ffmpeg writes the keys; QuickTime may end the user data with four zero bytes,
            // which no box is.
            return ReadingStop(ForEachChild(reads, box.payload, box.end, [&](const Box& child) -> std::optional<NoMediaMoment> {
                return child.type == FourCc("meta") && !appleDate ? ReadAppleDate(reads, child, appleDate) : std::nullopt;
            }));
        }
        return std::nullopt;
    });
    if (stop) {
        return *stop;
    }
    if (appleDate) {
        return SourceMoment{*appleDate};
    }
    if (!creation) {
        return NoMediaMoment::NoMovieHeader;
    }
    if (*creation == 0) {
        return NoMediaMoment::NoCreationTime;
    }
    if (*creation > static_cast<std::uint64_t>(kLatestSourceSecond) + kSecondsFrom1904To1970) {
        return NoMediaMoment::OutOfRange;
    }
    const auto seconds = static_cast<std::int64_t>(*creation - kSecondsFrom1904To1970);
    if (options.headerInLocalTime) {
        return SourceMoment{ReadingOfSeconds(seconds)};
    }
    return SourceMoment{Instant{seconds, 0}};
}

// count digits of text from at; false for anything else.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (text.size() < at + count) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<Instant> ParseAppleCreationDate(std::string_view text)
{
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    WallClockReading reading;
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        !Digits(text, 0, 4, reading.day.year) || !Digits(text, 5, 2, reading.day.month) ||
        !Digits(text, 8, 2, reading.day.day) || !Digits(text, 11, 2, reading.hour) ||
        !Digits(text, 14, 2, reading.minute) || !Digits(text, 17, 2, reading.second)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (text[at] == '.') {
        std::size_t digits = 0;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            if (digits < 9) {
                reading.nanoseconds = reading.nanoseconds * 10 + (text[at] - '0');
            }
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (; digits < 9; ++digits) {
            reading.nanoseconds *= 10;
        }
    }
    int offsetMinutes = 0;
    const std::string_view zone = text.substr(std::min(at, text.size()));
    if (zone != "Z") {
        int hours = 0;
        int minutes = 0;
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone.size() != 5 && !colon) || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, hours) ||
            !Digits(zone, colon ? 4 : 3, 2, minutes) || minutes > 59 || hours * 60 + minutes > 18 * 60) {
            return std::nullopt;
        }
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    if (!IsSourceReading(reading)) {
        return std::nullopt;
    }
    return Instant{SecondsOfReading(reading, offsetMinutes), reading.nanoseconds};
}

SourceReading<NoMediaMoment> ReadMediaCreation(IByteSource& file, const MediaReadOptions& options)
{
    BoundedReads reads(file, options.mostBytes);
    std::uint64_t offset = 0;
    for (bool first = true;; first = false) {
        Box box;
        std::optional<NoMediaMoment> stop;
        switch (ReadHeader(reads, offset, kNoEnd, box, stop)) {
        case HeaderRead::NoMore: return first ? NoMediaMoment::NotMovieFile : NoMediaMoment::NoMovieBox;
        case HeaderRead::Broken:
            return stop ? *stop : first ? NoMediaMoment::NotMovieFile : NoMediaMoment::Broken;
        case HeaderRead::Box: break;
        }
        if (first && !BeginsMovieFile(box.type)) {
            return NoMediaMoment::NotMovieFile;
        }
        if (box.type == FourCc("moov")) {
            return ReadMovie(reads, box, options);
        }
        if (box.end == kNoEnd) {
            return NoMediaMoment::NoMovieBox;
        }
        offset = box.end;
    }
}

}  // namespace chronak
