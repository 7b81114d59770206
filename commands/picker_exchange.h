// The data exchange between a date and time picker and the value a command reads from it.
#pragma once

#include <optional>

#include "stamp/time_value.h"
#include "ui/date_time_picker.h"

namespace chronak {

// Data exchange between a picker and a value: save = true reads the picker into the value.
void ExchangePickerTime(IDateTimePicker& picker, CTimeValue& timeValue, bool save);

// The same for the fields a picker shows: save = true reads them, none where the picker says
// they name no day or no time of day; a picker that holds no value leaves them as they are.
void ExchangePickerFields(IDateTimePicker& picker, std::optional<SYSTEMTIME>& fields, bool save);

}  // namespace chronak
