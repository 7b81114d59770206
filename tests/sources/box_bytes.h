// Media boxes made by hand, for the reader's tests: a box is its size, its type and its content,
// written big-endian as the files write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chronak::test {

inline std::string Big32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string Big64(std::uint64_t value)
{
    return Big32(static_cast<std::uint32_t>(value >> 32)) + Big32(static_cast<std::uint32_t>(value));
}

// A box with a 32-bit size.
inline std::string Box(std::string_view type, std::string_view content)
{
    return Big32(static_cast<std::uint32_t>(8 + content.size())) + std::string(type) + std::string(content);
}

// A box with size 1 and its size in 64 bits after the type.
inline std::string LargeBox(std::string_view type, std::string_view content)
{
    return Big32(1) + std::string(type) + Big64(16 + content.size()) + std::string(content);
}

// A box with size 0: it runs to the end of what holds it.
inline std::string OpenBox(std::string_view type, std::string_view content)
{
    return Big32(0) + std::string(type) + std::string(content);
}

inline std::string FileType()
{
    return Box("ftyp", "isom" + Big32(512) + "isomiso2mp41");
}

// The movie header's content up to its duration: creation and modification time, time scale,
// duration (in 32 bits for version 0, 64 for version 1), then the rest a header holds.
inline std::string MovieHeaderV0(std::uint32_t creation)
{
    return Box("mvhd", Big32(0) + Big32(creation) + Big32(creation) + Big32(1000) + Big32(100) + std::string(80, '\0'));
}

inline std::string MovieHeaderV1(std::uint64_t creation)
{
    return Box("mvhd", Big32(0x01000000) + Big64(creation) + Big64(creation) + Big32(1000) + Big64(100) +
                           std::string(80, '\0'));
}

// A metadata box of QuickTime's mdta handler with one key and its text value; versioned: written as
// ISO writes it, with version and flags before its boxes.
inline std::string AppleMetadata(std::string_view key, std::string_view text, bool versioned = false,
                                 std::string_view handler = "mdta")
{
    const std::string hdlr = Box("hdlr", Big32(0) + Big32(0) + std::string(handler) + std::string(12, '\0') + '\0');
    const std::string keys = Box("keys", Big32(0) + Big32(2) + Big32(8 + 7) + "mdtaencoder" +
                                             Big32(8 + static_cast<std::uint32_t>(key.size())) + "mdta" + std::string(key));
    const std::string value = Box("data", Big32(1) + Big32(0) + std::string(text));
    const std::string items = Box("ilst", Box(Big32(1), Box("data", Big32(1) + Big32(0) + "Lavf")) + Box(Big32(2), value));
    return Box("meta", (versioned ? Big32(0) : std::string()) + hdlr + keys + items);
}

// Seconds since 1904-01-01 UTC of seconds since 1970.
constexpr std::uint64_t Since1904(std::int64_t unixSeconds)
{
    return static_cast<std::uint64_t>(unixSeconds + 2082844800);
}

}  // namespace chronak::test
