#include "sources/takeout_sidecar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace chronak {

namespace {

// Takeout cuts a sidecar's whole name to this many characters.
constexpr std::size_t kLongestSidecarName = 51;
constexpr std::string_view kJson = ".json";
constexpr std::string_view kSupplemental = ".supplemental-metadata";
// The suffixes Takeout gives an edited copy, in the languages it names them in.
constexpr std::string_view kEditedSuffixes[] = {"-edited", "-bearbeitet"};
// A sidecar's nesting is three deep; a deeper text is no sidecar.
constexpr std::size_t kDeepestNesting = 64;

// The length in bytes of the character at text's start: a whole UTF-8 sequence, else one byte.
std::size_t CharacterLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (lead < 0xC2 || lead > 0xF4 || length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

std::size_t Characters(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += CharacterLength(text.substr(at))) {
        ++count;
    }
    return count;
}

// text's first count characters.
std::string_view FirstCharacters(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (; at < text.size() && count > 0; --count) {
        at += CharacterLength(text.substr(at));
    }
    return text.substr(0, at);
}

// The names of stem's sidecar, whole and cut, with counter ("(1)" or nothing) before .json.
void AddSidecarNames(std::string_view name, std::string_view counter, std::vector<std::string>& names)
{
    const auto add = [&](std::string_view stem) {
        std::string sidecar = std::string(stem) + std::string(counter) + std::string(kJson);
        const std::size_t room = kLongestSidecarName - Characters(counter) - kJson.size();
        if (Characters(sidecar) > kLongestSidecarName) {
            sidecar = std::string(FirstCharacters(stem, room)) + std::string(counter) + std::string(kJson);
        }
        if (std::find(names.begin(), names.end(), sidecar) == names.end()) {
            names.push_back(std::move(sidecar));
        }
    };
    add(std::string(name) + std::string(kSupplemental));
    add(name);
}

// name's stem and extension ("IMG.jpg": "IMG", ".jpg"); a name without a dot past its first
// byte is all stem.
std::pair<std::string_view, std::string_view> StemAndExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// The counter Takeout puts on a name's second and later copies, "(1)" at the stem's end; empty
// where it has none.
std::string_view CounterOf(std::string_view stem)
{
    if (stem.size() < 3 || stem.back() != ')') {
        return {};
    }
    const std::size_t open = stem.rfind('(');
    if (open == std::string_view::npos || open + 2 == stem.size() || stem.size() - open > 6) {
        return {};
    }
    for (std::size_t i = open + 1; i + 1 < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9') {
            return {};
        }
    }
    return stem.substr(open);
}

void AddCandidatesOf(std::string_view name, std::vector<std::string>& names)
{
    AddSidecarNames(name, {}, names);
    const auto [stem, extension] = StemAndExtension(name);
    const std::string_view counter = CounterOf(stem);
    if (!counter.empty() && counter.size() < stem.size()) {
        const std::string original = std::string(stem.substr(0, stem.size() - counter.size())) + std::string(extension);
        AddSidecarNames(original, counter, names);
    }
}

using SidecarReading = SourceReading<NoSidecarMoment>;

SidecarReading InRange(std::int64_t seconds)
{
    if (seconds < kEarliestSourceSecond || seconds > kLatestSourceSecond) {
        return NoSidecarMoment::OutOfRange;
    }
    return SourceMoment{Instant{seconds, 0}};
}

// Digits, an optional '-' before them, as seconds.
SidecarReading SecondsOfText(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty()) {
        return NoSidecarMoment::NotSeconds;
    }
    std::int64_t seconds = 0;
    bool outOfRange = false;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return NoSidecarMoment::NotSeconds;
        }
        if (!outOfRange) {
            seconds = seconds * 10 + (c - '0');
            outOfRange = seconds > kLatestSourceSecond;
        }
    }
    return outOfRange ? SidecarReading(NoSidecarMoment::OutOfRange) : InRange(negative ? -seconds : seconds);
}

SidecarReading SecondsOfNumber(double number)
{
    if (!std::isfinite(number) || number != std::floor(number)) {
        return NoSidecarMoment::NotSeconds;
    }
    if (number < static_cast<double>(kEarliestSourceSecond) || number > static_cast<double>(kLatestSourceSecond)) {
        return NoSidecarMoment::OutOfRange;
    }
    return InRange(static_cast<std::int64_t>(number));
}

