// The two code edits of the selection dialog (first and last code): what a
// typed key may do, Enter's formatting, the hints, and how their text reads.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

namespace selection {

constexpr int kCodeEditLength = 4;

// What a typed key puts into a code edit whose text is `text`, with the key
// going in at `position` over `selectedLength` selected characters; empty when
// the key is dropped. A control character (DEL included) passes as it is. A
// digit, or a letter of the codes (quor/issuecode.h), passes only while the
// text less its selected part holds fewer than four characters and, when a
// letter is in it, the text it makes (less leading blanks) keeps the letter at
// the second or fourth place and holds no second letter. A lower-case letter
// goes in as its capital: the codes know only capitals, and users type them
// without Shift.
std::optional<QChar> FilterCodeKey(QChar key, const QString& text, int position, int selectedLength);

// Enter: the text right-aligned in a field of four ("%4s").
QString formatCodeOnEnter(const QString& text);

QString firstCodeHint(const QString& text); // text + "から表示開始"
QString lastCodeHint(const QString& text);  // text + "まで表示"

// The integer value of a text as the dialog reads its numbers: leading blanks,
// an optional sign, decimal digits, within 32 bits; anything else is no number.
std::optional<int32_t> integerValue(const QString& text);

// What a code edit's text reads as, a bound of the code range.
struct CodeBound {
    enum class Form {
        Value,        // `value` is the bound: the text's integer value, or a code with
                      // letters as the number it is held as ("130A" -> 14371)
        NoNumber,     // no number and no letter (an emptied edit)
        NotCode,      // letters that make no code ("1A", "130a", "13A0")
        ReservedForm, // a code with two letters ("9A7A"): not held by this version
    };
    Form form = Form::NoNumber;
    int32_t value = 0;
};
CodeBound readCodeBound(const QString& text);

// The text a code edit opens with for a stored bound: a code with letters as
// its four characters, any other number in decimal as ever.
QString codeBoundText(int32_t bound);

// Orders bounds and codes as the codes' four characters do (quor::codeOrderKey):
// 1309 < 130A (14371) < 1310. A number that is no held code keeps its place
// among the numbers: one below 0 comes before every code, 10000 and above after
// every code; bounds of numbers alone compare as their numbers.
int64_t codeBoundOrder(int32_t bound);

} // namespace selection
