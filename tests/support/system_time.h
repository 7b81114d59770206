// Calendar fields as the pickers hand them over, written in one line.
#pragma once

#include "platform/api/win_types.h"

namespace chronak::test {

inline SYSTEMTIME SystemTimeAt(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    return st;
}

}  // namespace chronak::test
