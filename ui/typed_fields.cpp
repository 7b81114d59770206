#include "ui/typed_fields.h"

#include <algorithm>
#include <string_view>

namespace chronak {

int YearFromTwoDigits(int lastDigits, int twoDigitYearMax)
{
    // Counts back from the window's last year, 0 to 99 years. With 2029, 29 stays 2029, while 30
    // gives (29 - 30 + 100) % 100 = 99 and so 1930. Adding 100 keeps the remainder from going
    // negative.
    return twoDigitYearMax - (twoDigitYearMax % 100 - lastDigits % 100 + 100) % 100;
}

namespace {

// 0 = Sunday, as SYSTEMTIME counts.
WORD DayOfWeek(int year, int month, int day)
{
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) {
        // January and February count with the year before, so a leap day comes last in the counted
        // year. For 1 January 1970 the sum is 1969 + 492 - 19 + 4 + 0 + 1 = 2447, which leaves 4,
        // a Thursday.
        --year;
    }
    return static_cast<WORD>((year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7);
}

bool IsDateField(FieldKind kind)
{
    return kind == FieldKind::Day || kind == FieldKind::Month || kind == FieldKind::Year;
}

}  // namespace

TypedFields::TypedFields(std::string_view format)
{
    // Points to where literal text goes: before the first field at first, later behind the newest
    // one. "dd.MM" thus yields two fields, the first with "." after it.
    std::string* literal = &m_literalBefore;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            // Quoted text, in which two quotes stand for one; two quotes outside are one too.
            ++i;
            if (i < format.size() && format[i] == '\'') {
                *literal += '\'';
                ++i;
                continue;
            }
            // Copies up to the closing quote; without one, the rest of the format is literal.
            for (; i < format.size(); ++i) {
                if (format[i] == '\'') {
                    if (i + 1 < format.size() && format[i + 1] == '\'') {
                        *literal += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                *literal += format[i];
            }
            continue;
        }
        // A run of the same letter is one field, and its length decides only whether the field is
        // padded.
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        std::optional<FieldKind> kind;
        switch (c) {
        case 'd': kind = FieldKind::Day; break;
        case 'M': kind = FieldKind::Month; break;
        case 'y': kind = FieldKind::Year; break;
        case 'H':
        case 'h': kind = FieldKind::Hour; break;
        case 'm': kind = FieldKind::Minute; break;
        case 's': kind = FieldKind::Second; break;
        default: break;
        }
        if (kind) {
            m_fields.push_back(Field{*kind, run > 1, {}});
            // Must be set again after each push_back, which may move the fields and leave the old
            // pointer dangling.
            literal = &m_fields.back().literalAfter;
        } else {
            literal->append(format.substr(i, run));
        }
        i += run;
    }
}

bool TypedFields::IsDate() const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [](const Field& f) { return IsDateField(f.kind); });
}

int TypedFields::Width(int field) const
{
    // The number of digits that fills the field, whatever its padding: even under "d" a day takes
    // two.
    return Kind(field) == FieldKind::Year ? 4 : 2;
}

int TypedFields::FieldValue(int field) const
{
    switch (Kind(field)) {
    case FieldKind::Day: return m_value.wDay;
    case FieldKind::Month: return m_value.wMonth;
    case FieldKind::Year: return m_value.wYear;
    case FieldKind::Hour: return m_value.wHour;
    case FieldKind::Minute: return m_value.wMinute;
    case FieldKind::Second: return m_value.wSecond;
    }
    return 0;
}

void TypedFields::SetFieldValue(int field, int value)
{
    const WORD word = static_cast<WORD>(value);
    switch (Kind(field)) {
    case FieldKind::Day: m_value.wDay = word; break;
    case FieldKind::Month: m_value.wMonth = word; break;
    case FieldKind::Year: m_value.wYear = word; break;
    case FieldKind::Hour: m_value.wHour = word; break;
    case FieldKind::Minute: m_value.wMinute = word; break;
    case FieldKind::Second: m_value.wSecond = word; break;
    }
}

void TypedFields::Set(const SYSTEMTIME& st)
{
    m_value = st;
    // The picker has no field for milliseconds, so they are dropped here rather than carried along
    // unseen.
    m_value.wMilliseconds = 0;
    m_typed.clear();
    m_advanced = false;
}

std::optional<SYSTEMTIME> TypedFields::Value() const
{
    const bool hasTime =
        std::any_of(m_fields.begin(), m_fields.end(), [](const Field& f) { return !IsDateField(f.kind); });
    SYSTEMTIME st = m_value;
    const bool day = IsCalendarDay(st.wYear, st.wMonth, st.wDay);
    // Only what the picker shows is judged: a time picker accepts its time even if the hidden date
    // is no calendar day.
    if ((IsDate() && !day) || (hasTime && !IsTimeOfDay(st.wHour, st.wMinute, st.wSecond))) {
        return std::nullopt;
    }
    if (day) {
        // Editing the day, month or year leaves the stored weekday stale, so it is worked out on
        // the way out.
        st.wDayOfWeek = DayOfWeek(st.wYear, st.wMonth, st.wDay);
    }
    return st;
}

