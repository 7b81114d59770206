/*
 * Checks ReadKeyDefaultValue first against desktop files, with the key path and the result in one
 * buffer, and then against ScriptedRegistry, which answers a read with a chosen status, bytes and
 * reported size. Both tests hold it to one rule: the caller's buffer changes only when the whole
 * value could be read. ScopedShell puts the scripted registry in the place of the default shell
 * for one case.
 */
#include "hyperlink/link_launcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api/win_errors.h"
#include "tests/hyperlink/fake_desktop.h"

namespace chronak {
namespace {

TEST(ReadKeyDefaultValueTest, KeyPathAndValueMayShareOneBuffer)
{
    test::FakeDesktop desktop;
    desktop.AddDesktopEntry(desktop.dataDir(1), "web.desktop", "web --new \"%u\"");
    desktop.SetDefaultBrowser(desktop.configDir(2), "web.desktop");

    desktop.Run([] {
        char buffer[kLinkCommandSize] = ".htm";
        ASSERT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, buffer, buffer), static_cast<LONG>(ERROR_SUCCESS));
        EXPECT_STREQ(buffer, "web.desktop");
        // The class just read becomes the next key in place, so the function must be done with the
        // path before it writes the value.
        std::strcat(buffer, "\\shell\\open\\command");
        ASSERT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, buffer, buffer), static_cast<LONG>(ERROR_SUCCESS));
        EXPECT_STREQ(buffer, "web --new \"%u\"");

        std::strcpy(buffer, "gone.desktop\\shell\\open\\command");
        EXPECT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, buffer, buffer), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        EXPECT_STREQ(buffer, "gone.desktop\\shell\\open\\command");
    });
}

// A registry whose one key answers a read as scripted.
class ScriptedRegistry final : public IShell {
public:
    LONG status = static_cast<LONG>(ERROR_SUCCESS);
    std::string bytes;  // written to the buffer, as many as fit
    LONG reportedSize = 0;
    int closed = 0;

    int Execute(HWND, const char*, const char*, const char*, const char*, int) override { return 0; }
    LONG OpenKey(HKEY, const char*, DWORD, DWORD, HKEY* result) override
    {
        *result = reinterpret_cast<HKEY>(this);
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    LONG QueryValue(HKEY, const char*, char* value, LONG* size) override
    {
        // Copied even when status is a failure, so a reader that passed on the caller's buffer
        // would spoil it. The capacity has to be used before the next line replaces it with the
        // reported size.
        std::memcpy(value, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(*size)));
        *size = reportedSize;
        return status;
    }
    LONG CloseKey(HKEY) override
    {
        ++closed;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    UINT WinExec(const char*, int) override { return 0; }
};

TEST(ReadKeyDefaultValueTest, ValueThatCannotBeReadWhollyLeavesTheBufferAlone)
{
    // 259 characters and the terminator fill 260 bytes exactly. With success but no terminator
    // within the reported size, as in abcdef reported as 3 bytes, the answer becomes
    // ERROR_MORE_DATA; a reported size of 0 is an empty value.
    const struct {
        const char* what;
        LONG status;
        std::string bytes;
        LONG reportedSize;
        LONG expected;
        const char* value;
    } cases[] = {
        {"fits", 0, std::string("abc\0zz", 6), 4, 0, "abc"},
        {"empty", 0, "", 0, 0, ""},
        {"259 characters", 0, std::string(259, 'v') + '\0', 260, 0, nullptr},
        {"too long for the buffer", static_cast<LONG>(ERROR_MORE_DATA), std::string(300, 'v'), 301,
         static_cast<LONG>(ERROR_MORE_DATA), "untouched"},
        {"success without a terminator", 0, std::string(260, 'v'), 260, static_cast<LONG>(ERROR_MORE_DATA),
         "untouched"},
        {"terminator beyond the reported size", 0, std::string("abcdef\0", 7), 3,
         static_cast<LONG>(ERROR_MORE_DATA), "untouched"},
        {"no value", static_cast<LONG>(ERROR_FILE_NOT_FOUND), "", 0, static_cast<LONG>(ERROR_FILE_NOT_FOUND),
         "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRegistry registry;
        registry.status = c.status;
        registry.bytes = c.bytes;
        registry.reportedSize = c.reportedSize;
        ScopedShell scope(registry);
        char value[kLinkCommandSize] = "untouched";
        EXPECT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, ".htm", value), c.expected);
        EXPECT_EQ(std::string(value), c.value ? c.value : std::string(259, 'v'));
        // The key is closed once, also when the read fails.
        EXPECT_EQ(registry.closed, 1);
    }
}

}  // namespace
}  // namespace chronak
