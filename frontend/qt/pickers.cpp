/*
 * Runs a picker whose text is built from a TypedFields object and never edited in the line itself.
 * Keys, wheel turns, clicks and calendar choices change m_fields first; Refresh then writes the
 * pieces into the line and highlights the selected one. Reading the value ends any typing in hand,
 * so it can change what is shown. Once a calendar is enabled, painting, layout and mouse handling
 * follow the style's combo box instead of the spin box. CDateTimePicker wraps one such widget,
 * chooses its format and range, and turns its answer into a GDT_ code.
 */
#include "frontend/qt/pickers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>

#include "frontend/qt/calendar_drop_down.h"
#include "stamp/time_value.h"

namespace chronak::qt {

QString FourDigitYearDateFormat(const QLocale& locale)
{
    // The greedy "y+" takes a whole run of y at once: "dd.MM.yy" becomes "dd.MM.yyyy", and a
    // format that already has "yyyy" stays as it is.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year field hides the century from the user.
    format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

CPickerEdit::CPickerEdit(QWidget* parent, const QString& format)
    : QAbstractSpinBox(parent), m_format(format), m_fields(format.toStdString())
{
    // The spin box takes the focus from a wheel turn by default, which would let the wheel
    // change a picker the user merely scrolls across.
    setFocusPolicy(Qt::StrongFocus);
    // The text is the fields' alone: no cursor, no editing, no menu of the line's own.
    lineEdit()->setReadOnly(true);
    // NoContextMenu defers a right click to the parent widget, so the line and the spin box both
    // need it for the click to reach the dialog.
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Clicks on the text go to the line edit, a child widget; without the filter the picker would
    // not see them.
    lineEdit()->installEventFilter(this);
    Refresh();
}

// Returns the first piece with this field number, or an empty string when no piece has it.
QString CPickerEdit::fieldText(int field) const
{
    for (const auto& piece : m_fields.Pieces()) {
        if (piece.field == field) {
            return QString::fromUtf8(piece.text);
        }
    }
    return {};
}

void CPickerEdit::SetValue(const SYSTEMTIME& value)
{
    m_fields.Set(value);
    Refresh();
}

std::optional<SYSTEMTIME> CPickerEdit::Value()
{
    // Ending the typing can alter the fields, so they are redrawn before the value is read; the
    // caller and the user then see the same thing.
    if (m_fields.IsTyping()) {
        m_fields.EndTyping();
        Refresh();
    }
    return m_fields.Value();
}

void CPickerEdit::SetPickableDays(QDate first, QDate last)
{
    // The days are kept as well as passed on, so the calendar gets its range whether it is enabled
    // before or after this call. The fields take only the years.
    m_firstDay = first;
    m_lastDay = last;
    m_fields.SetYearRange(first.year(), last.year());
    if (m_dropDown != nullptr) {
        m_dropDown->SetRange(first, last);
    }
}

void CPickerEdit::EnableCalendar()
{
    // A second call keeps the existing calendar, so its signals are connected once.
    if (m_dropDown != nullptr) {
        return;
    }
    m_dropDown = new CCalendarDropDown(this);
    m_dropDown->SetRange(m_firstDay, m_lastDay);
    connect(m_dropDown, &CCalendarDropDown::dayChosen, this, &CPickerEdit::TakeCalendarDate);
    // The arrow is drawn as pressed while the calendar is visible, so its closing needs a repaint.
    connect(m_dropDown, &CCalendarDropDown::closed, this, qOverload<>(&QWidget::update));
    // A resize moves the line only if a calendar exists, so a picker that already has its size is
    // laid out here.
    PlaceEditBesideArrow();
}

QCalendarWidget* CPickerEdit::calendarWidget() const
{
    return m_dropDown != nullptr ? m_dropDown->calendar() : nullptr;
}

void CPickerEdit::ShowCalendar()
{
    if (m_dropDown == nullptr || !isEnabled()) {
        return;
    }
    m_fields.EndTyping();
    Refresh();
    // The page of the day shown; a day the month lacks opens the month at its last day.
    const SYSTEMTIME& shown = m_fields.Fields();
    // The month is clamped first because the day's upper limit depends on it: fields of 31.02.2023
    // give month 2, then day 28.
    const int month = std::clamp<int>(shown.wMonth, 1, 12);
    m_dropDown->Open(QDate(shown.wYear, month, std::clamp<int>(shown.wDay, 1, DaysInMonth(shown.wYear, month))));
    update();
}

void CPickerEdit::TakeCalendarDate(QDate date)
{
    // Starts from the present fields and replaces only year, month and day, so the time of day is
    // kept.
    SYSTEMTIME value = m_fields.Fields();
    value.wYear = static_cast<WORD>(date.year());
    value.wMonth = static_cast<WORD>(date.month());
    value.wDay = static_cast<WORD>(date.day());
    m_fields.Set(value);
    // focusInEvent moves the selection for the two Tab reasons only, so with this reason the field
    // selected before stays selected.
    setFocus(Qt::PopupFocusReason);
    Refresh();
}

// The base class calls this for its arrow buttons; the arrow keys and the wheel call it directly.
// Positive steps go up.
void CPickerEdit::stepBy(int steps)
{
    m_fields.Step(steps);
    Refresh();
}

QAbstractSpinBox::StepEnabled CPickerEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State CPickerEdit::validate(QString&, int&) const
{
    // The text is never edited in place; whatever it shows is the fields'.
    return QValidator::Acceptable;
}

void CPickerEdit::fixup(QString&) const {}

// Must follow each change to m_fields, or the line keeps its old text. While joining the pieces it
// notes where the selected one begins: with "24", "." and "12", and the last one selected, start
// is 3 and length is 2.
void CPickerEdit::Refresh()
{
    QString text;
    int start = -1;
    int length = 0;
    for (const auto& piece : m_fields.Pieces()) {
        const QString part = QString::fromUtf8(piece.text);
        if (piece.field == m_fields.Selected()) {
            start = static_cast<int>(text.size());
            length = static_cast<int>(part.size());
        }
        text += part;
    }
    QLineEdit* edit = lineEdit();
    // setText drops the selection and moves the cursor, so an unchanged text is left alone.
    if (edit->text() != text) {
        edit->setText(text);
    }
    // Without the focus no field is highlighted; start is still -1 if no piece belongs to the
    // selected field.
    if (hasFocus() && start >= 0) {
        edit->setSelection(start, length);
    } else {
        edit->deselect();
    }
    update();
}

// Walks the pieces, adding up their lengths. In "24.12.2024" position 2 is the end of the first
// field and gives 0, while 3 lies behind the point and gives 1. A position past the end gives the
// last field, and text before the first field gives 0.
int CPickerEdit::FieldAtPosition(int position) const
{
    // A position in the text between fields belongs to the field before it.
    int at = 0;
    int field = 0;
    for (const auto& piece : m_fields.Pieces()) {
        const int end = at + static_cast<int>(QString::fromUtf8(piece.text).size());
        if (piece.field >= 0) {
            field = piece.field;
            if (position <= end) {
                return field;
            }
        } else if (position < end) {
            return field;
        }
        at = end;
    }
    return field;
}

bool CPickerEdit::focusNextPrevChild(bool next)
{
    // One tab stop per picker: Tab leaves it instead of walking its fields.
    return QWidget::focusNextPrevChild(next);
}

void CPickerEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    // Tab enters at the first field and Shift+Tab at the last. Other reasons keep the selection,
    // which leaves a mouse click free to choose its own field.
    if (event->reason() == Qt::TabFocusReason) {
        m_fields.Select(0);
    } else if (event->reason() == Qt::BacktabFocusReason) {
        m_fields.Select(m_fields.FieldCount() - 1);
    }
    Refresh();
}

void CPickerEdit::focusOutEvent(QFocusEvent* event)
{
    // A menu opened over the picker leaves what is being typed for after it.
    if (event->reason() != Qt::PopupFocusReason) {
        m_fields.EndTyping();
    }
    QAbstractSpinBox::focusOutEvent(event);
    Refresh();
}

// A key used here returns early; the others reach ignore() at the end and go on to the parent. The
// base class's handler is not called, so the spin box's own keys, such as Page Up, have no effect.
void CPickerEdit::keyPressEvent(QKeyEvent* event)
{
    // Keypad keys carry an extra modifier; without masking it they would not count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            // Shift+Tab can arrive as Backtab or as Tab with Shift, and both go backwards.
            focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (plain) {
            m_fields.SelectNeighbour(event->key() == Qt::Key_Right ? 1 : -1);
            Refresh();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (plain) {
            stepBy(event->key() == Qt::Key_Up ? 1 : -1);
            return;
        }
        // Without a calendar, Alt+Down and F4 fall through to the dialog.
        if (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier && calendarPopup()) {
            ShowCalendar();
            return;
        }
        break;
    case Qt::Key_F4:
        if (plain && calendarPopup()) {
            ShowCalendar();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (plain) {
            m_fields.TypeBackspace();
            Refresh();
            return;
        }
        break;
    default: break;
    }
    const QString text = event->text();
    // Shift is allowed, as some keyboard layouts need it for digits. Control characters such as
    // Enter's fail isPrint.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty() &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
        // Printable keys stay in the picker, whether they mean something to it or not.
        for (const QChar c : text) {
            // digitValue is -1 for anything but a digit, so every other character is offered as a
            // separator.
            if (c.digitValue() >= 0) {
                m_fields.TypeDigit(c.digitValue());
            } else {
                m_fields.TypeSeparator(c.unicode());
            }
        }
        Refresh();
        return;
    }
    // Enter, Esc, Ctrl+Z and the like are the dialog's.
    event->ignore();
}

void CPickerEdit::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // A fine wheel turns in parts of a notch; a step is a whole one.
    m_wheelDelta += event->angleDelta().y();
    // A usual notch is 120 units. Two turns of 80 give no step at first, then 160: one step, with
    // 40 carried over. Division truncates towards zero, so downward turns work alike with a
    // negative remainder.
    const int steps = m_wheelDelta / 120;
    m_wheelDelta -= steps * 120;
    if (steps != 0) {
        stepBy(steps);
    }
    // Accepted even when no whole step came of it, so that a part of a notch does not scroll
    // something behind the picker.
    event->accept();
}

