// The reader of a movie's creation time over boxes made by hand: the two versions of the movie
// header, 64-bit sizes and boxes that run to the end, Apple's dated key, and files that lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sources/media_boxes.h"
#include "tests/sources/box_bytes.h"
#include "tests/sources/recorded_reads.h"
#include "tests/sources/source_printers.h"

namespace chronak {
namespace {

using namespace chronak::test;

// 2023-06-15 12:30:15 UTC, 14:30:15 in Berlin.
constexpr std::int64_t kTaken = 1686832215;
// The same digits as kTaken has in UTC, but with no zone: 12:30:15 on a wall clock, not a point in
// time. A test that expects this value fails if the reader gives an instant instead.
constexpr WallClockReading kTakenReading{{2023, 6, 15}, 12, 30, 15, 0};
// The cases also write a different key with a valid date, and there the header's time must win, so
// the reader has to compare the whole key.
const std::string kAppleKey = "com.apple.quicktime.creationdate";

SourceReading<NoMediaMoment> Read(const std::string& file, const MediaReadOptions& options = {})
{
    MemoryBytes bytes(BytesOf(file));
    return ReadMediaCreation(bytes, options);
}

// Wraps the seconds as an Instant, the form an answer takes when its zone is known. A zoneless
// answer is a WallClockReading and never equals what this returns.
SourceReading<NoMediaMoment> At(std::int64_t seconds, std::int32_t nanoseconds = 0)
{
    return SourceMoment{Instant{seconds, nanoseconds}};
}

// The expected value is either a moment or the reason there is none, so one comparison covers both
// successes and failures.
struct Case {
    const char* what;
    std::string file;
    SourceReading<NoMediaMoment> expected;
};

// Two tests share these files: one reads them with the default options, the other under every
// bound up to what the file takes. A case added here must therefore give its expected answer at
// exactly the number of bytes an unbounded read asks for.
std::vector<Case> Cases()
{
    const std::string media = Box("mdat", std::string(64, '\x55'));
    // The cast loses nothing: 1686832215 + 2082844800 = 3769677015, which is below 2^32.
    const std::string header = MovieHeaderV0(static_cast<std::uint32_t>(Since1904(kTaken)));
    // 16:30:15+0200 is 14:30:15 UTC, two hours after the header's 12:30:15. The gap of 7200
    // seconds shows which of the two dates the reader took.
    const std::string apple = AppleMetadata(kAppleKey, "2023-06-15T16:30:15+0200");
    // Neighbouring cases pin the borders. 253402300799 is the last second of 9999, and one more is
    // OutOfRange. A movie box inside open-ended media is content and must not be found. A child
    // claiming 200 bytes overruns its movie and is Broken, while one claiming 5000 fits a movie
    // claiming 100000, so the header already found still counts although the file ends early. A
    // 64-bit size of 12 is too small because that header alone takes 16 bytes. Where Apple's text,
    // key or handler does not match, the header's time stands.
    return {
        {"version 0, moov after the media", FileType() + media + Box("moov", header), At(kTaken)},
        {"version 0, moov first", FileType() + Box("moov", header) + media, At(kTaken)},
        {"version 1, after 2038", FileType() + Box("moov", MovieHeaderV1(Since1904(4102444800))), At(4102444800)},
        {"version 1, before 1970", FileType() + Box("moov", MovieHeaderV1(Since1904(-1000000000))), At(-1000000000)},
        {"version 1, in 9999", FileType() + Box("moov", MovieHeaderV1(Since1904(253402300799))), At(253402300799)},
        {"version 1, after 9999", FileType() + Box("moov", MovieHeaderV1(Since1904(253402300800))),
         NoMediaMoment::OutOfRange},
        {"version 1, the largest count", FileType() + Box("moov", MovieHeaderV1(~std::uint64_t{0})),
         NoMediaMoment::OutOfRange},
        {"a creation time of 0 is none", FileType() + Box("moov", MovieHeaderV0(0)), NoMediaMoment::NoCreationTime},
        {"64-bit sizes", FileType() + LargeBox("mdat", std::string(64, '\x55')) + LargeBox("moov", header), At(kTaken)},
        {"a movie that runs to the end", FileType() + media + OpenBox("moov", header), At(kTaken)},
        {"media that runs to the end", FileType() + Box("moov", header) + OpenBox("mdat", std::string(64, '\x55')),
         At(kTaken)},
        {"no movie after media that runs to the end", FileType() + OpenBox("mdat", Box("moov", header)),
         NoMediaMoment::NoMovieBox},
        {"QuickTime without ftyp", Box("wide", "") + media + Box("moov", header), At(kTaken)},
        {"Apple's date wins, with its zone", FileType() + Box("moov", header + Box("trak", "") + apple), At(kTaken + 7200)},
        {"Apple's date without the header", FileType() + Box("moov", apple), At(kTaken + 7200)},
        {"Apple's date in a versioned meta",
         FileType() + Box("moov", header + AppleMetadata(kAppleKey, "2023-06-15T12:30:15Z", true)), At(kTaken)},
        {"Apple's date in the user data",
         FileType() + Box("moov", header + Box("udta", AppleMetadata(kAppleKey, "2023-06-15T14:30:15.5+02:00") + Big32(0))),
         At(kTaken, 500000000)},
        {"Apple's date that is no date", FileType() + Box("moov", header + AppleMetadata(kAppleKey, "2023-06-15")),
         At(kTaken)},
        {"another key", FileType() + Box("moov", header + AppleMetadata("com.apple.quicktime.make", "2023-06-15T16:30:15Z")),
         At(kTaken)},
        {"another handler", FileType() + Box("moov", header + AppleMetadata(kAppleKey, "2023-06-15T16:30:15Z", true, "mdir")),
         At(kTaken)},
        {"no movie header", FileType() + Box("moov", Box("trak", "")), NoMediaMoment::NoMovieHeader},
        {"no movie", FileType() + media, NoMediaMoment::NoMovieBox},
        {"a JPEG", "\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", NoMediaMoment::NotMovieFile},
        {"an empty file", "", NoMediaMoment::NotMovieFile},
        {"less than a header", "\x00\x00\x00\x08mo", NoMediaMoment::NotMovieFile},
        {"a box below its header", FileType() + Big32(4) + "free" + Box("moov", header), NoMediaMoment::Broken},
        {"a 64-bit size below its header", FileType() + Big32(1) + "free" + Big64(12) + Box("moov", header),
         NoMediaMoment::Broken},
        {"a size past 2^64", FileType() + Big32(1) + "mdat" + Big64(~std::uint64_t{0} - 8) + Box("moov", header),
         NoMediaMoment::Broken},
        // ftyp's 28 bytes and the media's: the next header would begin 4 bytes before 2^63, or past it.
        {"media to just before the last offset", FileType() + Big32(1) + "mdat" + Big64((std::uint64_t{1} << 63) - 32) +
                                                 Box("moov", header),
         NoMediaMoment::NoMovieBox},
        {"media past the last offset", FileType() + Big32(1) + "mdat" + Big64(std::uint64_t{1} << 63) + Box("moov", header),
         NoMediaMoment::NoMovieBox},
        {"a box past its movie", FileType() + Box("moov", Big32(200) + "trak" + header), NoMediaMoment::Broken},
        {"a header cut short", FileType() + Box("moov", Box("mvhd", Big32(0) + "\x01\x02")), NoMediaMoment::Broken},
        {"a header of version 2", FileType() + Box("moov", Box("mvhd", Big32(0x02000000) + std::string(96, '\x01'))),
         NoMediaMoment::Broken},
        {"a movie cut short after its header", FileType() + Big32(100000) + "moov" + header + Big32(5000) + "trak",
         At(kTaken)},
    };
}

TEST(MediaBoxes, FindsTheCreationTimeOrSaysWhyNot)
{
    for (const Case& c : Cases()) {
        EXPECT_EQ(Read(c.file), c.expected) << c.what;
    }
}

// The option changes only how the header's count is understood. Apple's text carries its own zone,
// so its instant must stay as it is.
TEST(MediaBoxes, LocalTimeMakesTheHeaderAReadingAndLeavesApplesInstant)
{
    const std::string header = MovieHeaderV0(static_cast<std::uint32_t>(Since1904(kTaken)));
    const MediaReadOptions local{.headerInLocalTime = true};
    EXPECT_EQ(Read(FileType() + Box("moov", header), local), (SourceMoment{kTakenReading}));
    // Since1904 turns -631152000 into 1451692800, so a date before 1970 is still a positive count
    // in the file and must come back as midnight on 1950-01-01.
    EXPECT_EQ(Read(FileType() + Box("moov", MovieHeaderV1(Since1904(-631152000))), local),
              (SourceMoment{WallClockReading{{1950, 1, 1}, 0, 0, 0, 0}}));
    // The header and Apple's text name the same moment here, so the kind of the answer tells them
    // apart: an Instant can only come from Apple's date.
    EXPECT_EQ(Read(FileType() + Box("moov", header + AppleMetadata(kAppleKey, "2023-06-15T14:30:15+0200")), local),
              At(kTaken));
    // A count of 0 still means no date and must not turn into a reading of 1904-01-01.
    EXPECT_EQ(Read(FileType() + Box("moov", MovieHeaderV0(0)), local), NoMediaMoment::NoCreationTime);
}

// Every read is counted before it is made: with any bound below what a file takes, the answer is
// BoundReached, with any at or above it the answer; never is more asked than the bound.
TEST(MediaBoxes, TheBoundOnlyCutsTheReadingShort)
{
    for (const Case& c : Cases()) {
        MemoryBytes bytes(BytesOf(c.file));
        RecordedReads whole(bytes);
        // Only the number of bytes asked for matters here, so the answer is dropped; the last
        // round of the loop below checks it.
        ReadMediaCreation(whole);
        // The end is inclusive on purpose. If the whole reading asks for 100 bytes, bounds 0 to 99
        // must stop short and bound 100 must give the full answer.
        for (std::uint64_t bound = 0; bound <= whole.asked(); ++bound) {
            // A fresh recorder for each bound, since the count must start at zero to be compared
            // with it.
            RecordedReads reads(bytes);
            const auto reading = ReadMediaCreation(reads, MediaReadOptions{.mostBytes = bound});
            EXPECT_LE(reads.asked(), bound) << c.what;
            for (const RecordedReads::Read& read : reads.reads()) {
                // Written as a subtraction because offset + size could wrap around. An 8-byte
                // header at 2^63 - 4 would fail here, so the reader must give up before asking for
                // it.
                EXPECT_LE(read.offset, std::uint64_t{INT64_MAX} - read.size) << c.what << ": past any file";
            }
            if (bound < whole.asked()) {
                EXPECT_EQ(reading, NoMediaMoment::BoundReached) << c.what << ", bound " << bound;
            } else {
                EXPECT_EQ(reading, c.expected) << c.what;
            }
        }
    }
}

// A file of gigabytes, made up as it is read: endless small boxes at the top, or inside a movie
// box of 8 GiB.
class EndlessBoxes final : public IByteSource {
public:
    explicit EndlessBoxes(std::string start) : m_start(std::move(start)) {}