void TypedFields::SetYearRange(int first, int last)
{
    m_firstYear = first;
    m_lastYear = last;
}

void TypedFields::EndTyping()
{
    // Cleared even when nothing was typed, so a separator after an explicit selection moves on as
    // usual.
    m_advanced = false;
    if (m_typed.empty()) {
        return;
    }
    // At most four digits gather before typing ends, so the number fits both int and WORD.
    int value = std::stoi(m_typed);
    // Only one or two digits are a year of the window; "0099" is the year 99.
    if (Kind(m_selected) == FieldKind::Year && m_typed.size() <= 2) {
        value = YearFromTwoDigits(value);
    }
    SetFieldValue(m_selected, value);
    m_typed.clear();
}

void TypedFields::Select(int field)
{
    EndTyping();
    // The inner max keeps the upper bound at 0 for a format without fields; clamp requires it not
    // to lie below the lower one.
    m_selected = std::clamp(field, 0, std::max(FieldCount() - 1, 0));
}

void TypedFields::SelectNeighbour(int direction)
{
    const int count = std::max(FieldCount(), 1);
    // The remainder of a negative number is negative in C++, hence the second round: from field 0
    // of 3, one step left gives -1, then 2.
    Select(((m_selected + direction) % count + count) % count);
}

void TypedFields::TypeDigit(int digit)
{
    if (m_fields.empty()) {
        return;
    }
    m_advanced = false;
    // Expects a digit from 0 to 9; anything else would put a character into the text that
    // EndTyping cannot convert.
    m_typed += static_cast<char>('0' + digit);
    if (static_cast<int>(m_typed.size()) < Width(m_selected)) {
        return;
    }
    EndTyping();
    // In the last field the selection stays, and the next digit starts that field afresh.
    if (m_selected + 1 < FieldCount()) {
        ++m_selected;
        // Set after EndTyping, which clears it. It lets TypeSeparator know that the move has
        // already been made.
        m_advanced = true;
    }
}

bool TypedFields::TypeSeparator(char32_t character)
{
    const std::u32string_view separators = IsDate() ? U".,/-" : U":";
    if (separators.find(character) == std::u32string_view::npos) {
        return false;
    }
    // The character still counts as handled, but digits being typed stay open.
    if (m_selected + 1 >= FieldCount()) {
        return true;  // the last field has no next one
    }
    // After digits that filled a field the selection has already moved on.
    if (m_typed.empty() && m_advanced) {
        // Swallows just one separator: "12." ends in the second field, as "1." does, while a
        // further point moves on again.
        m_advanced = false;
        return true;
    }
    EndTyping();
    ++m_selected;
    return true;
}

bool TypedFields::TypeBackspace()
{
    if (m_typed.empty()) {
        return false;
    }
    // The stored value is untouched, so taking back the last digit makes the field show its former
    // value.
    m_typed.pop_back();
    return true;
}

void TypedFields::Step(int steps)
{
    EndTyping();
    if (m_fields.empty()) {
        return;
    }
    const int value = FieldValue(m_selected);
    int low = 0;
    int high = 59;
    switch (Kind(m_selected)) {
    case FieldKind::Year:
        SetFieldValue(m_selected, std::clamp(value + steps, m_firstYear, m_lastYear));
        return;
    case FieldKind::Day: {
        const int days = static_cast<int>(DaysInMonth(m_value.wYear, m_value.wMonth));
        low = 1;
        high = days > 0 ? days : 31;
        break;
    }
    case FieldKind::Month:
        low = 1;
        high = 12;
        break;
    case FieldKind::Hour: high = 23; break;
    case FieldKind::Minute:
    case FieldKind::Second: break;
    }
    int next;
    if (value < low || value > high) {
        // A value typed beyond the field's range: the arrows start again from its ends.
        next = steps > 0 ? low : high;
    } else {
        const int span = high - low + 1;
        next = low + ((value - low + steps) % span + span) % span;
    }
    SetFieldValue(m_selected, next);
}

std::string TypedFields::FieldText(int field) const
{
    // Digits being typed appear as they are, without padding, so the user sees what has been
    // entered.
    if (field == m_selected && !m_typed.empty()) {
        return m_typed;
    }
    std::string text = std::to_string(FieldValue(field));
    std::size_t width = m_fields[static_cast<std::size_t>(field)].padded ? 2 : 1;
    if (Kind(field) == FieldKind::Year) {
        // A year always shows four digits, however many letters the format had: 99 appears as
        // "0099".
        width = 4;
    }
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

std::vector<TypedFields::Piece> TypedFields::Pieces() const
{
    std::vector<Piece> pieces;
    // Empty literals are left out, so the pieces joined in order give the whole text, and those
    // with a field number tell which field they show.
    if (!m_literalBefore.empty()) {
        pieces.push_back({m_literalBefore, -1});
    }
    for (int i = 0; i < FieldCount(); ++i) {
        pieces.push_back({FieldText(i), i});
        const std::string& after = m_fields[static_cast<std::size_t>(i)].literalAfter;
        if (!after.empty()) {
            pieces.push_back({after, -1});
        }
    }
    return pieces;
}

}  // namespace chronak
