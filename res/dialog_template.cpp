#include "res/dialog_template.h"

#include "res/resource.h"

namespace chronak {

namespace {

constexpr ControlTemplate kMainControls[] = {
    {IDC_SELECT_FILES, ControlKind::PushButton, "Dateien wählen ...\nund\nDatum zuweisen", 205, 5, 75, 40},
    {IDC_DATE, ControlKind::DatePicker, "DateTimePicker2", 10, 10, 100, 15},
    {IDC_TIME, ControlKind::TimePicker, "DateTimePicker3", 130, 10, 60, 15},
    {IDC_WEB_LINK, ControlKind::Static, "https://chronak.example", 10, 35, 81, 8},
    {IDC_MAIL_LINK, ControlKind::Static, "mailto:info@chronak.example", 110, 35, 81, 8},
    {IDC_SELECT_FOLDER, ControlKind::PushButton,
     "Verzeichnis wählen ...\nund allen Dateien\nDatum zuweisen", 285, 5, 75, 40},
};

constexpr DialogTemplate kMain = {
    "Chronak Version 1.2", 0, 0, 367, 50, "MS Sans Serif", 8, kMainControls,
};

}  // namespace

const DialogTemplate& MainDialogTemplate()
{
    return kMain;
}

}  // namespace chronak
