// The texts of a list row's cells, in CP932: the market mark and the volume
// unit that the worker builds, and the cells that UpdateRow writes, with the
// dashes of a row without trading.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

#include "rows/RowValues.h"

namespace rows {

constexpr int kRowCells = 20; // 17 grid columns and three stored cells

// "    - " for price and volume cells, "      - " for the volume change.
extern const char kPriceDash[];
extern const char kVolumeChangeDash[];

// The two-byte market sign of an attribute's magnitude.
QByteArray marketSign(int magnitude);
// Sign, then "*" or a blank, then an optional "*".
QByteArray MarkText(int code, int8_t attribute);
// Volume unit and counting word, or "- ".
QByteArray UnitText(int code, const quor::IndexRecord& index, uint8_t barPeriod);

// Position in the date table of the previous week's (month's) date, from
// DayDates[0] on; 0 only when DayDates[0] is that date.
int FindPeriodStart(const market::DateTable& dates, uint8_t barPeriod);

// Whether the row shows dashes instead of its prices. Sets row.PeriodStartPos
// for week and month lists.
bool isNoTradeRow(RowValues& row, uint8_t barPeriod, const RowTables& tables);

// `value` right-aligned in `width` characters, never cut.
QByteArray rightAligned(int64_t value, int width);
QByteArray rightAligned(const QByteArray& text, int width);
// The fifth and sixth digits of a YYYYMMDD date, right-aligned in 2.
QByteArray monthDigits(int32_t date);

// What UpdateRow writes into one row: cell i holds its text when bit i of
// `written` is set; cells without the bit are left as they are (cell 4, the
// code, is AddRow's; cells 17..19 are written only when their tag is set).
struct RowCells {
    std::array<QByteArray, kRowCells> text;
    uint32_t written = 0;
    bool has(int cell) const { return (written >> cell) & 1u; }
    void set(int cell, QByteArray value)
    {
        text[size_t(cell)] = std::move(value);
        written |= 1u << cell;
    }
};

// The cells of UpdateRow for a computed row (sets row.PeriodStartPos).
RowCells updateRowCells(RowValues& row, uint8_t barPeriod, const RowTables& tables);

// The code cell of AddRow: the code's four characters ("0005", "7203", "130A").
QByteArray codeText(int code);
// The code a code cell holds: its four characters, blanks around them allowed,
// read by the one code parser; -1 for anything else (an empty row, a header).
int cellCode(const QByteArray& cell);

} // namespace rows
