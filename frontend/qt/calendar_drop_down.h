// The date picker's drop-down month calendar.
#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;

namespace chronak::qt {

// A pop-up under the right edge of the widget it belongs to (above it where the screen ends)
// that hands over the day clicked, or chosen with Enter, and closes.
class CCalendarDropDown : public QFrame {
    Q_OBJECT

public:
    explicit CCalendarDropDown(QWidget* owner);

    QCalendarWidget* calendar() const { return m_calendar; }
    void SetRange(QDate first, QDate last);
    // Opens on the page of the day given, moved into the range.
    void Open(QDate day);

signals:
    void dayChosen(QDate day);
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_owner;
    QCalendarWidget* m_calendar;
    QDate m_first;
    QDate m_last;
};

}  // namespace chronak::qt