void CPickerEdit::mousePressEvent(QMouseEvent* event)
{
    if (calendarPopup() && event->button() == Qt::LeftButton) {
        const QStyleOptionComboBox option = ComboOption();
        const QRect arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        if (arrow.contains(event->position().toPoint())) {
            ShowCalendar();
            return;
        }
    }
    // Clicks on the text do not come this way; eventFilter takes them at the line edit.
    QAbstractSpinBox::mousePressEvent(event);
}

// Painting, hit test and layout all take their option from here, so the arrow is clicked where it
// is drawn.
QStyleOptionComboBox CPickerEdit::ComboOption() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    if (m_dropDown != nullptr && m_dropDown->isVisible()) {
        option.state |= QStyle::State_On;
    }
    return option;
}

void CPickerEdit::paintEvent(QPaintEvent* event)
{
    if (!calendarPopup()) {
        QAbstractSpinBox::paintEvent(event);
        return;
    }
    // Drawn as the Windows picker looks: a field with the drop-down arrow.
    QStylePainter painter(this);
    // Only frame and arrow are drawn here; the text is painted by the line edit, a child on top.
    painter.drawComplexControl(QStyle::CC_ComboBox, ComboOption());
}

void CPickerEdit::resizeEvent(QResizeEvent* event)
{
    // The base class first places the line as for a spin box; the call after it overrides that, so
    // the order matters.
    QAbstractSpinBox::resizeEvent(event);
    PlaceEditBesideArrow();
}

