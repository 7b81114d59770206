#include "frontend/win32/pickers.h"

#include <commctrl.h>

#include <string>

namespace chronak::win32 {

std::wstring FourDigitYearDateFormat(const std::wstring& shortDate)
{
    // A two-digit year hides the century; any run of y becomes four. Quoted text stays as it is.
    std::wstring format;
    bool quoted = false;
    for (std::size_t i = 0; i < shortDate.size();) {
        const wchar_t c = shortDate[i];
        if (c == L'\'') {
            quoted = !quoted;
        }
        if (!quoted && c == L'y') {
            while (i < shortDate.size() && shortDate[i] == L'y') {
                ++i;
            }
            format += L"yyyy";
            continue;
        }
        format += c;
        ++i;
    }
    return format;
}

CDateTimePicker::CDateTimePicker(HWND window, Kind kind) : m_window(window)
{
    if (kind == Kind::Date) {
        wchar_t shortDate[80] = {};
        if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, shortDate, 80) > 0) {
            const std::wstring format = FourDigitYearDateFormat(shortDate);
            ::SendMessageW(m_window, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format.c_str()));
        }
    } else {
        ::SendMessageW(m_window, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm:ss"));
    }
    // No range: the system's picker would put a typed year outside it back without a word, where
    // the command names the limits and stamps nothing.
}

DWORD CDateTimePicker::GetSystemTime(SYSTEMTIME& st)
{
    const LRESULT result = ::SendMessageW(m_window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return result == GDT_VALID ? GDT_VALID : GDT_NONE;
}

void CDateTimePicker::SetSystemTime(DWORD flag, const SYSTEMTIME* st)
{
    if (flag != GDT_VALID || st == nullptr) {
        return;
    }
    SYSTEMTIME value = *st;
    value.wMilliseconds = 0;
    ::SendMessageW(m_window, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

}  // namespace chronak::win32
