#include "res/dialog_template.h"

#include "res/resource.h"
#include "res/string_table.h"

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

// Window and control styles of the extended dialog (WS_, BS_, ES_, SS_).
constexpr unsigned kGroup = 0x00020000;        // WS_GROUP: a radio group or the Tab stops start here
constexpr unsigned kTabStop = 0x00010000;      // WS_TABSTOP
constexpr unsigned kBorder = 0x00800000;       // WS_BORDER
constexpr unsigned kAutoRadio = 0x0009;        // BS_AUTORADIOBUTTON
constexpr unsigned kAutoCheck = 0x0003;        // BS_AUTOCHECKBOX
constexpr unsigned kGroupBox = 0x0007;         // BS_GROUPBOX
constexpr unsigned kEditNumber = 0x0082;       // ES_RIGHT | ES_AUTOHSCROLL: typed text, checked when used
constexpr unsigned kStaticPath = 0x8080;       // SS_PATHELLIPSIS | SS_NOPREFIX: a path shows as it is
constexpr unsigned kEditText = 0x0080;         // ES_LEFT | ES_AUTOHSCROLL: a line of text

constexpr unsigned kFirstRadio = kAutoRadio | kGroup | kTabStop;
constexpr unsigned kField = kEditNumber | kBorder | kGroup | kTabStop;
constexpr unsigned kTextField = kEditText | kBorder | kGroup | kTabStop;

