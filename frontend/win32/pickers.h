// The date and time picker common control as the core's picker.
#pragma once

#include <windows.h>

#include <string>

#include "ui/date_time_picker.h"

namespace chronak::win32 {

class CDateTimePicker final : public IDateTimePicker {
public:
    enum class Kind { Date, Time };

    // Sets the format on a picker the template made.
    CDateTimePicker(HWND window, Kind kind);

    HWND window() const { return m_window; }

    DWORD GetSystemTime(SYSTEMTIME& st) override;
    // The template's pickers have no check box: GDT_NONE cannot clear them and leaves the value.
    void SetSystemTime(DWORD flag, const SYSTEMTIME* st) override;

private:
    HWND m_window;
};

// The user's short date with the year in four digits ("dd.MM.yyyy" in German).
std::wstring FourDigitYearDateFormat(const std::wstring& shortDate);

}  // namespace chronak::win32
