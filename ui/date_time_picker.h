// The two messages by which a date and time picker hands its value in and out.
#pragma once

#include "platform/api/win_types.h"

#if defined(_WIN32)
#include <commctrl.h>
#else
namespace chronak {
inline constexpr DWORD GDT_VALID = 0;
inline constexpr DWORD GDT_NONE = 1;
}  // namespace chronak
#endif

namespace chronak {

// What the pickers offer: every day a time value (a 32-bit count of seconds from 1970 UTC) can
// hold, the last one to its end; a day outside would only be refused later.
inline constexpr SYSTEMTIME kFirstPickable{1970, 1, 4, 1, 0, 0, 0, 0};
inline constexpr SYSTEMTIME kLastPickable{2038, 1, 2, 19, 23, 59, 59, 0};

class IDateTimePicker {
public:
    virtual ~IDateTimePicker() = default;
    // DTM_GETSYSTEMTIME: GDT_VALID with the value in st, or GDT_NONE when the picker holds none.
    virtual DWORD GetSystemTime(SYSTEMTIME& st) = 0;
    // DTM_SETSYSTEMTIME: shows st for GDT_VALID; GDT_NONE clears the picker (st is ignored).
    virtual void SetSystemTime(DWORD flag, const SYSTEMTIME* st) = 0;
};

}  // namespace chronak
