// The date and the time picker, and their exchange of SYSTEMTIME fields.
#pragma once

#include <QAbstractSpinBox>
#include <QDate>

#include <optional>

#include "ui/date_time_picker.h"
#include "ui/typed_fields.h"

class QCalendarWidget;
class QStyleOptionComboBox;

namespace chronak::qt {

class CCalendarDropDown;

// A picker with the keyboard and mouse of the Windows picker: one tab stop, a click selects the
// field under it, Left/Right from field to field, digits typed into the selected field by the
// core's rules (TypedFields), the arrows and the wheel (only while it has the focus) step the
// field, F4 and Alt+Down drop the calendar (right-aligned). It has no text undo and no menu of
// its own: Ctrl+Z and the context menu are the dialog's.
class CPickerEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    CPickerEdit(QWidget* parent, const QString& format);

    QString displayFormat() const { return m_format; }
    const TypedFields& fields() const { return m_fields; }
    int selectedField() const { return m_fields.Selected(); }
    QString fieldText(int field) const;

    void SetValue(const SYSTEMTIME& value);
    // Ends the typing in hand; none where the fields name no day or no time of day.
    std::optional<SYSTEMTIME> Value();
    // What the fields hold, named or not.
    const SYSTEMTIME& Fields() const { return m_fields.Fields(); }

    // The days the calendar and the year's arrows offer.
    void SetPickableDays(QDate first, QDate last);

    // The drop-down calendar in place of the arrows.
    void EnableCalendar();
    bool calendarPopup() const { return m_dropDown != nullptr; }
    QCalendarWidget* calendarWidget() const;
    // Opens the calendar as a click on the drop-down arrow does.
    void ShowCalendar();

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    int FieldAtPosition(int position) const;
    QStyleOptionComboBox ComboOption() const;
    void PlaceEditBesideArrow();
    void TakeCalendarDate(QDate date);

    QString m_format;
    TypedFields m_fields;
    QDate m_firstDay;
    QDate m_lastDay;
    CCalendarDropDown* m_dropDown = nullptr;
    int m_wheelDelta = 0;
};

// A picker that holds plain calendar fields; reading them as local time is the time value's
// affair.
class CDateTimePicker : public IDateTimePicker {
public:
    enum class Kind { Date, Time };
    CDateTimePicker(QWidget* parent, Kind kind);

    CPickerEdit* widget() const { return m_edit; }

    DWORD GetSystemTime(SYSTEMTIME& st) override;
    // Neither picker can be cleared; GDT_NONE leaves the value shown.
    void SetSystemTime(DWORD flag, const SYSTEMTIME* st) override;

private:
    CPickerEdit* m_edit;
};

// The locale's short date with the year in four digits, as "dd.MM.yyyy" in German.
QString FourDigitYearDateFormat(const QLocale& locale);

}  // namespace chronak::qt
