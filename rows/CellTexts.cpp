/*
 * Builds the CP932 byte texts of one list row's cells: the market mark, the volume unit with its
 * counting word, the code cell, and the full set of cells an update writes. All fixed CP932 texts
 * are converted once, in the shared Texts instance. updateRowCells first decides whether the row
 * had no trading, which also sets PeriodStartPos for week and month lists. It then fills price
 * cells with dashes or right-aligned numbers and flags each written cell in RowCells. cellCode
 * reads a code cell back for sorting and filtering.
 */
#include "rows/CellTexts.h"

#include <cstring>

#include "quor/issuecode.h"
#include "suite/Cp932.h"

namespace rows {

const char kPriceDash[] = "    - ";
const char kVolumeChangeDash[] = "      - ";

namespace {

// CP932 texts, converted once (function-local statics are thread-safe).
struct Texts {
    // Indexed by the attribute's magnitude; index 0 is the fallback sign for magnitudes with no
    // sign of their own.
    std::array<QByteArray, 11> signs;
    QByteArray userSeriesSign;
    std::array<QByteArray, 7> unitsByExponent;
    QByteArray man, juuman, hyakuman, sen;
    QByteArray mai, dollar, kabu;

    Texts()
    {
        const char* const signTexts[] = {"指", "大", "中", "小", "２", "マ", "阪", "HC", "名", "JQ", "外"};
        for (size_t i = 0; i < signs.size(); ++i)
            signs[i] = suite::cp932(signTexts[i]);
        userSeriesSign = suite::cp932("　");
        const char* const units[] = {"　一", "　十", "　百", "　千", "　万", "十万", "百万"};
        for (size_t i = 0; i < unitsByExponent.size(); ++i)
            unitsByExponent[i] = suite::cp932(units[i]);
        // These alias entries of the exponent table, so the digit path and the exponent path give
        // the same bytes for the same power.
        man = unitsByExponent[4];
        juuman = unitsByExponent[5];
        hyakuman = unitsByExponent[6];
        sen = unitsByExponent[3];
        mai = suite::cp932("枚");
        dollar = suite::cp932("＄");
        kabu = suite::cp932("株");
    }
};

const Texts& texts()
{
    static const Texts instance;
    return instance;
}

// Codes counted in 枚 (contracts) rather than 株 (shares).
bool countedInContracts(int code)
{
    // Bounds are inclusive; for example, 112 and 450 count in contracts, while 115 counts in
    // shares.
    const auto in = [code](int first, int last) { return code >= first && code <= last; };
    return in(110, 114) || in(120, 124) || in(130, 134) || in(140, 144) || in(150, 154) || in(160, 164) ||
           in(184, 187) || in(300, 699);
}

bool allPricesEqual(const RowValues& row)
{
    return row.LastClose == row.LastOpen && row.LastClose == row.LastHigh && row.LastClose == row.LastLow &&
           row.LastClose == row.PrevClose;
}

} // namespace

QByteArray marketSign(int magnitude)
{
    const Texts& t = texts();
    // Magnitudes 21..30 reuse the signs of 1..10; for example, 23 gives signs[3]. Anything else, 0
    // and 11..20 included, gets signs[0].
    if (magnitude >= 1 && magnitude <= 10)
        return t.signs[size_t(magnitude)];
    if (magnitude >= 21 && magnitude <= 30)
        return t.signs[size_t(magnitude - 20)];
    return t.signs[0];
}

QByteArray MarkText(int code, int8_t attribute)
{
    const int magnitude = std::abs(int(attribute));
    QByteArray text = marketSign(magnitude);
    // Codes 1281..1300 that fall back to signs[0] show the full-width blank instead.
    if (text == texts().signs[0] && code >= 1281 && code <= 1300)
        text = texts().userSeriesSign;
    // The first flag marks a magnitude above 10, and the second marks a negative attribute.
    // Attribute -23 therefore gives signs[3] followed by "**".
    text.append(magnitude > 10 ? '*' : ' ');
    if (attribute < 0)
        text.append('*');
    return text;
}

QByteArray UnitText(int code, const quor::IndexRecord& index, uint8_t barPeriod)
{
    const Texts& t = texts();
    // Every period other than 1 shifts the unit one power of ten up.
    const int longer = barPeriod != 1 ? 1 : 0;
    QByteArray text;
    if (index.UnitExponent != 255) {
        const int k = index.UnitExponent + longer;
        // Exponent 6 fits a daily list, but on a longer list it becomes 7, which is past the
        // table, so the cell shows "- ".
        if (k > 6)
            return QByteArrayLiteral("- ");
        text = t.unitsByExponent[size_t(k)];
    } else {
        // An exponent of 255 means the unit comes from the ASCII digit instead. For example, '2'
        // gives 2, the ten-thousands unit, on a daily list, and 3 on a longer one. Any n other
        // than 1..3 falls back to the thousands unit.
        const int n = int(index.UnitDigit) - int('0') + longer;
        text = n == 1 ? t.man : n == 2 ? t.juuman : n == 3 ? t.hyakuman : t.sen;
    }
    if (countedInContracts(code))
        text += t.mai;
    else if (code == 850)
        text += t.dollar;
    else
        text += t.kabu;
    return text;
}

int FindPeriodStart(const market::DateTable& dates, uint8_t barPeriod)
{
    // Period 2 looks for the previous week's date; every other period looks for the previous
    // month's.
    const int32_t previous = barPeriod == 2 ? dates.weekDate(1) : dates.monthDate(1);
    const int own = barPeriod == 2 ? quor::kWeekDatesStart + 1 : quor::kMonthDatesStart + 1;
    for (int i = 0; i < own; ++i)
        if (dates.Dates[size_t(i)] == previous)
            return i;
    // When the date is not found among the first `own` entries, `own` is returned, which counts as
    // a period start for isNoTradeRow.
    return own;
}

bool isNoTradeRow(RowValues& row, uint8_t barPeriod, const RowTables& tables)
{
    if (barPeriod == 1) {
        // On daily lists, a code inside the code space whose attribute is 0 never shows dashes,
        // even without volume.
        const bool index = row.CurrentCode >= 0 && row.CurrentCode < quor::kCodeSpace &&
                           tables.attributes[size_t(row.CurrentCode)] == 0;
        return row.LastVolume == 0 && !index && allPricesEqual(row);
    }
    row.PeriodStartPos = FindPeriodStart(tables.dates, barPeriod);
    // A period start of 0 means the previous period's date is the first entry, and such rows
    // always keep their prices.
    return row.PeriodStartPos >= 1 && row.LastVolume == 0 && allPricesEqual(row);
}

QByteArray rightAligned(const QByteArray& text, int width)
{
    if (text.size() >= width)
        return text;
    // Text as wide as or wider than `width` is returned whole, so a 7-digit number in a 6-wide
    // cell is never cut.
    return QByteArray(width - text.size(), ' ') + text;
}

QByteArray rightAligned(int64_t value, int width)
{
    return rightAligned(QByteArray::number(qlonglong(value)), width);
}

QByteArray monthDigits(int32_t date)
{
    // 20240315 gives "03". A number with fewer than five digits, such as 0, yields an empty slice
    // padded to "  ".
    return rightAligned(QByteArray::number(date).mid(4, 2), 2);
}

QByteArray codeText(int code)
{
    const quor::CodeText chars = quor::codeChars(code);
    return QByteArray(chars.data(), int(chars.size()));
}

int cellCode(const QByteArray& cell)
{
    const QByteArray text = cell.trimmed();
    // Four characters only: the service's five-character form is no cell's.
    if (text.size() != quor::kCodeTextLength)
        return -1;
    // Only the parser's plain code form counts; any other form it reports yields -1.
    const quor::ParsedCode parsed = quor::parseIssueCode(std::string_view(text.constData(), size_t(text.size())));
    return parsed.form == quor::CodeForm::Code ? parsed.code : -1;
}

RowCells updateRowCells(RowValues& row, uint8_t barPeriod, const RowTables& tables)
{
    const bool noTrade = isNoTradeRow(row, barPeriod, tables);
    const auto price = [noTrade](int32_t value) {
        // On a no-trade row every price cell, the volume included, becomes the six-wide dash.
        return noTrade ? QByteArray(kPriceDash) : rightAligned(value, 6);
    };
    RowCells cells;
    cells.set(5, row.MarkText);
    cells.set(6, QByteArray(row.IssueName, int(strnlen(row.IssueName, 12))));
    cells.set(7, price(row.LastOpen));
    cells.set(8, price(row.LastHigh));
    cells.set(9, price(row.LastLow));
    cells.set(10, price(row.LastClose));
    // A missing change shows the dash even on a traded row, and a present change still dashes on a
    // no-trade row through `price`.
    cells.set(11, row.Change == kNoChange ? QByteArray(kPriceDash) : price(row.Change));
    cells.set(12, price(row.LastVolume));
    cells.set(13, rightAligned(row.UnitText, 6));
    // The volume change is eight wide, so its dash is wider than the price dash.
    cells.set(14, row.VolumeChange == kNoChange || noTrade ? QByteArray(kVolumeChangeDash)
                                                           : rightAligned(row.VolumeChange, 8));
    // Cells 0..3 are always written, even on no-trade rows, as month digits and plain numbers.
    cells.set(0, monthDigits(row.PeriodHighDate));
    cells.set(1, rightAligned(row.PeriodHigh, 6));
    cells.set(2, monthDigits(row.PeriodLowDate));
    cells.set(3, rightAligned(row.PeriodLow, 6));
    cells.set(15, QByteArray::number(row.NewHighLow));
    cells.set(16, QByteArray::number(row.PriceLimit));
    // Cells 17..19 are set only when their flag is exactly 1; otherwise their bits stay clear, and
    // the grid keeps what it held.
    if (row.ExRights == 1)
        cells.set(17, QByteArrayLiteral("3"));
    if (row.HighLastYear == 1)
        cells.set(18, QByteArrayLiteral("10"));
    if (row.LowLastYear == 1)
        cells.set(19, QByteArrayLiteral("20"));
    return cells;
}

} // namespace rows
