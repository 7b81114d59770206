// A moment as a signed 32-bit count of UTC seconds since 1970, and the stamp moment.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/api/local_time.h"
#include "platform/api/win_types.h"

namespace chronak {

class IFileSystem;

class CTimeValue {
public:
    static constexpr std::int32_t kInvalid = -1;

    constexpr CTimeValue() = default;
    constexpr explicit CTimeValue(std::int32_t seconds) : m_time(seconds) {}

    // Local wall-clock fields to a moment; -1 when the system cannot form one or the instant lies outside
    // 0 ... 2147483647. A negative daylightFlag lets the conversion decide.
    static CTimeValue FromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                      int daylightFlag);
    // Picker fields read as local time; a year before 1900 gives 0.
    static CTimeValue FromSystemTime(const SYSTEMTIME& st);
    static CTimeValue Now();

    // None for a negative value.
    std::optional<LocalReading> LocalFields() const;

    // The file time of this moment's own instant, by the conversion of fs. Fails for a value
    // without a local reading, or when that conversion fails; the code is then in error.
    std::optional<FILETIME> ToFileTime(IFileSystem& fs, DWORD& error) const;

    constexpr std::int32_t GetTime() const { return m_time; }
    friend constexpr bool operator==(CTimeValue, CTimeValue) = default;

private:
    std::int32_t m_time = 0;
};

// The first and the last moment a stamp can carry: 0 holds no time.
inline constexpr CTimeValue kFirstStorableMoment{1};
inline constexpr CTimeValue kLastStorableMoment{INT32_MAX};

// The local days of those two moments in the zone in force, as the pickers offer them.
std::pair<SYSTEMTIME, SYSTEMTIME> StorableDays();

// The day of date and the time of day of time, read together as local time.
CTimeValue MakeStampMoment(CTimeValue date, CTimeValue time);

// The same for the fields of two pickers: the day of one, the time of day of the other; the rest
// of each plays no part. kInvalid where either holds none or names no day or no time of day.
CTimeValue MakeStampMoment(const std::optional<SYSTEMTIME>& day, const std::optional<SYSTEMTIME>& clock);

// The fields of a moment's local reading; none for a value without one.
std::optional<SYSTEMTIME> LocalSystemTime(CTimeValue value);

}  // namespace chronak
