// The Win32 shell operations against the real registry and process start of the Wine prefix.
#include <gtest/gtest.h>

#include <string>

#include "hyperlink/link_launcher.h"
#include "platform/api/shell.h"

namespace chronak {
namespace {

// A class of the test's own with an open command, registered and removed again by the test: a
// fresh system need not associate anything. Named after the process, as tests run side by side.
class RegisteredClass {
public:
    // The narrow twin of the wide literal in the constructor. The tests compare it with what they
    // read back as char text, so the two must be changed together.
    static constexpr char kCommand[] = "\"C:\\Program Files\\Viewer\\viewer.exe\" \"%1\"";

    RegisteredClass()
    {
        Set(L"", L"Chronak test document");
        Set(L"\\shell\\open\\command", L"\"C:\\Program Files\\Viewer\\viewer.exe\" \"%1\"");
    }
    // Deleting the tree takes the shell\open\command keys below the class with it; deleting the
    // class key alone would fail while it has subkeys.
    ~RegisteredClass() { RegDeleteTreeW(HKEY_CLASSES_ROOT, m_key.c_str()); }

    const std::string& name() const { return m_name; }

private:
    std::string m_name = "chronak-test-class-" + std::to_string(GetCurrentProcessId());
    // Must stay declared after m_name, from which it is initialised. Widening char by char is
    // right only because the name is pure ASCII.
    std::wstring m_key = std::wstring(m_name.begin(), m_name.end());

    void Set(const std::wstring& below, const std::wstring& value)
    {
        HKEY key = nullptr;
        // A failed assertion returns from Set alone. The constructor goes on, and the test then
        // fails when it reads the value.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (m_key + below).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: the 21 characters of the class text
        // give (21 + 1) * 2 = 44.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
};

TEST(Win32Shell, ReadsTheDefaultValueOfAClassAndItsOpenCommand)
{
    RegisteredClass registered;
    char value[kKeyValueSize] = "";
    ASSERT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, registered.name().c_str(), value), ERROR_SUCCESS);
    EXPECT_STREQ(value, "Chronak test document");
    const std::string key = registered.name() + kOpenCommandKeySuffix;
    ASSERT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, key.c_str(), value), ERROR_SUCCESS);
    EXPECT_STREQ(value, RegisteredClass::kCommand);
}

TEST(Win32Shell, ReadsTheOpenCommandOfTheHtmlClass)
{
    char value[kKeyValueSize] = "";
    if (ReadKeyDefaultValue(HKEY_CLASSES_ROOT, ".htm", value) != ERROR_SUCCESS) {
        GTEST_SKIP() << "this system associates no class with .htm";
    }
    const std::string htmlClass = value;
    ASSERT_FALSE(htmlClass.empty());
    std::string key = htmlClass + kOpenCommandKeySuffix;
    char command[kKeyValueSize] = "";
    ASSERT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, key.c_str(), command), ERROR_SUCCESS) << key;
    EXPECT_FALSE(std::string(command).empty()) << key;
}

TEST(Win32Shell, AValueLongerThanTheBufferIsMoreData)
{
    RegisteredClass registered;
    IShell& shell = Shell();
    HKEY key = nullptr;
    ASSERT_EQ(shell.OpenKey(HKEY_CLASSES_ROOT, registered.name().c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    LONG size = 0;
    // With no buffer the query only reports the size needed, terminator included: 22 for the 21
    // characters of the class text.
    ASSERT_EQ(shell.QueryValue(key, nullptr, nullptr, &size), ERROR_SUCCESS);
    ASSERT_GT(size, 1);
    std::string value(static_cast<std::size_t>(size), '\0');
    // One byte too few is the smallest shortage, so a terminator left out of the count would show
    // here.
    LONG room = size - 1;
    EXPECT_EQ(shell.QueryValue(key, nullptr, value.data(), &room), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(room, size);
    // Set again although the failed query should have left this value, so that the second read
    // does not depend on it.
    room = size;
    ASSERT_EQ(shell.QueryValue(key, nullptr, value.data(), &room), ERROR_SUCCESS);
    EXPECT_EQ(value.back(), '\0');
    EXPECT_EQ(value.find('\0'), static_cast<std::size_t>(size - 1));
    EXPECT_EQ(shell.CloseKey(key), ERROR_SUCCESS);
}

TEST(Win32Shell, AMissingKeyIsNotFound)
{
    HKEY key = nullptr;
    EXPECT_EQ(Shell().OpenKey(HKEY_CLASSES_ROOT, "chronak-no-such-class", 0, KEY_QUERY_VALUE, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Shell, WinExecStartsAProgramOrSaysItIsMissing)
{
    // WinExec reports success by a value above 31; lower values are errors, such as 2 for a file
    // not found.
    EXPECT_GT(Shell().WinExec("cmd.exe /c exit 0", SW_HIDE), 31u);
    EXPECT_EQ(Shell().WinExec("chronak-no-such-program.exe", SW_HIDE), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace chronak
