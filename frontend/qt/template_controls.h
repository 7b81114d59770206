// The controls of a dialog template as Qt widgets, placed in dialog units of the dialog's font.
#pragma once

#include <QString>

#include "res/dialog_template.h"
#include "ui/dialog_geometry.h"

class QFont;
class QWidget;

namespace chronak::qt {

// A control's text from the template or the string table.
QString TemplateText(const ControlTemplate& control);

// Base units of a font as the dialog manager measures them.
BaseUnits BaseUnitsOf(const QFont& font);

// Gives the dialog the template's font, caption and fixed size; the base units its controls are
// placed in.
BaseUnits ApplyTemplateFrame(QWidget& dialog, const DialogTemplate& templ);

// The widget for a button, static, radio button, check box, edit field or group box of a
// template, child of parent; nullptr for a picker, which its dialog makes itself.
QWidget* CreateTemplateControl(QWidget* parent, const ControlTemplate& control);

// Puts the widget where the template has it, named by the control's id.
void PlaceTemplateControl(QWidget& widget, const ControlTemplate& control, BaseUnits units);

}  // namespace chronak::qt
