#include "res/dialog_template.h"

#include "res/resource.h"

namespace chronak {

namespace {

// Control styles with their Win32 values (BS_, DTS_, SS_), as a resource template gives them.
constexpr unsigned kPushMultiline = 0x2000;   // BS_PUSHBUTTON | BS_MULTILINE
constexpr unsigned kShortDateRight = 0x0020;  // DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN
constexpr unsigned kTimeParseRight = 0x0039;  // DTS_TIMEFORMAT | DTS_APPCANPARSE | DTS_RIGHTALIGN
constexpr unsigned kStaticLeft = 0x0000;      // SS_LEFT

constexpr ControlTemplate kMainControls[] = {
    {IDC_SELECT_FILES, ControlKind::PushButton, "Dateien wählen ...\nund\nDatum zuweisen", 205, 5, 75, 40, kPushMultiline},
    {IDC_DATE, ControlKind::DatePicker, "DateTimePicker2", 10, 10, 100, 15, kShortDateRight},
    {IDC_TIME, ControlKind::TimePicker, "DateTimePicker3", 130, 10, 60, 15, kTimeParseRight},
    {IDC_WEB_LINK, ControlKind::Static, "https://chronak.example", 10, 35, 81, 8, kStaticLeft},
    {IDC_MAIL_LINK, ControlKind::Static, "mailto:hi@chronak.example", 110, 35, 81, 8, kStaticLeft},
    {IDC_SELECT_FOLDER, ControlKind::PushButton,
     "Verzeichnis wählen ...\nund allen Dateien\nDatum zuweisen", 285, 5, 75, 40, kPushMultiline},
};

// In a dialog started with paths: one button in place of the two, and under the pickers the line
// that says what was given.
constexpr ControlTemplate kGivenControls[] = {
    {IDC_STAMP_GIVEN, ControlKind::PushButton, "Datum zuweisen", 205, 5, 155, 40, kPushMultiline},
    {IDC_GIVEN_PATHS, ControlKind::Static, "", 10, 26, 180, 8, kStaticLeft},
};

constexpr DialogTemplate kMain = {
    "Chronak Version 1.2", 0, 0, 367, 50, "MS Sans Serif", 8, kMainControls,
};

}  // namespace

const DialogTemplate& MainDialogTemplate()
{
    return kMain;
}

std::span<const ControlTemplate> GivenPathsControls()
{
    return kGivenControls;
}

std::string_view MainDialogControlText(unsigned id)
{
    for (const auto& controls : {std::span<const ControlTemplate>(kMainControls), GivenPathsControls()}) {
        for (const ControlTemplate& control : controls) {
            if (control.id == id) {
                return control.text;
            }
        }
    }
    return {};
}

}  // namespace chronak
