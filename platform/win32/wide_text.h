// The core speaks UTF-8 with '/' between path components; Windows wants UTF-16 and answers
// paths with '\'. Conversions happen here, right at the call.
#pragma once

#include <string>

namespace chronak::win32 {

// False for text that is not valid UTF-8 (or UTF-16), with the last error of the conversion.
bool WideFromUtf8(const std::string& text, std::wstring& wide);
bool Utf8FromWide(const wchar_t* wide, std::string& text);
// A text of the program's own for a window: empty where it is not valid UTF-8.
std::wstring WideText(const std::string& text);

// A path for the system: '/' becomes '\', which every call accepts, including those (the volume
// query, a share root) that take no '/'.
bool WidePath(const std::string& path, std::wstring& wide);
// The same for a call on one entry; false with the last error set for a path no file can have.
bool SystemPath(const std::string& path, std::wstring& wide);
// A path from the system in the core's form.
bool CorePath(const wchar_t* wide, std::string& path);

}  // namespace chronak::win32
