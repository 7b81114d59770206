// The folder behind a round trip that the benchmarks and the tests of slow media mount: every call
// on the mount reaches the program, which waits before each, and it hands the folder's times to
// the nanosecond and its attributes byte for byte both ways.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/support/delayed_folder.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {

constexpr long kDelayMicros = 1000;

TEST(DelayedFolder, EveryCallOnTheMountIsARoundTripOfItsOwn)
{
    constexpr int kCalls = 12;
    DelayedFolder folder(kDelayMicros);
    if (!folder.mounted()) {
        GTEST_SKIP() << folder.reason();
    }
    const std::string file = MakeFile(folder.source() + "/a.jpg");
    const std::string onMount = folder / "a.jpg";
    for (int call = 0; call < kCalls; ++call) {
        SetTimes(onMount, 1000000000 + call, 0, 1000000000 + call, 0);
        ASSERT_EQ(LStat(onMount).st_mtim.tv_sec, 1000000000 + call);
        char value[64];
        ASSERT_LT(::lgetxattr(onMount.c_str(), "user.DOSATTRIB", value, sizeof value), 0);
    }
    const std::map<std::string, long> counts = folder.UnmountAndCount();
    ASSERT_FALSE(counts.empty()) << folder.reason();
    // Nothing answered from the kernel's caches: each call waited its round trip.
    EXPECT_EQ(counts.at("utimens"), kCalls);
    EXPECT_GE(counts.at("getattr"), kCalls);
    EXPECT_EQ(counts.at("getxattr"), kCalls);
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, 1000000000 + kCalls - 1);
}

TEST(DelayedFolder, TimesToTheNanosecondAndAttributesByteForBytePassBothWays)
{
    DelayedFolder folder(kDelayMicros);
    if (!folder.mounted()) {
        GTEST_SKIP() << folder.reason();
    }
    if (::setxattr(folder.source().c_str(), "user.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << folder.source() << " keeps no user attributes";
    }
    // A value as Samba writes it, a NUL among its bytes.
    const std::string value("\x04\x00\x04\x00\x00\x00\x11\x00\x00\x00\x20\x00\x00\x00\xe0\xf5\xf7\xcb\xbc\x9b\xd9\x01", 22);
    const struct {
        const char* what;
        bool throughTheMount;  // written through the mount and read in the folder, or the other way
    } cases[] = {{"written through the mount", true}, {"written in the folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.throughTheMount ? "to.jpg" : "from.jpg";
        MakeFile(folder.source() + "/" + name, "content");
        const std::string written = (c.throughTheMount ? folder.root() : folder.source()) + "/" + name;
        const std::string read = (c.throughTheMount ? folder.source() : folder.root()) + "/" + name;
        SetTimes(written, 999913600, 1, 1000000000, 999999999);
        ASSERT_EQ(::lsetxattr(written.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
        const struct stat status = LStat(read);
        EXPECT_EQ(status.st_atim.tv_sec, 999913600);
        EXPECT_EQ(status.st_atim.tv_nsec, 1);
        EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(status.st_mtim.tv_nsec, 999999999);
        EXPECT_EQ(DosAttribOf(read), value);
        EXPECT_EQ(ReadFile(read), "content");
        ASSERT_EQ(::lremovexattr(written.c_str(), "user.DOSATTRIB"), 0);
        EXPECT_FALSE(DosAttribOf(read));
    }
}

}  // namespace
}  // namespace chronak::test
