// The fields of a date or time picker as a person types into them, with the rules both
// front-ends share: digits fill the selected field and a full field moves on, a separator moves
// to the next field of the same picker, a year of one or two digits is read as Windows reads it,
// and the value is checked as a whole only once it is asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/calendar.h"
#include "platform/api/win_types.h"

namespace chronak {

// Windows' default for the last year a two-digit year can stand for.
inline constexpr int kTwoDigitYearMax = 2029;

// The year of the hundred that end with twoDigitYearMax whose last two digits these are.
int YearFromTwoDigits(int lastDigits, int twoDigitYearMax = kTwoDigitYearMax);

enum class FieldKind { Day, Month, Year, Hour, Minute, Second };

class TypedFields {
public:
    // A piece of the picker's text: a field's text, or literal text between fields (field -1).
    struct Piece {
        std::string text;  // UTF-8
        int field = -1;
    };

    // The picture of a date or time in the letters Windows and Qt share: d, dd, M, MM, y...,
    // H, HH, h, hh, m, mm, s, ss; 'quoted' and any other text stands as it is.
    explicit TypedFields(std::string_view format);

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    FieldKind Kind(int field) const { return m_fields[static_cast<std::size_t>(field)].kind; }
    int Selected() const { return m_selected; }
    bool IsDate() const;

    // Shows st's fields; nothing stays half typed.
    void Set(const SYSTEMTIME& st);
    // The value with this picker's fields over the part it does not show (kept from Set), or
    // none when they name no day or no time of day. Digits still being typed do not count:
    // EndTyping first.
    std::optional<SYSTEMTIME> Value() const;
    // What the fields hold, whether or not they name a day or a time.
    const SYSTEMTIME& Fields() const { return m_value; }

    // The years the arrow keys step through.
    void SetYearRange(int first, int last);

    // Takes the digits typed into the selected field as its value.
    void EndTyping();
    void Select(int field);
    // Left and Right: the neighbouring field, round the end.
    void SelectNeighbour(int direction);
    void TypeDigit(int digit);
    // False for a character that is no separator of this picker (it changes nothing).
    bool TypeSeparator(char32_t character);
    // The last digit typed into the selected field taken back; false when none is being typed.
    bool TypeBackspace();
    // Up and Down: the selected field's value, round its range (the year stops at its range).
    void Step(int steps);

    bool IsTyping() const { return !m_typed.empty(); }
    std::vector<Piece> Pieces() const;

private:
    struct Field {
        FieldKind kind;
        bool padded;  // shown with a leading zero
        std::string literalAfter;
    };

    int Width(int field) const;
    int FieldValue(int field) const;
    void SetFieldValue(int field, int value);
    std::string FieldText(int field) const;

    std::string m_literalBefore;
    std::vector<Field> m_fields;
    SYSTEMTIME m_value{1970, 1, 4, 1, 0, 0, 0, 0};
    int m_selected = 0;
    std::string m_typed;     // the digits typed into the selected field so far
    bool m_advanced = false;  // the selection came here because the field before was full
    int m_firstYear = 1601;
    int m_lastYear = 9999;
};

}  // namespace chronak
