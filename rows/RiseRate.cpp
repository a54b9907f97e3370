/*
 * Parses cells as signed whole numbers and derives the rise rate in exact integer hundredths of a
 * percent, with no floating point. Rounding uses floor division followed by half-to-even.
 * riseRateText formats the result as a fixed-width cell text.
 */
#include "rows/RiseRate.h"


namespace rows {

namespace {

// Whole numbers of cells are at most a few digits; anything longer is no
// value rather than an overflow.
constexpr int kMaxDigits = 15;

} // namespace

std::optional<int64_t> cellNumber(const QByteArray& cell)
{
    const QByteArray text = cell.trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const int digits = int(text.size()) - i;
    // A bare sign or an empty cell has zero digits and gives none. The cap of 15 digits keeps
    // value * 10 inside int64.
    if (digits < 1 || digits > kMaxDigits)
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<int64_t> riseRateHundredths(const QByteArray& closeCell, const QByteArray& changeCell,
                                          const QByteArray& adjustTag)
{
    if (adjustTag == "3")
        return std::nullopt;
    const std::optional<int64_t> close = cellNumber(closeCell);
    const std::optional<int64_t> change = cellNumber(changeCell);
    if (!close || !change)
        return std::nullopt;
    const int64_t previous = *close - *change;
    if (previous <= 0)
        return std::nullopt;
    // change * 10000 / previous, rounded half to even, in whole numbers.
    const int64_t scaled = *change * 10000;
    // C++ division truncates toward zero, so a negative remainder is shifted to make this a floor
    // division with a remainder in 0..previous-1.
    int64_t quotient = scaled / previous;
    int64_t remainder = scaled % previous;
    if (remainder < 0) {
        quotient -= 1;
        remainder += previous;
    }
    const int64_t twice = remainder * 2;
    // The remainder is compared with half the divisor, so exact halves go to the even quotient.
    // For close 20003 and change 3, previous is 20000 and 30000/20000 is 1 remainder 10000, an
    // exact half, so the odd 1 becomes 2 (0.02%).
    if (twice > previous || (twice == previous && (quotient % 2 != 0)))
        quotient += 1;
    return quotient;
}

QByteArray riseRateText(std::optional<int64_t> hundredths)
{
    if (!hundredths)
        return QByteArrayLiteral("     - ");
    const int64_t v = *hundredths;
    const int64_t magnitude = v < 0 ? -v : v;
    QByteArray text = QByteArray::number(qlonglong(magnitude / 100)) + '.' +
                      QByteArray::number(qlonglong(magnitude % 100)).rightJustified(2, '0');
    if (v < 0)
        text.prepend('-');
    // For -120, the text is "-1.20", padded to "  -1.20"; longer texts are returned uncut.
    return text.size() >= 7 ? text : QByteArray(7 - text.size(), ' ') + text;
}

} // namespace rows
