/*
 * Checks how a Samba DOS attribute value is taken apart and rewritten, with the layouts spelled
 * out as hex text. Bytes turns that text into the raw value, DecodeDosAttrib or
 * DosAttribWithCreateTime works on it, and Hex turns bytes back into evenly spaced text, so that a
 * mismatch can be read byte by byte. The tests share the samples and the two times, so changing
 * one shifts expectations in several places.
 */
#include "platform/posix/dos_attrib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace chronak::posix {
namespace {

// "00 0a ff" to bytes; blanks and '|' only make the layout readable.
std::string Bytes(const std::string& hex)
{
    // Digits are gathered in pairs whatever blanks lie between them, so "0 0" gives the same byte
    // as "00". A digit left over at the end fails the test, but the bytes completed so far are
    // still returned.
    std::string bytes;
    std::string digits;
    for (const char c : hex) {
        if (c == ' ' || c == '|') {
            continue;
        }
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    EXPECT_TRUE(digits.empty()) << hex;
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        if (!hex.empty()) {
            hex += ' ';
        }
        // Without the cast a byte such as 0xff could be a negative char, and the shift would give
        // a negative index into kDigits.
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

// Both times count 100 ns steps since 1601. The samples store numbers lowest byte first, so
// kIssueTime appears there as 87 f6 b4 ba 4f 54 bf 01.
constexpr std::uint64_t kIssueTime = 0x01bf544fbab4f687;  // 2000-01-01 12:00:00.1234567 UTC
constexpr std::uint64_t kMoment = 126939964280000000;     // 2003-04-05 06:07:08 UTC
// The bytes of kMoment, to be changed together with it. It is a macro because the cases paste it
// between string literals, which a constant could not do.
#define MOMENT "00 ce b5 96 39 fb c2 01"

// Version 5 as Samba 4.17 writes it: attribute and create time valid, archive.
const std::string kV5 = "00 00 05 00 05 00 00 00 | 11 00 00 00 | 20 00 00 00 | 87 f6 b4 ba 4f 54 bf 01";
// Version 4 with an itime: flags attribute, create time, itime.
const std::string kV4 =
    "00 00 04 00 04 00 00 00 | 51 00 00 00 | 22 00 00 00 | 01 02 03 04 05 06 07 08 | 87 f6 b4 ba 4f 54 bf 01";
// Version 3 behind "0x20": flags attribute only, ea_size 7, size 9, alloc 4096, no create time,
// change time set.
const std::string kV3 =
    "30 78 32 30 00 00 | 03 00 03 00 | 00 00 | 01 00 00 00 | 20 00 00 00 | 07 00 00 00 |"
    " 09 00 00 00 00 00 00 00 | 00 10 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 |"
    " 11 22 33 44 55 66 77 01";
// Version 1 behind "0x22": no flags; attrib, ea_size, size, alloc, create, change.
const std::string kV1 =
    "30 78 32 32 00 00 | 01 00 01 00 | 00 00 | 22 00 00 00 | 00 00 00 00 | 03 00 00 00 00 00 00 00 |"
    " 00 10 00 00 00 00 00 00 | 87 f6 b4 ba 4f 54 bf 01 | 00 00 00 00 00 00 00 00";
// Version 2 behind "0x21": flags, attrib, ea_size, size, alloc, create, change, write, name "a".
const std::string kV2 =
    "30 78 32 31 00 00 | 02 00 02 00 | 00 00 | 00 00 00 00 | 21 00 00 00 | 00 00 00 00 |"
    " 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 87 f6 b4 ba 4f 54 bf 01 |"
    " 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 61 00";

TEST(DosAttrib, LayoutsHaveTheSizesSambaGivesThem)
{
    EXPECT_EQ(Bytes(kV5).size(), 24u);
    EXPECT_EQ(Bytes(kV4).size(), 32u);
    EXPECT_EQ(Bytes(kV3).size(), 56u);
    EXPECT_EQ(EncodeDosAttribV4(0, 0, 0, 0).size(), 32u);
}

TEST(DosAttrib, DecodesEachVersionAndTheFlagsThatMakeAFieldCount)
{
    // nullopt means that the decoder must report the field as absent and also leave its number at
    // 0.
    struct Case {
        const char* name;
        std::string value;
        std::uint16_t version;
        std::optional<std::uint32_t> attributes;
        std::optional<std::uint64_t> createTime;
    };
    // Flag 0x01 vouches for the attributes and 0x10 for the create time, so 0x11 has both and 0x51
    // adds the itime's 0x40. A flagged create time of 0 still counts as none. Version 1 has no
    // flags, and version 2 gives its attributes although its flags are 0. Text alone counts as
    // version 0.
    const Case cases[] = {
        {"v5", Bytes(kV5), 5, 0x20, kIssueTime},
        {"v4 with itime", Bytes(kV4), 4, 0x22, kIssueTime},
        {"v3 without create time", Bytes(kV3), 3, 0x20, std::nullopt},
        {"v1", Bytes(kV1), 1, 0x22, kIssueTime},
        {"v2 keeps no create time Samba reads", Bytes(kV2), 2, 0x21, std::nullopt},
        {"bare hex text", Bytes("30 78 32 32 00"), 0, 0x22, std::nullopt},
        {"bare hex text without NUL", "0x2", 0, 0x2, std::nullopt},
        {"v5 create time flagged but 0",
         Bytes("00 00 05 00 05 00 00 00 11 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00"), 5, 0x20,
         std::nullopt},
        {"v5 create time not flagged", Bytes("00 00 05 00 05 00 00 00 01 00 00 00 20 00 00 00 " MOMENT), 5,
         0x20, std::nullopt},
        {"v5 attribute not flagged", Bytes("00 00 05 00 05 00 00 00 10 00 00 00 20 00 00 00 " MOMENT), 5,
         std::nullopt, kMoment},
        {"v5 with bytes after it", Bytes(kV5 + " ff ee"), 5, 0x20, kIssueTime},
    };
    for (const Case& c : cases) {
        const auto info = DecodeDosAttrib(c.value);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->version, c.version) << c.name;
        EXPECT_EQ(info->hasAttributes, c.attributes.has_value()) << c.name;
        EXPECT_EQ(info->attributes, c.attributes.value_or(0)) << c.name;
        EXPECT_EQ(info->hasCreateTime, c.createTime.has_value()) << c.name;
        EXPECT_EQ(info->createTime, c.createTime.value_or(0)) << c.name;
    }
}

TEST(DosAttrib, ValuesItDoesNotUnderstandAreNeitherDecodedNorRewritten)
{
    // Built by length, since a literal "\0" would be read as an empty C string and add nothing.
    const std::string nul(1, '\0');
    // Several values miss a rule by little: 23 bytes where version 5 needs 24, nine hex digits
    // where 32 bits hold eight, a second version number of 4 after a first of 5.
    const std::string cases[] = {
        "",
        nul,
        "hello" + nul,
        "0xZZ" + nul,
        "0x123456789" + nul,                          // more than 32 bits
        Bytes(kV5).substr(0, 23),                     // cut short
        Bytes("00 00 06 00 06 00 00 00") + std::string(32, '\0'),  // a version yet to come
        Bytes("00 00 05 00 04 00 00 00 11 00 00 00 20 00 00 00 " MOMENT),  // level != version
        Bytes(kV2).substr(0, Bytes(kV2).size() - 1),  // name not terminated
    };
    for (const std::string& value : cases) {
        EXPECT_FALSE(DecodeDosAttrib(value)) << Hex(value);
        // A value that cannot be decoded must not be replaced either: the rewrite returns nothing,
        // so a caller has no bytes to write over it.
        EXPECT_FALSE(DosAttribWithCreateTime(value, kMoment)) << Hex(value);
    }
}

TEST(DosAttrib, EncodesVersion4ByteForByte)
{
    // The arguments land in the order of the layout: flags at byte 8, attributes at 12, the itime
    // of 0 at 16 and the create time at 24.
    EXPECT_EQ(Hex(EncodeDosAttribV4(0x11, 0x20, 0, kIssueTime)),
              Hex(Bytes("00 00 04 00 04 00 00 00 11 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00"
                        " 87 f6 b4 ba 4f 54 bf 01")));
}

TEST(DosAttrib, SettingTheCreateTimeChangesThatFieldAndItsFlagOnly)
{
    struct Case {
        const char* name;
        std::optional<std::string> current;
        std::string expected;
    };
    // Versions 1, 3, 4 and 5 are patched in place: in version 3 the flags go from 01 to 11 and
    // bytes 40 to 47 take the time, while the text "0x20" in front stays. Bare text and version 2
    // are rebuilt as version 4, which keeps the attributes but not version 2's name. With no value
    // yet, only flag 0x10 is set, since no attributes are known.
    const Case cases[] = {
        {"no value yet: version 4, create time alone", std::nullopt,
         "00 00 04 00 04 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " MOMENT},
        {"v5", kV5, "00 00 05 00 05 00 00 00 | 11 00 00 00 | 20 00 00 00 | " MOMENT},
        {"v5 with bytes after it", kV5 + " ff ee",
         "00 00 05 00 05 00 00 00 | 11 00 00 00 | 20 00 00 00 | " MOMENT " ff ee"},
        {"v5 without create time", "00 00 05 00 05 00 00 00 01 00 00 00 22 00 00 00 00 00 00 00 00 00 00 00",
         "00 00 05 00 05 00 00 00 11 00 00 00 22 00 00 00 " MOMENT},
        {"v4 keeps its itime", kV4,
         "00 00 04 00 04 00 00 00 | 51 00 00 00 | 22 00 00 00 | 01 02 03 04 05 06 07 08 | " MOMENT},
        {"v3 keeps ea_size, sizes and change time", kV3,
         "30 78 32 30 00 00 | 03 00 03 00 | 00 00 | 11 00 00 00 | 20 00 00 00 | 07 00 00 00 |"
         " 09 00 00 00 00 00 00 00 | 00 10 00 00 00 00 00 00 | " MOMENT " | 11 22 33 44 55 66 77 01"},
        {"v1", kV1,
         "30 78 32 32 00 00 | 01 00 01 00 | 00 00 | 22 00 00 00 | 00 00 00 00 | 03 00 00 00 00 00 00 00 |"
         " 00 10 00 00 00 00 00 00 | " MOMENT " | 00 00 00 00 00 00 00 00"},
        {"bare hex text becomes version 4 with its attributes", "30 78 32 32 00",
         "00 00 04 00 04 00 00 00 11 00 00 00 22 00 00 00 00 00 00 00 00 00 00 00 " MOMENT},
        {"v2 becomes version 4 with its attributes", kV2,
         "00 00 04 00 04 00 00 00 11 00 00 00 21 00 00 00 00 00 00 00 00 00 00 00 " MOMENT},
    };
    for (const Case& c : cases) {
        std::optional<std::string> current;
        if (c.current) {
            current = Bytes(*c.current);
        }
        const auto written = DosAttribWithCreateTime(current, kMoment);
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(Hex(*written), Hex(Bytes(c.expected))) << c.name;
        const auto readBack = DecodeDosAttrib(*written);
        ASSERT_TRUE(readBack) << c.name;
        EXPECT_TRUE(readBack->hasCreateTime) << c.name;
        EXPECT_EQ(readBack->createTime, kMoment) << c.name;
    }
}

TEST(DosAttrib, AValueSambaWroteIsReadAndKeepsItsAttributes)
{
    // Written by smbd 4.17 for a file put through a share, then made hidden with setmode +h.
    const std::string samba = test::ReadFile(CHRONAK_TEST_DATA "/dosattrib-samba-4.17-hidden-archive.bin");
    // 24 bytes is the length of version 5, and the substr below relies on it: bytes 0 to 15 hold
    // head, flags and attributes and must survive, bytes 16 to 23 hold the create time and are
    // replaced.
    ASSERT_EQ(samba.size(), 24u);
    const auto info = DecodeDosAttrib(samba);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, 5);
    EXPECT_EQ(info->attributes, 0x22u);  // hidden, archive
    EXPECT_EQ(info->createTime, 0x01dd8b932de08559u);  // 2026-12-14 06:20:13.7125209 UTC

    const auto written = DosAttribWithCreateTime(samba, kMoment);
    ASSERT_TRUE(written);
    EXPECT_EQ(Hex(*written), Hex(samba.substr(0, 16) + Bytes(MOMENT)));
}

}  // namespace
}  // namespace chronak::posix
