// The main dialog's template: caption, size, font and controls in dialog units, in tab order.
#pragma once

#include <span>
#include <string_view>

namespace chronak {

enum class ControlKind { PushButton, DatePicker, TimePicker, Static };

struct ControlTemplate {
    unsigned id;
    ControlKind kind;
    std::string_view text;
    int x, y, cx, cy;  // dialog units
    unsigned style;    // the control's own style bits (alignment of a static, for one)
};

struct DialogTemplate {
    std::string_view caption;
    int x, y, cx, cy;  // dialog units; 0, 0 lets the dialog be centred
    std::string_view fontName;
    int fontPointSize;
    std::span<const ControlTemplate> controls;
};

const DialogTemplate& MainDialogTemplate();
// The controls a dialog started with paths shows in place of the two buttons, in tab order
// before the pickers.
std::span<const ControlTemplate> GivenPathsControls();
// The text a control of the main dialog has in the template; empty for an id it does not hold.
std::string_view MainDialogControlText(unsigned id);

}  // namespace chronak
