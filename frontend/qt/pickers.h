// The date and the time picker, and their exchange of SYSTEMTIME fields.
#pragma once

#include <QDateTimeEdit>

#include "ui/date_time_picker.h"

namespace chronak {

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
    QDateTimeEdit* m_edit;
};

}  // namespace chronak
