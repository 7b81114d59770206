// The two messages by which a date and time picker hands its value in and out.
#pragma once

#include "platform/api/win_types.h"

#if defined(_WIN32)
#include <commctrl.h>
#else
namespace chronak {
inline constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
inline constexpr DWORD GDT_VALID = 0;
inline constexpr DWORD GDT_NONE = 1;
}  // namespace chronak
#endif

namespace chronak {

class IDateTimePicker {
public:
    virtual ~IDateTimePicker() = default;
    // DTM_GETSYSTEMTIME: GDT_VALID with the value in st, GDT_NONE when the picker holds none, or
    // GDT_ERROR when what it shows names no day or no time of day (st then holds the fields).
    virtual DWORD GetSystemTime(SYSTEMTIME& st) = 0;
    // DTM_SETSYSTEMTIME: shows st for GDT_VALID; GDT_NONE clears the picker (st is ignored).
    virtual void SetSystemTime(DWORD flag, const SYSTEMTIME* st) = 0;
};

}  // namespace chronak
