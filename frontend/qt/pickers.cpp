#include "frontend/qt/pickers.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimeZone>
#include <QWheelEvent>

#include <algorithm>

#include "stamp/time_value.h"

namespace chronak {

namespace {

// The fields as the picker keeps them: in UTC, so that no zone's rules move them.
QDateTime QtDateTimeFromFields(const SYSTEMTIME& st)
{
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond), Qt::UTC);
}

}  // namespace

QString FourDigitYearDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year field makes "99" mean 2099 to Qt and hides the century from the user.
    format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

CPickerEdit::CPickerEdit(QWidget* parent) : QDateTimeEdit(parent)
{
    // The spin box takes the focus from a wheel turn by default, which would let the wheel
    // change a picker the user merely scrolls across.
    setFocusPolicy(Qt::StrongFocus);
    lineEdit()->installEventFilter(this);
}

void CPickerEdit::EnableCalendar()
{
    setCalendarPopup(true);
    calendarWidget()->window()->installEventFilter(this);
}

void CPickerEdit::ShowCalendar()
{
    if (!calendarPopup() || !isEnabled()) {
        return;
    }
    // Qt opens its calendar only from a press on the arrow; a keyboard request presses it too.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    mousePressEvent(&press);
}

void CPickerEdit::SelectSection(int index)
{
    const int count = sectionCount();
    if (count == 0) {
        return;
    }
    setSelectedSection(sectionAt((index % count + count) % count));
}

void CPickerEdit::AlignCalendar(QWidget* popup)
{
    QPoint at = mapToGlobal(QPoint(width() - popup->width(), height()));
    const QScreen* screen = this->screen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        if (at.y() + popup->height() > area.bottom() + 1) {
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        }
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - popup->width())));
    }
    popup->move(at);
}

bool CPickerEdit::focusNextPrevChild(bool next)
{
    // One tab stop per picker: Tab leaves it instead of walking its fields.
    return QWidget::focusNextPrevChild(next);
}

void CPickerEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (modifiers == Qt::NoModifier) {
            SelectSection(currentSectionIndex() + (event->key() == Qt::Key_Right ? 1 : -1));
            return;
        }
        break;
    case Qt::Key_F4:
        if (modifiers == Qt::NoModifier && calendarPopup()) {
            ShowCalendar();
            return;
        }
        break;
    case Qt::Key_Down:
        if (modifiers == Qt::AltModifier && calendarPopup()) {
            ShowCalendar();
            return;
        }
        break;
    default: break;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void CPickerEdit::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QDateTimeEdit::wheelEvent(event);
}

bool CPickerEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The press has put the cursor into a field; the whole field is what digits replace.
        setSelectedSection(currentSection());
        return false;
    }
    if (calendarPopup() && watched == calendarWidget()->window() && event->type() == QEvent::Show) {
        AlignCalendar(static_cast<QWidget*>(watched));
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

CDateTimePicker::CDateTimePicker(QWidget* parent, Kind kind) : m_edit(new CPickerEdit(parent))
{
    m_edit->setTimeSpec(Qt::UTC);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto [first, last] = StorableDays();
    first.wHour = first.wMinute = first.wSecond = 0;
    last.wHour = 23;
    last.wMinute = last.wSecond = 59;
    m_edit->setDateTimeRange(QtDateTimeFromFields(first), QtDateTimeFromFields(last));
    if (kind == Kind::Date) {
        m_edit->setDisplayFormat(FourDigitYearDateFormat(QLocale()));
        m_edit->EnableCalendar();
    } else {
        m_edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        m_edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        m_edit->setWrapping(true);
    }
}

DWORD CDateTimePicker::GetSystemTime(SYSTEMTIME& st)
{
    const QDateTime value = m_edit->dateTime();
    const QDate date = value.date();
    const QTime time = value.time();
    st.wYear = static_cast<WORD>(date.year());
    st.wMonth = static_cast<WORD>(date.month());
    st.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
    st.wDay = static_cast<WORD>(date.day());
    st.wHour = static_cast<WORD>(time.hour());
    st.wMinute = static_cast<WORD>(time.minute());
    st.wSecond = static_cast<WORD>(time.second());
    st.wMilliseconds = 0;
    return GDT_VALID;
}

void CDateTimePicker::SetSystemTime(DWORD flag, const SYSTEMTIME* st)
{
    if (flag != GDT_VALID || st == nullptr) {
        return;
    }
    m_edit->setDateTime(QtDateTimeFromFields(*st));
}

}  // namespace chronak
