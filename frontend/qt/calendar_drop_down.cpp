/*
 * Shows a month calendar in a pop-up frame and reports through two signals. Open selects a day
 * within the range that SetRange stored and shows the frame; showEvent then places it against the
 * owner, and hiding it, with or without a choice, emits closed.
 */
#include "frontend/qt/calendar_drop_down.h"

#include <QCalendarWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace chronak::qt {

CCalendarDropDown::CCalendarDropDown(QWidget* owner)
    : QFrame(owner, Qt::Popup), m_owner(owner), m_calendar(new QCalendarWidget(this))
{
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    // Hiding runs hideEvent at once, so closed reaches its listeners before dayChosen does.
    const auto choose = [this](QDate day) {
        hide();
        emit dayChosen(day);
    };
    connect(m_calendar, &QCalendarWidget::clicked, this, choose);
    connect(m_calendar, &QCalendarWidget::activated, this, choose);
}

void CCalendarDropDown::SetRange(QDate first, QDate last)
{
    m_first = first;
    m_last = last;
    m_calendar->setDateRange(first, last);
}

void CCalendarDropDown::Open(QDate day)
{
    // An invalid day falls back to the first day of the range.
    m_calendar->setSelectedDate(std::clamp(day.isValid() ? day : m_first, m_first, m_last));
    adjustSize();
    show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void CCalendarDropDown::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    QPoint at = m_owner->mapToGlobal(QPoint(m_owner->width() - width(), m_owner->height()));
    const QScreen* screen = m_owner->screen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // QRect::bottom() is the last row inside: with 1079, a pop-up from 900 to 1100 passes 1080
        // and flips above the owner.
        if (at.y() + height() > area.bottom() + 1) {
            at.setY(m_owner->mapToGlobal(QPoint(0, 0)).y() - height());
        }
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - width())));
    }
    move(at);
}

void CCalendarDropDown::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

}  // namespace chronak::qt