// Reads the text event by event and keeps only what the two timestamps say: no tree of a hostile
// text is built, and its nesting is bounded.
class SidecarEvents final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool topIsObject = false;
    std::optional<SidecarReading> photoTaken;
    std::optional<SidecarReading> creation;

    bool null() override { return Value(NoSidecarMoment::WrongType); }
    bool boolean(bool) override { return Value(NoSidecarMoment::WrongType); }
    bool number_integer(number_integer_t value) override { return Value(InRange(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        return Value(value > static_cast<std::uint64_t>(kLatestSourceSecond) ? SidecarReading(NoSidecarMoment::OutOfRange)
                                                                           : InRange(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return Value(SecondsOfNumber(value)); }
    bool string(string_t& value) override { return Value(SecondsOfText(value)); }
    bool binary(binary_t&) override { return Value(NoSidecarMoment::WrongType); }
    bool start_object(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override
    {
        if (m_open.size() <= 2) {
            m_keys[m_open.size() - 1] = name;
        }
        // A key given twice means what it means the last time, as in any reader of JSON.
        if (m_open.size() == 1 && name == "photoTakenTime") {
            photoTaken.reset();
        } else if (m_open.size() == 1 && name == "creationTime") {
            creation.reset();
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Where a value at the present depth lies: photoTakenTime.timestamp or creationTime.timestamp
    // of the top object.
    std::optional<SidecarReading>* Place()
    {
        if (m_open.size() != 2 || !m_open[0] || !m_open[1] || m_keys[1] != "timestamp") {
            return nullptr;
        }
        return m_keys[0] == "photoTakenTime" ? &photoTaken : m_keys[0] == "creationTime" ? &creation : nullptr;
    }

    bool Value(const SidecarReading& reading)
    {
        if (auto* place = Place()) {
            *place = reading;
        }
        return true;
    }

    bool Open(bool object)
    {
        // An object or an array where the timestamp belongs.
        Value(NoSidecarMoment::WrongType);
        if (m_open.empty()) {
            topIsObject = object;
        }
        if (m_open.size() == kDeepestNesting) {
            return false;
        }
        m_open.push_back(object);
        if (m_open.size() <= 2) {
            m_keys[m_open.size() - 1].clear();
        }
        return true;
    }

    bool Close()
    {
        m_open.pop_back();
        return true;
    }

    std::vector<bool> m_open;  // per open container: an object (else an array)
    std::string m_keys[2];     // the last key of the top object and of the object in it
};

}  // namespace

std::vector<std::string> TakeoutSidecarCandidates(std::string_view photoName)
{
    std::vector<std::string> names;
    AddCandidatesOf(photoName, names);
    const auto [stem, extension] = StemAndExtension(photoName);
    for (const std::string_view suffix : kEditedSuffixes) {
        if (stem.size() > suffix.size() && stem.ends_with(suffix)) {
            AddCandidatesOf(std::string(stem.substr(0, stem.size() - suffix.size())) + std::string(extension), names);
        }
    }
    return names;
}

std::optional<std::string> FindTakeoutSidecar(std::string_view photoName, std::span<const std::string> folderNames)
{
    for (std::string& candidate : TakeoutSidecarCandidates(photoName)) {
        if (std::binary_search(folderNames.begin(), folderNames.end(), candidate)) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

SourceReading<NoSidecarMoment> ReadTakeoutSidecar(std::string_view json)
{
    SidecarEvents events;
    try {
        if (!nlohmann::json::sax_parse(json.begin(), json.end(), &events)) {
            return NoSidecarMoment::NotJson;
        }
    } catch (const nlohmann::json::exception&) {
        return NoSidecarMoment::NotJson;
    }
    if (!events.topIsObject) {
        return NoSidecarMoment::NotAnObject;
    }
    if (events.photoTaken) {
        return *events.photoTaken;
    }
    if (events.creation) {
        return *events.creation;
    }
    return NoSidecarMoment::NoTimestamp;
}

SourceReading<NoSidecarMoment> ReadTakeoutSidecar(IByteSource& file, std::size_t mostBytes)
{
    std::string text;
    constexpr std::size_t kStep = 64 << 10;
    mostBytes = std::min(mostBytes, std::numeric_limits<std::size_t>::max() - 1);
    for (;;) {
        // One byte past the bound tells a file of the bound's length from a longer one.
        const std::size_t want = std::min(kStep, mostBytes + 1 - text.size());
        const std::size_t had = text.size();
        text.resize(had + want);
        const auto got = file.ReadAt(had, std::span(reinterpret_cast<unsigned char*>(text.data() + had), want));
        if (!got || *got > want) {
            return NoSidecarMoment::ReadFailed;
        }
        text.resize(had + *got);
        if (text.size() > mostBytes) {
            return NoSidecarMoment::TooLarge;
        }
        if (*got < want) {
            return ReadTakeoutSidecar(text);
        }
    }
}

}  // namespace chronak