// The radio buttons of the mode come one after the other, that the arrow keys move among them;
// the fields of each mode stand on its line and are enabled while it is chosen, so Tab reaches
// only those that count.
constexpr ControlTemplate kAdvancedControls[] = {
    {IDC_ADV_MODE_GROUP, ControlKind::GroupBox, "", 7, 4, 316, 148, kGroupBox, IDS_ADV_MODE_GROUP},
    {IDC_ADV_MOMENT, ControlKind::RadioButton, "", 14, 17, 150, 10, kFirstRadio, IDS_ADV_MOMENT},
    {IDC_ADV_SHIFT, ControlKind::RadioButton, "", 14, 33, 84, 10, kAutoRadio, IDS_ADV_SHIFT},
    {IDC_ADV_STEP, ControlKind::RadioButton, "", 14, 49, 84, 10, kAutoRadio, IDS_ADV_STEP},
    {IDC_ADV_REFERENCE, ControlKind::RadioButton, "", 14, 65, 84, 10, kAutoRadio, IDS_ADV_REFERENCE},
    {IDC_ADV_PHOTO, ControlKind::RadioButton, "", 14, 81, 300, 10, kAutoRadio, IDS_ADV_PHOTO},
    {IDC_ADV_CREATION_NOT_AFTER, ControlKind::RadioButton, "", 170, 17, 146, 10, kAutoRadio,
     IDS_ADV_CREATION_NOT_AFTER},
    {IDC_ADV_LATER, ControlKind::RadioButton, "", 100, 33, 22, 10, kFirstRadio, IDS_ADV_LATER},
    {IDC_ADV_EARLIER, ControlKind::RadioButton, "", 124, 33, 22, 10, kAutoRadio, IDS_ADV_EARLIER},
    {IDC_ADV_DAYS, ControlKind::Edit, "", 150, 31, 28, 12, kField, 0},
    {IDC_ADV_DAYS_UNIT, ControlKind::Static, "", 181, 33, 20, 8, kStaticLeft, IDS_ADV_DAYS_UNIT},
    {IDC_ADV_HOURS, ControlKind::Edit, "", 204, 31, 18, 12, kField, 0},
    {IDC_ADV_HOURS_UNIT, ControlKind::Static, "", 225, 33, 17, 8, kStaticLeft, IDS_ADV_HOURS_UNIT},
    {IDC_ADV_MINUTES, ControlKind::Edit, "", 245, 31, 18, 12, kField, 0},
    {IDC_ADV_MINUTES_UNIT, ControlKind::Static, "", 266, 33, 17, 8, kStaticLeft, IDS_ADV_MINUTES_UNIT},
    {IDC_ADV_SECONDS, ControlKind::Edit, "", 286, 31, 18, 12, kField, 0},
    {IDC_ADV_SECONDS_UNIT, ControlKind::Static, "", 307, 33, 14, 8, kStaticLeft, IDS_ADV_SECONDS_UNIT},
    {IDC_ADV_STRIDE, ControlKind::Edit, "", 100, 47, 46, 12, kField, 0},
    {IDC_ADV_STRIDE_UNIT, ControlKind::Static, "", 150, 49, 170, 8, kStaticLeft, IDS_ADV_STRIDE_UNIT},
    {IDC_ADV_REFERENCE_PATH, ControlKind::Static, "", 100, 65, 150, 8, kStaticPath, IDS_ADV_NO_REFERENCE},
    {IDC_ADV_REFERENCE_BROWSE, ControlKind::PushButton, "", 254, 62, 66, 14, kGroup | kTabStop,
     IDS_ADV_REFERENCE_BROWSE},
    {IDC_ADV_SOURCES_LABEL, ControlKind::Static, "", 26, 97, 290, 8, kStaticLeft, IDS_ADV_SOURCES_LABEL},
    {IDC_ADV_RANK_METADATA_LABEL, ControlKind::Static, "", 26, 111, 40, 8, kStaticLeft, IDS_SOURCE_METADATA},
    {IDC_ADV_RANK_METADATA, ControlKind::Edit, "", 68, 109, 14, 12, kField, 0},
    {IDC_ADV_RANK_VIDEO_LABEL, ControlKind::Static, "", 92, 111, 24, 8, kStaticLeft, IDS_SOURCE_VIDEO},
    {IDC_ADV_RANK_VIDEO, ControlKind::Edit, "", 118, 109, 14, 12, kField, 0},
    {IDC_ADV_RANK_SIDECAR_LABEL, ControlKind::Static, "", 142, 111, 46, 8, kStaticLeft, IDS_SOURCE_SIDECAR},
    {IDC_ADV_RANK_SIDECAR, ControlKind::Edit, "", 190, 109, 14, 12, kField, 0},
    {IDC_ADV_RANK_NAME_LABEL, ControlKind::Static, "", 214, 111, 40, 8, kStaticLeft, IDS_SOURCE_NAME},
    {IDC_ADV_RANK_NAME, ControlKind::Edit, "", 256, 109, 14, 12, kField, 0},
    {IDC_ADV_CAMERA_LOCAL, ControlKind::CheckBox, "", 26, 126, 110, 10, kAutoCheck | kGroup | kTabStop,
     IDS_ADV_CAMERA_LOCAL},
    {IDC_ADV_NAME_PATTERN_LABEL, ControlKind::Static, "", 140, 127, 80, 8, kStaticLeft, IDS_ADV_NAME_PATTERN_LABEL},
    {IDC_ADV_NAME_PATTERN, ControlKind::Edit, "", 222, 125, 94, 12, kTextField, 0},
    {IDC_ADV_DAY_TIME_NOTE, ControlKind::Static, "", 26, 140, 290, 8, kStaticLeft, IDS_ADV_DAY_TIME_NOTE},
    {IDC_ADV_TIMES_GROUP, ControlKind::GroupBox, "", 7, 156, 316, 26, kGroupBox | kGroup, IDS_ADV_TIMES_GROUP},
    {IDC_ADV_CREATED, ControlKind::CheckBox, "", 14, 167, 84, 10, kAutoCheck | kGroup | kTabStop, IDS_ADV_CREATED},
    {IDC_ADV_MODIFIED, ControlKind::CheckBox, "", 104, 167, 84, 10, kAutoCheck | kTabStop, IDS_ADV_MODIFIED},
    {IDC_ADV_ACCESSED, ControlKind::CheckBox, "", 194, 167, 100, 10, kAutoCheck | kTabStop, IDS_ADV_ACCESSED},
    {IDC_ADV_SELECT_FILES, ControlKind::PushButton, "", 168, 188, 75, 40, kPushMultiline | kGroup | kTabStop,
     IDS_ADV_FILES_BUTTON},
    {IDC_ADV_SELECT_FOLDER, ControlKind::PushButton, "", 248, 188, 75, 40, kPushMultiline | kTabStop,
     IDS_ADV_FOLDER_BUTTON},
};

constexpr DialogTemplate kAdvanced = {
    "", 0, 0, 330, 234, "MS Sans Serif", 8, kAdvancedControls, IDS_ADV_CAPTION,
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

const DialogTemplate& AdvancedDialogTemplate()
{
    return kAdvanced;
}

std::string_view ControlText(const ControlTemplate& control)
{
    return control.textId != 0 ? LoadResString(control.textId) : control.text;
}

std::string_view DialogCaption(const DialogTemplate& dialog)
{
    return dialog.captionId != 0 ? LoadResString(dialog.captionId) : dialog.caption;
}

const ControlTemplate* AdvancedDialogControl(unsigned id)
{
    for (const ControlTemplate& control : kAdvancedControls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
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
