#include "frontend/qt/template_controls.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "frontend/qt/hyperlink.h"

namespace chronak::qt {

namespace {

constexpr unsigned kEditRight = 0x0002;  // ES_RIGHT

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

BaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

QString TemplateText(const ControlTemplate& control)
{
    return FromUtf8(ControlText(control));
}

BaseUnits ApplyTemplateFrame(QWidget& dialog, const DialogTemplate& templ)
{
    const QFont font(FromUtf8(templ.fontName), templ.fontPointSize);
    dialog.setFont(font);
    const BaseUnits units = BaseUnitsOf(font);
    dialog.setWindowTitle(FromUtf8(DialogCaption(templ)));
    dialog.setFixedSize(DialogUnitsToPixelsX(templ.cx, units), DialogUnitsToPixelsY(templ.cy, units));
    return units;
}

QWidget* CreateTemplateControl(QWidget* parent, const ControlTemplate& control)
{
    const QString text = TemplateText(control);
    switch (control.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);  // no button is a default push button
        return button;
    }
    case ControlKind::Static: {
        auto* label = new QLabel(text, parent);
        label->setProperty(kWindowStyleProperty, control.style);
        return label;
    }
    case ControlKind::RadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        if ((control.style & kEditRight) != 0) {
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return edit;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::DatePicker:
    case ControlKind::TimePicker:
        break;
    }
    return nullptr;
}

void PlaceTemplateControl(QWidget& widget, const ControlTemplate& control, BaseUnits units)
{
    widget.setGeometry(DialogUnitsToPixelsX(control.x, units), DialogUnitsToPixelsY(control.y, units),
                       DialogUnitsToPixelsX(control.cx, units), DialogUnitsToPixelsY(control.cy, units));
    widget.setObjectName(QString::number(control.id));
}

}  // namespace chronak::qt
