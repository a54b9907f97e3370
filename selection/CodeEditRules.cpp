/*
 * Applies the rules for the two code edits: a key filter that judges the text the key would
 * produce, Enter's right-justification, the two hints, and readers that turn an edit's text into a
 * number or a code bound. readCodeBound tries integerValue first and parses letters through
 * quor::parseIssueCode only after that fails. codeBoundOrder maps bounds onto the codes' order
 * keys, so letter codes sort among plain numbers.
 */
#include "selection/CodeEditRules.h"

#include <limits>
#include <string>

#include "quor/issuecode.h"

namespace selection {

namespace {

// Only ASCII can be a code letter; the check below 128 stops the narrowing to char from folding a
// wider character onto an ASCII one.
bool isCodeLetter(QChar c) { return c.unicode() < 128 && quor::codeLetterIndex(char(c.unicode())) >= 0; }

int leadingBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return i;
}

// A code being typed: its letters at the second or fourth place only, and not at both.
bool lettersInPlace(const QString& text)
{
    // Leading blanks are skipped, so places count from the first typed character: in "  1A" the
    // letter is at index 1.
    const QString code = text.mid(leadingBlanks(text));
    int letters = 0;
    for (int i = 0; i < code.size(); ++i) {
        if (!isCodeLetter(code[i]))
            continue;
        if (i != 1 && i != 3)
            return false;
        ++letters;
    }
    // Two letters, each in an allowed place, as in "1A2B", still fail here.
    return letters <= 1;
}

} // namespace

std::optional<QChar> FilterCodeKey(QChar key, const QString& text, int position, int selectedLength)
{
    // DEL is what the Delete key types here; like backspace it edits, it inserts nothing.
    if (key.unicode() < 32 || key.unicode() == 127)
        return key;
    if (key.unicode() >= 'a' && key.unicode() <= 'z')
        key = key.toUpper();
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!digit && !isCodeLetter(key))
        return std::nullopt;
    // The length check uses the text less its selection, so overtyping a selected character in a
    // full four-character edit still passes.
    if (text.size() - selectedLength >= kCodeEditLength)
        return std::nullopt;
    // A text of digits has no letter to place: digits pass as they ever did.
    const QString after = text.left(position) + key + text.mid(position + selectedLength);
    // The check runs on the text as it would be once the key replaces the selection at `position`:
    // typing 'A' at 1 into "13" gives "1A3", with the letter in the second place, so it passes.
    if (!lettersInPlace(after))
        return std::nullopt;
    return key;
}

QString formatCodeOnEnter(const QString& text) { return text.rightJustified(kCodeEditLength, QLatin1Char(' ')); }

QString firstCodeHint(const QString& text) { return text + QString::fromUtf8("から表示開始"); }
QString lastCodeHint(const QString& text) { return text + QString::fromUtf8("まで表示"); }

std::optional<int32_t> integerValue(const QString& text)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // A text of blanks only, or a sign alone, is no number.
    if (i == n)
        return std::nullopt;
    int64_t value = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // The limit is INT32_MAX + 1, so "-2147483648" can still be read before the sign is
        // applied; checking after each digit keeps the 64-bit sum from overflowing on a long text.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

CodeBound readCodeBound(const QString& text)
{
    // A text that reads as an integer wins over any code reading.
    if (const auto number = integerValue(text))
        return {CodeBound::Form::Value, *number};
    const QString code = text.mid(leadingBlanks(text));
    bool letter = false;
    bool ascii = true;
    for (const QChar c : code) {
        letter = letter || c.isLetter();
        ascii = ascii && c.unicode() < 128;
    }
    // A text with no number and no letter, such as an empty edit, blanks or stray symbols, is
    // NoNumber, the default form.
    if (!letter)
        return {};
    // Non-ASCII letters, such as full-width ones, are refused before the text is converted for the
    // ASCII code parser.
    if (!ascii)
        return {CodeBound::Form::NotCode, 0};
    const std::string latin = code.toStdString();
    const quor::ParsedCode parsed = quor::parseIssueCode(latin);
    switch (parsed.form) {
    case quor::CodeForm::Code:
        return {CodeBound::Form::Value, parsed.code};
    case quor::CodeForm::ReservedForm:
        return {CodeBound::Form::ReservedForm, 0};
    case quor::CodeForm::NotCode:
        break;
    }
    return {CodeBound::Form::NotCode, 0};
}

QString codeBoundText(int32_t bound)
{
    if (!quor::isLetterCode(bound))
        return QString::number(bound);
    const quor::CodeText chars = quor::codeChars(bound);
    return QString::fromLatin1(chars.data(), qsizetype(chars.size()));
}

int64_t codeBoundOrder(int32_t bound)
{
    // Keys of held codes run from 0 ("0000") to below 100000 ("9Y99"); four-digit
    // codes' keys run as their numbers do, so numbers alone order as ever.
    constexpr int64_t kAboveEveryCode = 100000;
    static_assert(quor::codeOrderKey(quor::kCodeSpace - 1) < kAboveEveryCode);
    // A negative bound keeps its own value, which already lies below key 0.
    if (bound < 0)
        return bound;
    // A number that is no held code is shifted above every key while keeping its order among such
    // numbers.
    if (!quor::isHeldCode(bound))
        return kAboveEveryCode + bound;
    return quor::codeOrderKey(bound);
}

} // namespace selection
