// The user.DOSATTRIB decoder and the patch that puts a creation time into a value, over
// arbitrary values as another program may have stored them.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/posix/dos_attrib.h"

using namespace chronak::posix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) {
        return 0;
    }
    std::uint64_t createTime = 0;
    std::memcpy(&createTime, data, sizeof createTime);
    // The value itself in a buffer of its exact size, so that any read past it is caught.
    const std::string_view value(reinterpret_cast<const char*>(data + 8), size - 8);

    const auto before = DecodeDosAttrib(value);
    const auto patched = DosAttribWithCreateTime(value, createTime);
    // Only a value that can be read may be rewritten; one that cannot is left alone.
    FUZZ_CHECK(patched.has_value() == before.has_value());
    if (!patched) {
        return 0;
    }
    const auto after = DecodeDosAttrib(*patched);
    FUZZ_CHECK(after.has_value());
    // The attributes another program stored survive; the creation time is the one written.
    FUZZ_CHECK(after->hasAttributes == before->hasAttributes || !before->hasAttributes);
    if (before->hasAttributes) {
        FUZZ_CHECK(after->attributes == before->attributes);
    }
    if (createTime != 0) {
        FUZZ_CHECK(after->hasCreateTime && after->createTime == createTime);
    }
    // Patching again with the same time changes nothing.
    const auto again = DosAttribWithCreateTime(std::string_view(*patched), createTime);
    FUZZ_CHECK(again && *again == *patched);

    // A value created from nothing reads back as written.
    const auto fresh = DosAttribWithCreateTime(std::nullopt, createTime);
    FUZZ_CHECK(fresh.has_value());
    const auto freshInfo = DecodeDosAttrib(*fresh);
    FUZZ_CHECK(freshInfo && (createTime == 0 || freshInfo->createTime == createTime));
    return 0;
}
