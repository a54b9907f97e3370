/*
 * Maps sortable list columns to their names and kinds, and turns a row's cell into a comparable
 * key. The column table is built once; the two lookups walk it linearly and return copies. rankKey
 * reads cells through the caller's CellReader. It computes the rate column from the close, change
 * and ex-rights cells. Number cells are parsed as whole numbers, code cells use the code order
 * key, and text cells drop CP932 blanks at both ends.
 */
#include "rows/RankColumn.h"

#include "rows/CellTexts.h"
#include "rows/RiseRate.h"
#include "quor/issuecode.h"

namespace rows {

namespace {

bool isLeadByte(unsigned char c)
{
    // These are the CP932 lead-byte ranges; a byte in them starts a two-byte character.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The text without the blanks around it, half-width or full-width ("　", 81 40
// in CP932), walked a character at a time so that a trail byte is never
// taken for a blank.
QByteArray withoutBlanks(const QByteArray& cell)
{
    int begin = -1;
    int end = 0;
    for (int i = 0; i < cell.size();) {
        const auto c = static_cast<unsigned char>(cell[i]);
        // A lead byte in the last position has no trail byte, so it is treated as a single byte.
        const int width = isLeadByte(c) && i + 1 < cell.size() ? 2 : 1;
        const bool blank = width == 1 ? (c == ' ' || c == '\t')
                                      : (c == 0x81 && static_cast<unsigned char>(cell[i + 1]) == 0x40);
        if (!blank) {
            if (begin < 0)
                begin = i;
            end = i + width;
        }
        i += width;
    }
    // An all-blank or empty cell gives an empty result; otherwise the span runs from the first to
    // the last non-blank character.
    return begin < 0 ? QByteArray() : cell.mid(begin, end - begin);
}

} // namespace

const std::vector<RankColumn>& rankColumns()
{
    // The rate entry uses kRateCell rather than a grid column; cells 15..19 have no entry, so
    // rankColumn returns none for them.
    static const std::vector<RankColumn> columns = {
        {0, "phmonth", RankKind::Number}, {1, "phigh", RankKind::Number},  {2, "plmonth", RankKind::Number},
        {3, "plow", RankKind::Number},    {4, "code", RankKind::Code},     {5, "mark", RankKind::Text},
        {6, "name", RankKind::Text},      {7, "open", RankKind::Number},   {8, "high", RankKind::Number},
        {9, "low", RankKind::Number},     {10, "close", RankKind::Number}, {11, "change", RankKind::Number},
        {12, "volume", RankKind::Number}, {13, "unit", RankKind::Text},    {14, "vchange", RankKind::Number},
        {kRateCell, "rate", RankKind::Number}};
    return columns;
}

std::optional<RankColumn> rankColumn(int cell)
{
    for (const RankColumn& c : rankColumns())
        if (c.cell == cell)
            return c;
    return std::nullopt;
}

std::optional<RankColumn> rankColumnNamed(const QString& name)
{
    for (const RankColumn& c : rankColumns())
        if (name == QLatin1String(c.name))
            return c;
    return std::nullopt;
}

RankKey rankKey(const RankColumn& column, const CellReader& cells, int row)
{
    RankKey key;
    if (column.cell == kRateCell) {
        // Cell 10 is the close, 11 the change, and 17 the ex-rights tag; the rate cell's own text
        // is never parsed.
        const auto rate = riseRateHundredths(cells(10, row), cells(11, row), cells(17, row));
        key.has = rate.has_value();
        key.number = rate.value_or(0);
        return key;
    }
    const QByteArray cell = cells(column.cell, row);
    switch (column.kind) {
    case RankKind::Number: {
        // A painted list marks an ex-rights close with "[ｹ]"; the number is before it.
        static const QByteArray exRightsMark = QByteArrayLiteral("[\xB9]");
        // The suffix is cut before parsing, so "  1234[mark]" reads as 1234, while any other
        // trailing text makes the key absent.
        const auto n = cellNumber(cell.endsWith(exRightsMark) ? cell.chopped(exRightsMark.size()) : cell);
        key.has = n.has_value();
        key.number = n.value_or(0);
        break;
    }
    case RankKind::Code: {
        const int code = cellCode(cell);
        key.has = code >= 0;
        // Rows are ordered by quor::codeOrderKey rather than by the numeric code itself.
        key.number = key.has ? quor::codeOrderKey(code) : 0;
        break;
    }
    case RankKind::Text:
        key.text = withoutBlanks(cell);
        // A lone "-" counts as no value, just like an empty cell, so dashed rows sort last.
        key.has = !key.text.isEmpty() && key.text != "-";
        break;
    }
    return key;
}

} // namespace rows