    // Computes each byte from its offset, so reads at any position agree with each other and no
    // large file has to be stored.
    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override
    {
        const std::string box = Box("free", "");
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const std::uint64_t at = offset + i;
            // After the start, the 8 bytes of an empty box repeat. With a start of 28 bytes,
            // offsets 28 and 36 both give the first byte of a box header, and 35 gives the last
            // letter of its type.
            buffer[i] = static_cast<unsigned char>(at < m_start.size() ? m_start[at] : box[(at - m_start.size()) % box.size()]);
        }
        // The buffer is always reported full, so the reader never sees an end of file and has to
        // stop by itself.
        return buffer.size();
    }

private:
    std::string m_start;
};

TEST(MediaBoxes, AFileOfEndlessBoxesEndsAtTheBound)
{
    // The second start opens a movie with a 64-bit size of 8 GiB, so the endless boxes are its
    // children and none of them is a movie header. This drives the walk inside a movie, the first
    // start the walk at the top level.
    const std::string starts[] = {FileType(), FileType() + Big32(1) + "moov" + Big64(std::uint64_t{8} << 30)};
    for (const std::string& start : starts) {
        EndlessBoxes endless(start);
        RecordedReads reads(endless);
        EXPECT_EQ(ReadMediaCreation(reads, MediaReadOptions{.mostBytes = 100000}), NoMediaMoment::BoundReached);
        EXPECT_LE(reads.asked(), 100000u);
        // The lower limit shows that the bound ended the reading and not an earlier stop. The
        // slack below 100000 leaves room for a last read that no longer fits.
        EXPECT_GT(reads.asked(), 99000u);
    }
}

// An empty optional means the read failed, unlike a short count, which means the data ended.
class FailingReads final : public IByteSource {
public:
    std::optional<std::size_t> ReadAt(std::uint64_t, std::span<unsigned char>) override { return std::nullopt; }
};

TEST(MediaBoxes, AFailedReadIsSaid)
{
    FailingReads failing;
    // The very first read fails, and this must not be taken for an empty file, which gives
    // NotMovieFile.
    EXPECT_EQ(ReadMediaCreation(failing), NoMediaMoment::ReadFailed);
}

TEST(AppleCreationDate, ReadsTheTextWithItsZone)
{
    struct DateCase {
        std::string text;
        std::optional<Instant> instant;
    };
    // The offset is subtracted to reach UTC: 14:30:15+0200, 07:30:15-0500 and 18:15:15+0545 are
    // all 12:30:15. The explicit length 25 keeps the zero byte after the 24 characters, which the
    // parser must accept. A tenth digit of the fraction does not change the nanoseconds. Text
    // without a zone is refused, since it names no instant, and so are an offset of 20 hours, 60
    // offset minutes, a point without digits, 30 February, hour 24 and anything after the zone.
    const DateCase cases[] = {
        {"2023-06-15T14:30:15+0200", Instant{kTaken, 0}},
        {"2023-06-15T14:30:15+02:00", Instant{kTaken, 0}},
        {"2023-06-15T12:30:15Z", Instant{kTaken, 0}},
        {"2023-06-15T07:30:15-0500", Instant{kTaken, 0}},
        {"2023-06-15T18:15:15+0545", Instant{kTaken, 0}},
        {std::string("2023-06-15T14:30:15+0200\0", 25), Instant{kTaken, 0}},
        {"2023-06-15T14:30:15.123+0200", Instant{kTaken, 123000000}},
        {"2023-06-15T14:30:15.1234567891+0200", Instant{kTaken, 123456789}},
        {"1965-03-01T10:00:00+0100", Instant{-152636400, 0}},
        {"2023-06-15T14:30:15", std::nullopt},
        {"2023-06-15T14:30:15+2000", std::nullopt},
        {"2023-06-15T14:30:15+0260", std::nullopt},
        {"2023-06-15T14:30:15.+0200", std::nullopt},
        {"2023-06-15 14:30:15+0200", std::nullopt},
        {"2023-02-30T14:30:15+0200", std::nullopt},
        {"2023-06-15T24:30:15+0200", std::nullopt},
        {"2023-06-15T14:30:15+02", std::nullopt},
        {"2023-06-15T14:30:15+0200x", std::nullopt},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(ParseAppleCreationDate(c.text), c.instant) << c.text;
    }
}

}  // namespace
}  // namespace chronak
