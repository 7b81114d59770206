// The value of the extended attribute user.DOSATTRIB, in which Samba keeps a file's DOS
// attributes and the creation time that Windows clients see. Pure byte work, no system calls.
//
// Layout: a NUL-terminated hex text (the attributes, e.g. "0x20"; empty from version 4 on), a
// little-endian uint16 version at the next even offset, the same number again as union level,
// then at the next offset divisible by 4 the structure of that version. Very old values are the
// hex text alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chronak::posix {

inline constexpr const char* kDosAttribName = "user.DOSATTRIB";

// Bits of valid_flags (versions 3 to 5).
inline constexpr std::uint32_t kDosInfoAttrib = 0x01;
inline constexpr std::uint32_t kDosInfoCreateTime = 0x10;

struct DosAttrib {
    std::uint16_t version = 0;  // 0 for a value that is the hex text alone
    bool hasAttributes = false;
    std::uint32_t attributes = 0;
    bool hasCreateTime = false;  // flagged (always so in version 1) and not 0
    std::uint64_t createTime = 0;  // NTTIME: 100 ns units since 1601-01-01 UTC
};

// nullopt for a value this code does not understand.
std::optional<DosAttrib> DecodeDosAttrib(std::string_view value);

// A version 4 value: what Samba 4.11 to 4.16 write themselves, and read by every Samba since 4.11
// (version 5 is read only from 4.17 on).
std::string EncodeDosAttribV4(std::uint32_t validFlags, std::uint32_t attributes, std::uint64_t itime,
                              std::uint64_t createTime);

// The value to store so that it carries createTime, given the one stored now (nullopt: none).
// Versions 1, 3, 4 and 5 keep their layout and every other byte; only the create time and its
// flag change. A value without a create-time field (the bare hex text, version 2) becomes version
// 4 with its attributes. nullopt when the current value cannot be parsed: it is left alone.
std::optional<std::string> DosAttribWithCreateTime(std::optional<std::string_view> current,
                                                   std::uint64_t createTime);

}  // namespace chronak::posix
