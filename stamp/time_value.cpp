#include "stamp/time_value.h"

#include <climits>
#include <ctime>

#include "platform/api/file_system.h"
#include "platform/api/file_time.h"
#include "platform/api/win_errors.h"
#include "platform/api/calendar.h"

namespace chronak {

namespace {

// The range is checked before narrowing: 2147483648 cast to 32 bits would otherwise come out as a
// negative moment.
CTimeValue FromInstant(std::int64_t instant)
{
    if (instant < 0 || instant > INT32_MAX) {
        return CTimeValue(CTimeValue::kInvalid);
    }
    return CTimeValue(static_cast<std::int32_t>(instant));
}

}  // namespace

CTimeValue CTimeValue::FromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                       int daylightFlag)
{
    std::int64_t instant = 0;
    if (!InstantFromLocalFields(year, month, day, hour, minute, second, daylightFlag, instant)) {
        return CTimeValue(kInvalid);
    }
    return FromInstant(instant);
}

CTimeValue CTimeValue::FromSystemTime(const SYSTEMTIME& st)
{
    // Years below 1900 never reach the conversion. The result 0 is a valid CTimeValue with a local
    // reading, yet lies just below kFirstStorableMoment.
    if (st.wYear < 1900) {
        return CTimeValue(0);
    }
    return FromLocalFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, -1);
}

CTimeValue CTimeValue::Now()
{
    return FromInstant(std::time(nullptr));
}

std::optional<LocalReading> CTimeValue::LocalFields() const
{
    if (m_time < 0) {
        return std::nullopt;
    }
    LocalReading reading;
    if (!LocalFieldsFromInstant(m_time, reading)) {
        return std::nullopt;
    }
    return reading;
}

std::optional<FILETIME> CTimeValue::ToFileTime(IFileSystem& fs, DWORD& error) const
{
    // The file receives this moment's own instant: the UTC fields of the value, not its local
    // reading less whatever offset the machine observes today, which would put a summer moment
    // stamped in winter an hour off.
    if (m_time < 0) {  // exactly the values without a local reading
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    const SYSTEMTIME st = UtcFieldsFromUnix(m_time);
    FILETIME fileTime;
    if (!fs.SystemTimeToFileTime(st, fileTime)) {
        error = GetLastError();
        return std::nullopt;
    }
    return fileTime;
}

// Takes the calendar day from one local reading and the clock from the other. Daylight saving is
// decided afresh for the combination (-1), because the two sources may differ: a July day joined
// with a clock time read in January must follow July's offset.
CTimeValue MakeStampMoment(CTimeValue date, CTimeValue time)
{
    const auto day = date.LocalFields();
    const auto clock = time.LocalFields();
    if (!day || !clock) {
        return CTimeValue(CTimeValue::kInvalid);
    }
    return CTimeValue::FromLocalFields(day->year, day->month, day->day, clock->hour, clock->minute,
                                       clock->second, -1);
}

std::pair<SYSTEMTIME, SYSTEMTIME> StorableDays()
{
    // Both moments have a reading in every zone: they lie well inside what the system converts.
    return {*LocalSystemTime(kFirstStorableMoment), *LocalSystemTime(kLastStorableMoment)};
}

CTimeValue MakeStampMoment(const std::optional<SYSTEMTIME>& day, const std::optional<SYSTEMTIME>& clock)
{
    // The empty cases come first, so the checks after them can read through the optionals.
    if (!day || !clock || !IsCalendarDay(day->wYear, day->wMonth, day->wDay) ||
        !IsTimeOfDay(clock->wHour, clock->wMinute, clock->wSecond)) {
        return CTimeValue(CTimeValue::kInvalid);
    }
    return CTimeValue::FromLocalFields(day->wYear, day->wMonth, day->wDay, clock->wHour, clock->wMinute,
                                       clock->wSecond, -1);
}

std::optional<SYSTEMTIME> LocalSystemTime(CTimeValue value)
{
    const auto reading = value.LocalFields();
    if (!reading) {
        return std::nullopt;
    }
    // All eight fields are assigned below, so nothing undefined reaches a picker.
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(reading->year);
    st.wMonth = static_cast<WORD>(reading->month);
    st.wDayOfWeek = static_cast<WORD>(reading->dayOfWeek);
    st.wDay = static_cast<WORD>(reading->day);
    st.wHour = static_cast<WORD>(reading->hour);
    st.wMinute = static_cast<WORD>(reading->minute);
    st.wSecond = static_cast<WORD>(reading->second);
    st.wMilliseconds = 0;
    return st;
}

}  // namespace chronak
