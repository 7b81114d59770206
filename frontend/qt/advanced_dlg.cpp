#include "frontend/qt/advanced_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "frontend/qt/stamp_dlg.h"
#include "frontend/qt/template_controls.h"
#include "res/resource.h"
#include "ui/stamp_app.h"

namespace chronak::qt {

namespace {

constexpr unsigned kGroupStart = 0x00020000;  // WS_GROUP
constexpr unsigned kPathEllipsis = 0x8000;    // SS_PATHELLIPSIS

}  // namespace

CAdvancedDlg::CAdvancedDlg(CAdvancedDialogModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

CAdvancedDlg::~CAdvancedDlg() = default;

void CAdvancedDlg::CreateControls(const DialogTemplate& templ)
{
    m_baseUnits = ApplyTemplateFrame(*this, templ);

    QWidget* previous = nullptr;
    QButtonGroup* radios = nullptr;
    for (const ControlTemplate& control : templ.controls) {
        QWidget* widget = CreateTemplateControl(this, control);
        PlaceTemplateControl(*widget, control, m_baseUnits);
        m_items[control.id] = widget;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A path is shown as it is, never read as markup.
            label->setTextFormat(Qt::PlainText);
        }
        // Each run of radio buttons from one that starts a group is one exclusive group: only its
        // checked button is a Tab stop, and the arrow keys move the choice, as in the dialog manager.
        if (control.kind == ControlKind::RadioButton) {
            if (radios == nullptr || (control.style & kGroupStart) != 0) {
                radios = new QButtonGroup(this);
            }
            radios->addButton(static_cast<QAbstractButton*>(widget));
        } else {
            radios = nullptr;
        }
        if (widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous) {
            setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

void CAdvancedDlg::ConnectControls()
{
    // Only what the user does: a change the model makes itself must not read the controls back
    // while it sets them.
    for (const ControlTemplate& control : AdvancedDialogTemplate().controls) {
        if (control.kind == ControlKind::RadioButton || control.kind == ControlKind::CheckBox) {
            connect(static_cast<QAbstractButton*>(GetDlgItem(control.id)), &QAbstractButton::clicked, this,
                    [this] { m_model.ReadFields(); });
        }
    }
    const auto button = [this](unsigned id) { return static_cast<QPushButton*>(GetDlgItem(id)); };
    connect(button(IDC_ADV_REFERENCE_BROWSE), &QPushButton::clicked, this, [this] { m_model.OnReferenceButton(); });
    connect(button(IDC_ADV_SELECT_FILES), &QPushButton::clicked, this, [this] { m_model.OnFilesButton(); });
    connect(button(IDC_ADV_SELECT_FOLDER), &QPushButton::clicked, this, [this] { m_model.OnFolderButton(); });
}

void CAdvancedDlg::Create()
{
    CreateControls(AdvancedDialogTemplate());
    ConnectControls();
    m_model.AttachControls(*this);
    m_model.ShowFields();
    GetDlgItem(CAdvancedDialogModel::ModeControl(m_model.m_mode))->setFocus(Qt::OtherFocusReason);
}

int CAdvancedDlg::DoModal()
{
    Create();
    const ScopedOwnerWindow owner(this);
    const int result = exec();
    // What was typed last is kept for the next opening.
    m_model.ReadFields();
    return result;
}

QWidget* CAdvancedDlg::GetDlgItem(unsigned id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

std::string CAdvancedDlg::Text(unsigned id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        return edit->text().toStdString();
    }
    return {};
}

void CAdvancedDlg::SetText(unsigned id, const std::string& text)
{
    QWidget* widget = GetDlgItem(id);
    const QString shown = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        const ControlTemplate* control = AdvancedDialogControl(id);
        if (control != nullptr && (control->style & kPathEllipsis) != 0) {
            // The path's middle gives way, so that its start and its file name stay in view.
            label->setText(QFontMetrics(label->font()).elidedText(shown, Qt::ElideMiddle, label->width()));
            label->setToolTip(shown);
        } else {
            label->setText(shown);
        }
    }
}

bool CAdvancedDlg::Checked(unsigned id)
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return button != nullptr && button->isChecked();
}

void CAdvancedDlg::SetChecked(unsigned id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        button->setChecked(checked);
    }
}

void CAdvancedDlg::Enable(unsigned id, bool enabled)
{
    if (QWidget* widget = GetDlgItem(id)) {
        widget->setEnabled(enabled);
    }
}

void CAdvancedDlg::Focus(unsigned id)
{
    if (QWidget* widget = GetDlgItem(id)) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
        }
    }
}

void CAdvancedDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!std::exchange(m_shownOnce, true)) {
        // The focus mark shows from the start, as in the main dialog.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
}

void CAdvancedDlg::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        m_model.OnHelpKey();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // Enter presses the focused button; a field or a check box has no default to press.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace chronak::qt