void CPickerEdit::PlaceEditBesideArrow()
{
    if (!calendarPopup()) {
        return;
    }
    const QStyleOptionComboBox option = ComboOption();
    lineEdit()->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

bool CPickerEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a double click arrives as this event type, so both select a field
        // alike.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (!hasFocus()) {
                    // The focus comes first because Refresh highlights a field only in a focused
                    // picker.
                    setFocus(Qt::MouseFocusReason);
                }
                // A click selects the whole field under it, as digits replace the whole field.
                m_fields.Select(FieldAtPosition(lineEdit()->cursorPositionAt(mouse->position().toPoint())));
                Refresh();
            }
            // Taking the mouse events away from the line, whatever the button, keeps it from
            // dragging a selection across fields.
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: return true;
        default: break;
        }
    }
    return QAbstractSpinBox::eventFilter(watched, event);
}

// The edit belongs to its Qt parent; this object keeps a plain pointer and must not be used after
// the parent is gone.
CDateTimePicker::CDateTimePicker(QWidget* parent, Kind kind)
    : m_edit(new CPickerEdit(parent, kind == Kind::Date ? FourDigitYearDateFormat(QLocale())
                                                       : QStringLiteral("HH:mm:ss")))
{
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto [first, last] = StorableDays();
    m_edit->SetPickableDays(QDate(first.wYear, first.wMonth, first.wDay), QDate(last.wYear, last.wMonth, last.wDay));
    if (kind == Kind::Date) {
        m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        m_edit->EnableCalendar();
    } else {
        m_edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }
}

DWORD CDateTimePicker::GetSystemTime(SYSTEMTIME& st)
{
    // Value comes first because it ends the typing; Fields then gives the settled fields. With
    // GDT_ERROR st is filled as well, though its fields name no valid value.
    const std::optional<SYSTEMTIME> value = m_edit->Value();
    st = value ? *value : m_edit->Fields();
    return value ? GDT_VALID : GDT_ERROR;
}

void CDateTimePicker::SetSystemTime(DWORD flag, const SYSTEMTIME* st)
{
    if (flag != GDT_VALID || st == nullptr) {
        return;
    }
    m_edit->SetValue(*st);
}

}  // namespace chronak::qt
