#include "commands/picker_exchange.h"

namespace chronak {

void ExchangePickerTime(IDateTimePicker& picker, CTimeValue& timeValue, bool save)
{
    if (save) {
        SYSTEMTIME st;
        if (picker.GetSystemTime(st) == GDT_VALID) {
            timeValue = CTimeValue::FromSystemTime(st);
        }
        return;
    }
    const auto st = LocalSystemTime(timeValue);
    if (!st) {
        picker.SetSystemTime(GDT_NONE, nullptr);
        return;
    }
    picker.SetSystemTime(GDT_VALID, &*st);
}

void ExchangePickerFields(IDateTimePicker& picker, std::optional<SYSTEMTIME>& fields, bool save)
{
    if (save) {
        SYSTEMTIME st;
        const DWORD answer = picker.GetSystemTime(st);
        if (answer == GDT_VALID) {
            fields = st;
        } else if (answer != GDT_NONE) {
            fields.reset();
        }
        return;
    }
    picker.SetSystemTime(fields ? GDT_VALID : GDT_NONE, fields ? &*fields : nullptr);
}

}  // namespace chronak
