/*
 * Widget-free rules for the speed and step dialog. secondsPerRowText formats milliseconds as
 * seconds. readDecimal checks its own grammar before handing the digits to std::from_chars.
 * roundHalfEven turns a reading into a saturated 32-bit value. speedAtOk and stepAtOk combine
 * these into the values OK stores, and fall back to the dialog's opening values when an edit holds
 * no number.
 */
#include "listwin/SpeedDialogRules.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace listwin {

QString secondsPerRowText(int32_t milliSecPerRow)
{
    const float seconds = float(milliSecPerRow) / 1000.0f;
    // 5 is a minimum width, so larger values grow: 123456 gives "123.456".
    return QString::asprintf("%*.*f", 5, 3, double(seconds));
}

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<double> readDecimal(const QString& text)
{
    // Only leading spaces are skipped. Tabs, and any trailing blank, fail the grammar.
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    // Only ASCII can form a number; anything else fails the grammar below.
    const std::string s = text.mid(start).toStdString();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // The sign is left out of the text given to from_chars and applied at the end, because
    // from_chars does not accept a leading '+'.
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    // ".5" and "5." pass this check; "." and an empty text do not.
    if (digits == 0)
        return std::nullopt;
    bool positiveExponent = true;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            positiveExponent = s[i++] == '+';
        size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;

    double value = 0;
    const char* first = s.data() + numberStart;
    const char* last = s.data() + s.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // On out-of-range, from_chars leaves the value unset, so it is assigned here. "1e400" reads as
    // infinity, "1e-400" as 0, and a very long digit string with no exponent as infinity.
    if (error == std::errc::result_out_of_range)
        value = positiveExponent ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || end != last)
        return std::nullopt;
    return negative ? -value : value;
}

int32_t roundHalfEven(double value)
{
    // NaN gives 0. Infinity saturates in the checks below.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    // Example: 2.5 rounds to 2 and 3.5 rounds to 4.
    const double rounded = std::nearbyint(value); // the default rounding: to nearest, ties to even
    // Values beyond the range saturate; for example 3e9 gives 2147483647.
    if (rounded <= lowest)
        return std::numeric_limits<int32_t>::min();
    if (rounded >= highest)
        return std::numeric_limits<int32_t>::max();
    return int32_t(rounded);
}

QString speedHint(const QString& edit1Text) { return edit1Text + QStringLiteral("秒に１行移動"); }
QString stepHint(const QString& edit2Text) { return edit2Text + QStringLiteral("行毎に移動"); }

SpeedChoice speedAtOk(bool fastest, const QString& edit1Text, int32_t initialMilliSecPerRow)
{
    SpeedChoice choice;
    if (fastest) {
        choice.milliSecPerRow = 1;
        choice.speedSw = false;
        return choice;
    }
    choice.speedSw = true;
    const std::optional<double> seconds = readDecimal(edit1Text);
    if (!seconds) {
        // The edit shows the opening value again, cut to five characters: 123456 ms gives
        // "123.456", which is shown as "123.4".
        choice.edit1Text = secondsPerRowText(initialMilliSecPerRow).left(5);
        choice.milliSecPerRow = initialMilliSecPerRow;
        return choice;
    }
    // Zero, negative and tiny readings become 0.001 s, which is 1 ms. "1.5" gives 1500 ms, and an
    // infinite reading saturates at the int32 maximum.
    const double x = *seconds < 0.001 ? 0.001 : *seconds;
    choice.milliSecPerRow = roundHalfEven(x * 1000.0);
    return choice;
}

StepChoice stepAtOk(const QString& edit2Text, int32_t initialStep)
{
    StepChoice choice;
    // The length is checked before parsing. A text such as "12345" gives 1000 and puts the opening
    // step back in the edit.
    if (edit2Text.size() > kLongestStepText) {
        choice.edit2Text = QString::number(initialStep);
        choice.step = kStepForLongText;
        return choice;
    }
    const std::optional<double> rows = readDecimal(edit2Text);
    if (!rows) {
        choice.edit2Text = QString::number(initialStep);
        choice.step = initialStep;
        return choice;
    }
    // Zero, negative and fractional readings pass through rounded, so "2.5" gives 2 and "-3" gives
    // -3.
    choice.step = roundHalfEven(*rows);
    return choice;
}

} // namespace listwin
