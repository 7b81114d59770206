// The reader of a movie's creation time over any file: its first two bytes choose the bound on
// reading (up to 64 KiB), the rest is the file. Never more is asked than the bound, and the bound
// only cuts the reading short: with it the answer is the one without, or BoundReached. A moment
// found is one a calendar has, and the camera's local time changes only its kind.
#include <cstdint>
#include <span>
#include <variant>

#include "fuzz/fuzz_support.h"
#include "sources/media_boxes.h"

using namespace chronak;

namespace {

class CountedReads final : public IByteSource {
public:
    explicit CountedReads(std::span<const unsigned char> bytes) : m_file(bytes) {}

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override
    {
        FUZZ_CHECK(offset <= INT64_MAX - buffer.size());
        asked += buffer.size();
        return m_file.ReadAt(offset, buffer);
    }

    std::uint64_t asked = 0;

private:
    MemoryBytes m_file;
};

void CheckMoment(const SourceMoment& moment)
{
    if (const auto* instant = std::get_if<Instant>(&moment)) {
        FUZZ_CHECK(instant->seconds >= kEarliestSourceSecond && instant->seconds <= kLatestSourceSecond);
        FUZZ_CHECK(instant->nanoseconds >= 0 && instant->nanoseconds <= 999'999'999);
    } else {
        const auto* reading = std::get_if<WallClockReading>(&moment);
        FUZZ_CHECK(reading && IsSourceReading(*reading) && reading->nanoseconds == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint64_t bound = std::uint64_t{data[0]} << 8 | data[1];
    const std::span<const unsigned char> file(data + 2, size - 2);

    CountedReads unbounded(file);
    const auto answer = ReadMediaCreation(unbounded, MediaReadOptions{.mostBytes = UINT64_MAX});
    FUZZ_CHECK(answer.Found() || answer.WhyNone() != NoMediaMoment::BoundReached);
    FUZZ_CHECK(answer.Found() || answer.WhyNone() != NoMediaMoment::ReadFailed);
    if (answer.Found()) {
        CheckMoment(answer.Moment());
        FUZZ_CHECK(std::holds_alternative<Instant>(answer.Moment()));
    }

    CountedReads bounded(file);
    const auto cut = ReadMediaCreation(bounded, MediaReadOptions{.mostBytes = bound});
    FUZZ_CHECK(bounded.asked <= bound);
    if (bound >= unbounded.asked) {
        FUZZ_CHECK(cut == answer && bounded.asked == unbounded.asked);
    } else {
        FUZZ_CHECK(!cut.Found() && cut.WhyNone() == NoMediaMoment::BoundReached);
    }

    // Local time: the header's instant read as a clock's reading, Apple's instant as it is.
    CountedReads local(file);
    const auto reading = ReadMediaCreation(local, MediaReadOptions{.headerInLocalTime = true, .mostBytes = UINT64_MAX});
    FUZZ_CHECK(local.asked == unbounded.asked);
    FUZZ_CHECK(reading.Found() == answer.Found());
    if (!answer.Found()) {
        FUZZ_CHECK(reading.WhyNone() == answer.WhyNone());
    } else {
        CheckMoment(reading.Moment());
        const auto instant = std::get<Instant>(answer.Moment());
        if (const auto* clock = std::get_if<WallClockReading>(&reading.Moment())) {
            FUZZ_CHECK(SecondsOfReading(*clock) == instant.seconds && instant.nanoseconds == 0);
        } else {
            FUZZ_CHECK(std::get<Instant>(reading.Moment()) == instant);
        }
    }
    return 0;
}
