// The shell operations through the Windows shell and registry themselves. WinExec is the
// 16-bit-era call; its documented successor, CreateProcess of the same command line, does the
// same without the ANSI code page.
#include "platform/api/shell.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace chronak {

namespace {

// Callers of WinExec take a result above 31 as success, so 33 falls on that side and every error
// returned below stays under it.
constexpr UINT kExecSuccess = 33;

// A missing argument stays a null pointer for the call; text that cannot be converted is an
// error of the caller's.
bool OptionalWide(const char* text, std::wstring& wide, const wchar_t*& pointer)
{
    pointer = nullptr;
    if (text == nullptr) {
        return true;
    }
    if (!win32::WideFromUtf8(text, wide)) {
        return false;
    }
    // The pointer borrows the buffer of wide, so wide must outlive the system call and stay
    // unchanged until then.
    pointer = wide.c_str();
    return true;
}

class Win32Shell final : public IShell {
public:
    int Execute(HWND owner, const char* operation, const char* file, const char* parameters,
                const char* directory, int showCommand) override
    {
        std::wstring wideOperation, wideFile, wideParameters, wideDirectory;
        const wchar_t *pOperation, *pFile, *pParameters, *pDirectory;
        // The first failed conversion stops the chain and leaves later pointers unset, which is
        // harmless only because the method returns before using them.
        if (!OptionalWide(operation, wideOperation, pOperation) || !OptionalWide(file, wideFile, pFile) ||
            !OptionalWide(parameters, wideParameters, pParameters) ||
            !OptionalWide(directory, wideDirectory, pDirectory)) {
            return SE_ERR_FNF;
        }
        const HINSTANCE result = ::ShellExecuteW(owner, pOperation, pFile, pParameters, pDirectory, showCommand);
        // The result is a number in the guise of a handle: above 32 means success, lower values
        // are error codes. The cast goes through INT_PTR because a pointer may be wider than int.
        return static_cast<int>(reinterpret_cast<INT_PTR>(result));
    }

    LONG OpenKey(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result) override
    {
        std::wstring wide;
        const wchar_t* pSubKey;
        if (!OptionalWide(subKey, wide, pSubKey)) {
            return ERROR_INVALID_PARAMETER;
        }
        return ::RegOpenKeyExW(key, pSubKey, options, access, result);
    }

    LONG QueryValue(HKEY key, const char* subKey, char* value, LONG* size) override
    {
        std::wstring wideSubKey;
        const wchar_t* pSubKey;
        if (size == nullptr || !OptionalWide(subKey, wideSubKey, pSubKey)) {
            return ERROR_INVALID_PARAMETER;
        }
        // The value's UTF-8 size is known only after the UTF-16 text is read in full.
        LONG wideSize = 0;
        // With no buffer, this call only reports the size in bytes, not characters.
        LONG status = ::RegQueryValueW(key, pSubKey, nullptr, &wideSize);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // One spare element leaves room for a terminator: "abc" reported as 8 bytes gives 8 / 2 +
        // 1 = 5 elements, so 10 bytes are offered to the second call.
        std::vector<wchar_t> wide(static_cast<std::size_t>(wideSize) / sizeof(wchar_t) + 1, L'\0');
        wideSize = static_cast<LONG>(wide.size() * sizeof(wchar_t));
        status = ::RegQueryValueW(key, pSubKey, wide.data(), &wideSize);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // Stored registry text may lack its terminator; this ends the conversion inside the
        // buffer.
        wide.back() = L'\0';
        std::string text;
        if (!win32::Utf8FromWide(wide.data(), text)) {
            return ERROR_INVALID_DATA;
        }
        const LONG needed = static_cast<LONG>(text.size() + 1);
        // The caller's capacity must be read before *size is overwritten with the need, terminator
        // included. For "ä" the need is 3 bytes; with room for 2, the caller gets ERROR_MORE_DATA,
        // *size is 3 and value stays untouched.
        const LONG room = *size;
        *size = needed;
        if (value == nullptr) {
            return ERROR_SUCCESS;
        }
        if (needed > room) {
            return ERROR_MORE_DATA;
        }
        std::memcpy(value, text.c_str(), text.size() + 1);
        return ERROR_SUCCESS;
    }

    LONG CloseKey(HKEY key) override { return ::RegCloseKey(key); }

    UINT WinExec(const char* commandLine, int showCommand) override
    {
        std::wstring wide;
        if (commandLine == nullptr || !win32::WideFromUtf8(commandLine, wide)) {
            return 0;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag the system ignores wShowWindow.
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand);
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into the command line.
        if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started)) {
            const DWORD error = ::GetLastError();
            // These three codes are also WinExec's own error results; any other failure becomes 0.
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_FORMAT
                       ? error
                       : 0;
        }
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        // Success means the process was started, not that it has finished; closing both handles
        // leaves it running.
        return kExecSuccess;
    }
};

}  // namespace

IShell& DefaultShell()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static Win32Shell win32;
    return win32;
}

}  // namespace chronak
