/*
 * Converts text between UTF-8 and UTF-16 with the strict Windows conversions, which refuse invalid
 * input instead of replacing it. Each conversion runs twice, first to measure and then to fill the
 * string. The path functions build on these and then swap the separators.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>

namespace chronak::win32 {

bool WideFromUtf8(const std::string& text, std::wstring& wide)
{
    wide.clear();
    // The system call treats a length of zero as an error, so empty text is answered here as a
    // success.
    if (text.empty()) {
        return true;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length == 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                               wide.data(), length) == length;
}

std::wstring WideText(const std::string& text)
{
    std::wstring wide;
    if (!WideFromUtf8(text, wide)) {
        wide.clear();
    }
    return wide;
}

bool Utf8FromWide(const wchar_t* wide, std::string& text)
{
    text.clear();
    // A length of -1 reads up to the terminator and counts it: "ab" measures 3 and is cut back to
    // 2 below.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length == 0) {
        return false;
    }
    text.resize(static_cast<std::size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text.data(), length, nullptr, nullptr) !=
        length) {
        return false;
    }
    text.pop_back();  // the terminator the call counted
    return true;
}

bool WidePath(const std::string& path, std::wstring& wide)
{
    if (!WideFromUtf8(path, wide)) {
        return false;
    }
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return true;
}

bool SystemPath(const std::string& path, std::wstring& wide)
{
    if (path.empty()) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // System calls stop at the first null character, so a path with one inside would name a
    // different, shorter entry.
    if (path.find('\0') != std::string::npos || !WidePath(path, wide)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

bool CorePath(const wchar_t* wide, std::string& path)
{
    if (!Utf8FromWide(wide, path)) {
        return false;
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return true;
}

}  // namespace chronak::win32
