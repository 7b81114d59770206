// The dialogs' templates: caption, size, font and controls in dialog units, in tab order.
#pragma once

#include <span>
#include <string_view>

namespace chronak {

enum class ControlKind { PushButton, DatePicker, TimePicker, Static, RadioButton, CheckBox, Edit, GroupBox };

struct ControlTemplate {
    unsigned id;
    ControlKind kind;
    std::string_view text;
    int x, y, cx, cy;  // dialog units
    unsigned style;    // the control's own style bits (alignment of a static, for one); in the
                       // extended dialog also WS_GROUP and WS_TABSTOP, as the dialog manager
                       // wants them for its radio groups and Tab
    unsigned textId = 0;  // where not 0 the text is this string table entry, and text is empty
};

struct DialogTemplate {
    std::string_view caption;
    int x, y, cx, cy;  // dialog units; 0, 0 lets the dialog be centred
    std::string_view fontName;
    int fontPointSize;
    std::span<const ControlTemplate> controls;
    unsigned captionId = 0;  // where not 0 the caption is this string table entry
};

const DialogTemplate& MainDialogTemplate();
// The controls a dialog started with paths shows in place of the two buttons, in tab order
// before the pickers.
std::span<const ControlTemplate> GivenPathsControls();
// The text a control of the main dialog has in the template; empty for an id it does not hold.
std::string_view MainDialogControlText(unsigned id);

// The extended dialog: the kind of change (radio buttons with the fields each needs), which of
// the three times, and its own two commands. Its texts are string table entries.
const DialogTemplate& AdvancedDialogTemplate();
// A control's text and a dialog's caption, from the template or from the string table.
std::string_view ControlText(const ControlTemplate& control);
std::string_view DialogCaption(const DialogTemplate& dialog);
// The extended dialog's control with this id; nullptr for an id it does not hold.
const ControlTemplate* AdvancedDialogControl(unsigned id);

}  // namespace chronak
