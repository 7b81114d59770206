// The date and the time picker, and their exchange of SYSTEMTIME fields.
#pragma once

#include <QDateTimeEdit>

#include "ui/date_time_picker.h"

namespace chronak {

// QDateTimeEdit with the keyboard and mouse of the Windows picker: one tab stop, Left/Right
// from field to field, a click selects the field under it, F4 and Alt+Down drop the calendar
// (right-aligned), and the wheel turns only the picker that has the focus.
class CPickerEdit : public QDateTimeEdit {
public:
    explicit CPickerEdit(QWidget* parent);

    // The drop-down calendar in place of the arrows.
    void EnableCalendar();

    // Opens the calendar as a click on the drop-down arrow does.
    void ShowCalendar();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectSection(int index);
    void AlignCalendar(QWidget* popup);
};

// A picker that holds plain calendar fields: the widget keeps them as UTC so that Qt applies
// no zone of its own; reading them as local time is the time value's affair.
class CDateTimePicker : public IDateTimePicker {
public:
    enum class Kind { Date, Time };
    CDateTimePicker(QWidget* parent, Kind kind);

    QDateTimeEdit* widget() const { return m_edit; }

    DWORD GetSystemTime(SYSTEMTIME& st) override;
    // Neither picker can be cleared; GDT_NONE leaves the value shown.
    void SetSystemTime(DWORD flag, const SYSTEMTIME* st) override;

private:
    CPickerEdit* m_edit;
};

// The locale's short date with the year in four digits, as "dd.MM.yyyy" in German.
QString FourDigitYearDateFormat(const QLocale& locale);

}  // namespace chronak
