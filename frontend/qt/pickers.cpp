#include "frontend/qt/pickers.h"

#include <QLocale>
#include <QTimeZone>

namespace chronak {

CDateTimePicker::CDateTimePicker(QWidget* parent, Kind kind) : m_edit(new QDateTimeEdit(parent))
{
    m_edit->setTimeSpec(Qt::UTC);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Days that a time value can hold; a day outside would only be refused later.
    m_edit->setDateTimeRange(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
                             QDateTime(QDate(2038, 1, 19), QTime(23, 59, 59), Qt::UTC));
    if (kind == Kind::Date) {
        m_edit->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        m_edit->setCalendarPopup(true);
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
    m_edit->setDateTime(QDateTime(QDate(st->wYear, st->wMonth, st->wDay),
                                  QTime(st->wHour, st->wMinute, st->wSecond), Qt::UTC));
}

}  // namespace chronak
