// Google Takeout's sidecar as anybody may have written it. A first byte below 128: the rest is
// the sidecar's text, read event by event, and its answer checked against a plain rewrite of the
// rule over the tree the same library builds; else the rest is a photo's name, and the sidecar
// names Takeout may have given it are checked: each ends in .json, none is longer than 51
// characters, none twice, and the first a folder holds is the one found.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "sources/takeout_sidecar.h"

using namespace chronak;

namespace {

using Reading = SourceReading<NoSidecarMoment>;

Reading Seconds(long double seconds)
{
    if (seconds < kEarliestSourceSecond || seconds > kLatestSourceSecond) {
        return NoSidecarMoment::OutOfRange;
    }
    return SourceMoment{Instant{static_cast<std::int64_t>(seconds), 0}};
}

// What a timestamp says, from the tree.
Reading PlainTimestamp(const nlohmann::json& value)
{
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
        if (text.size() == sign || text.find_first_not_of("0123456789", sign) != std::string::npos) {
            return NoSidecarMoment::NotSeconds;
        }
        // More digits than any seconds in range have, past the leading zeros, are out of range.
        const std::size_t first = std::min(text.find_first_not_of('0', sign), text.size());
        if (text.size() - first > 15) {
            return NoSidecarMoment::OutOfRange;
        }
        const long double digits = first == text.size() ? 0.0L : std::stold(text.substr(first));
        return Seconds(sign ? -digits : digits);
    }
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? Seconds(static_cast<long double>(value.get<std::uint64_t>()))
                                          : Seconds(static_cast<long double>(value.get<std::int64_t>()));
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number != std::floor(number)) {
            return NoSidecarMoment::NotSeconds;
        }
        return Seconds(number);
    }
    return NoSidecarMoment::WrongType;
}

// The nesting of the deepest container in the tree.
std::size_t Depth(const nlohmann::json& value)
{
    std::size_t deepest = 0;
    if (value.is_structured()) {
        for (const auto& child : value) {
            deepest = std::max(deepest, Depth(child));
        }
        return deepest + 1;
    }
    return 0;
}

Reading PlainSidecar(std::string_view text)
{
    const auto tree = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (tree.is_discarded() || Depth(tree) > 64) {
        return NoSidecarMoment::NotJson;
    }
    if (!tree.is_object()) {
        return NoSidecarMoment::NotAnObject;
    }
    for (const char* place : {"photoTakenTime", "creationTime"}) {
        const auto field = tree.find(place);
        if (field != tree.end() && field->is_object() && field->contains("timestamp")) {
            return PlainTimestamp(field->at("timestamp"));
        }
    }
    return NoSidecarMoment::NoTimestamp;
}

std::size_t Characters(std::string_view text)
{
    // Every byte that is no UTF-8 continuation begins a character; a stray continuation byte is
    // one of its own, as a broken sequence's bytes are.
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

void CheckNames(std::string_view photo)
{
    const std::vector<std::string> candidates = TakeoutSidecarCandidates(photo);
    FUZZ_CHECK(!candidates.empty());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        FUZZ_CHECK(name.ends_with(".json"));
        FUZZ_CHECK(std::count(candidates.begin(), candidates.end(), name) == 1);
    }
    if (fuzz::IsValidUtf8(photo)) {
        for (const std::string& name : candidates) {
            FUZZ_CHECK(Characters(name) <= 51);
        }
    }
    // The later half of the candidates among names that are none.
    std::vector<std::string> folder(candidates.begin() + static_cast<std::ptrdiff_t>(candidates.size() / 2), candidates.end());
    folder.insert(folder.end(), {"", "IMG_0001.jpg", "\xff\xff"});
    std::ranges::sort(folder);
    FUZZ_CHECK(FindTakeoutSidecar(photo, folder) == candidates[candidates.size() / 2]);
    folder.clear();
    FUZZ_CHECK(!FindTakeoutSidecar(photo, folder));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] >= 128) {
        CheckNames(text);
        return 0;
    }
    const Reading reading = ReadTakeoutSidecar(text);
    FUZZ_CHECK(reading == PlainSidecar(text));
    if (reading.Found()) {
        const Instant instant = std::get<Instant>(reading.Moment());
        FUZZ_CHECK(instant.nanoseconds == 0 && instant.seconds >= kEarliestSourceSecond &&
                   instant.seconds <= kLatestSourceSecond);
    }
    // Through a file of the same bytes, also one a byte longer than its bound.
    MemoryBytes file(std::span(data + 1, size - 1));
    FUZZ_CHECK(ReadTakeoutSidecar(file, text.size()) == reading);
    if (!text.empty()) {
        FUZZ_CHECK(ReadTakeoutSidecar(file, text.size() - 1) == NoSidecarMoment::TooLarge);
    }
    return 0;
}
