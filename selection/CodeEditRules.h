// The two code edits of the selection dialog (first and last code): what a
// typed key may do, Enter's formatting, the hints, and how their text reads.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

namespace selection {

constexpr int kCodeEditLength = 4;

// A control character (DEL included) passes; otherwise only a digit, and only while the text
// less its selected part holds fewer than four characters.
bool FilterCodeKey(QChar key, int textLength, int selectedLength);

// Enter: the text right-aligned in a field of four ("%4s").
QString formatCodeOnEnter(const QString& text);

QString firstCodeHint(const QString& text); // text + "から表示開始"
QString lastCodeHint(const QString& text);  // text + "まで表示"

// The integer value of a text as the dialog reads its numbers: leading blanks,
// an optional sign, decimal digits, within 32 bits; anything else is no number.
std::optional<int32_t> integerValue(const QString& text);

} // namespace selection
