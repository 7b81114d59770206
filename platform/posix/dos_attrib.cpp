/*
 * Decodes the attribute value in which Samba keeps DOS attributes and the create time, and
 * rewrites it with a new create time. Parse finds the structure and checks that it fits;
 * DecodeDosAttrib returns what it read, while DosAttribWithCreateTime uses the offsets it found to
 * patch a copy of the bytes. Where the old form has no create time to patch, a new version 4 value
 * is built instead. Load and Store check no bounds, so offsets have to be proved against the size
 * first.
 */
#include "platform/posix/dos_attrib.h"

namespace chronak::posix {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Where the fields of one version's structure lie, counted from its start.
struct Fields {
    std::size_t size;
    std::size_t flags;       // kNone: the version has no valid_flags
    std::size_t attributes;
    std::size_t createTime;  // kNone: no create time that Samba reads
};

std::optional<Fields> FieldsOf(std::uint16_t version)
{
    switch (version) {
    case 1: return Fields{40, kNone, 0, 24};   // attrib, ea_size, size, alloc_size, create, change
    case 2: return Fields{52, 0, 4, kNone};    // as 3 plus write_time, then a name
    case 3: return Fields{44, 0, 4, 28};       // flags, attrib, ea_size, size, alloc_size, create, change
    case 4: return Fields{24, 0, 4, 16};       // flags, attrib, itime, create
    case 5: return Fields{16, 0, 4, 8};        // flags, attrib, create
    default: return std::nullopt;
    }
}

constexpr std::size_t AlignUp(std::size_t offset, std::size_t to)
{
    // Rounds up to a multiple: 5 to 4 gives 8, while 8 stays 8.
    return (offset + to - 1) / to * to;
}

std::uint64_t Load(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Assembles little-endian bytes whatever the host's order or alignment. The unsigned cast
        // stops a byte such as 0x80 from being sign-extended over the higher ones.
        value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return value;
}

// Overwrites in place, lowest byte first; the string must already reach at + width.
void Store(std::string& bytes, std::size_t at, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// "0x" and one to eight hex digits, as Samba prints the attribute word.
std::optional<std::uint32_t> ParseHex(std::string_view text)
{
    // At most eight digits, so the shifts below lose nothing of the 32-bit value.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text.substr(2)) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value << 4 | digit;
    }
    return value;
}

struct Parsed {
    DosAttrib info;
    // A real structure never starts at 0, since text, NUL, version and level come before it: 8 is
    // the least.
    std::size_t body = 0;  // start of the structure; 0 for the bare hex text
    Fields fields{};
};

std::optional<Parsed> Parse(std::string_view value)
{
    Parsed parsed;
    const std::size_t nul = value.find('\0');
    // With empty text the NUL is at 0, the version at 2 and the structure at 8; with "0x20" they
    // are at 4, 6 and 12.
    const std::size_t versionAt = nul == kNone ? kNone : AlignUp(nul + 1, 2);
    // Too short for a version and its level, so only the text can count; without a NUL, substr
    // takes the whole value.
    if (versionAt == kNone || versionAt + 4 > value.size()) {
        const auto hex = ParseHex(value.substr(0, nul));
        if (!hex) {
            return std::nullopt;
        }
        parsed.info.hasAttributes = true;
        parsed.info.attributes = *hex;
        return parsed;
    }
    const auto version = static_cast<std::uint16_t>(Load(value, versionAt, 2));
    const auto fields = FieldsOf(version);
    // The version is stored twice, and a mismatch refuses the value.
    if (!fields || Load(value, versionAt + 2, 2) != version) {
        return std::nullopt;
    }
    const std::size_t body = AlignUp(versionAt + 4, 4);
    // Covers every fixed field, so the loads below stay within the value.
    if (body + fields->size > value.size()) {
        return std::nullopt;
    }
    // The name that closes version 2 must be terminated within the value.
    if (version == 2 && value.find('\0', body + fields->size) == kNone) {
        return std::nullopt;
    }
    parsed.body = body;
    parsed.fields = *fields;
    DosAttrib& info = parsed.info;
    info.version = version;
    // Version 1 has no flags word and is read as if both fields were marked valid.
    const std::uint32_t flags = fields->flags == kNone
                                    ? kDosInfoAttrib | kDosInfoCreateTime
                                    : static_cast<std::uint32_t>(Load(value, body + fields->flags, 4));
    // Versions 1 and 2 carry the attributes whatever their flags say.
    info.hasAttributes = version <= 2 || (flags & kDosInfoAttrib) != 0;
    if (info.hasAttributes) {
        info.attributes = static_cast<std::uint32_t>(Load(value, body + fields->attributes, 4));
    }
    if (fields->createTime != kNone && (flags & kDosInfoCreateTime) != 0) {
        info.createTime = Load(value, body + fields->createTime, 8);
        // A stored time of zero counts as none.
        info.hasCreateTime = info.createTime != 0;
    }
    return parsed;
}

}  // namespace

std::optional<DosAttrib> DecodeDosAttrib(std::string_view value)
{
    const auto parsed = Parse(value);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->info;
}

std::string EncodeDosAttribV4(std::uint32_t validFlags, std::uint32_t attributes, std::uint64_t itime,
                              std::uint64_t createTime)
{
    // Empty hex text and its NUL, one byte of padding, version and level, padding to 8.
    std::string bytes(32, '\0');
    // The offsets are those of FieldsOf(4) from a structure start of 8: flags 8, attributes 12,
    // itime 16, create time 24.
    Store(bytes, 2, 2, 4);
    Store(bytes, 4, 2, 4);
    Store(bytes, 8, 4, validFlags);
    Store(bytes, 12, 4, attributes);
    Store(bytes, 16, 8, itime);
    Store(bytes, 24, 8, createTime);
    return bytes;
}

std::optional<std::string> DosAttribWithCreateTime(std::optional<std::string_view> current,
                                                   std::uint64_t createTime)
{
    if (!current) {
        // Only the create time is marked valid, so the zero attributes are not taken as known.
        return EncodeDosAttribV4(kDosInfoCreateTime, 0, 0, createTime);
    }
    const auto parsed = Parse(*current);
    if (!parsed) {
        // A value that cannot be read is reported, not replaced, so the caller does not lose it.
        return std::nullopt;
    }
    const Fields& fields = parsed->fields;
    if (parsed->body == 0 || fields.createTime == kNone) {
        const DosAttrib& info = parsed->info;
        // Both forms that get here always have attributes, so marking them valid is right; the
        // other fields of a version 2 value are not carried over.
        return EncodeDosAttribV4(kDosInfoAttrib | kDosInfoCreateTime, info.attributes, 0, createTime);
    }
    std::string bytes(*current);
    Store(bytes, parsed->body + fields.createTime, 8, createTime);
    if (fields.flags != kNone) {
        const auto flags = Load(bytes, parsed->body + fields.flags, 4);
        // The other flags stay set; without this bit a reader would pass over the time just
        // stored.
        Store(bytes, parsed->body + fields.flags, 4, flags | kDosInfoCreateTime);
    }
    return bytes;
}

}  // namespace chronak::posix
