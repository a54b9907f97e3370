// Print colours of a list grid's cells: the colour table, the multi-colour
// code of the market mark, the palette, and the rules that set the entries
// from the cells of a row.
#pragma once

#include <QByteArray>
#include <QColor>
#include <cstdint>
#include <functional>
#include <vector>

namespace print {

constexpr uint32_t ColorUnset = 0x7FFFFFFF;

// Windows COLORREF values (0x00BBGGRR).
namespace colorref {
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Lime = 0x00FF00;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Aqua = 0xFFFF00;
constexpr uint32_t Fuchsia = 0xFF00FF;
} // namespace colorref

// Base red with byte 4 green, and base black with byte 4 green.
constexpr uint32_t MarkRedGreen = 0xF9420000;
constexpr uint32_t MarkBlackGreen = 0xF0420000;

struct CellColor {
    uint32_t FontColor = ColorUnset;
    uint32_t BrushColor = ColorUnset;
    bool operator==(const CellColor&) const = default;
};

// Entries for the cells of one grid only (at most 100 columns × 10000 rows),
// created before a print and released after it.
class CellColorTable {
public:
    static constexpr int MaxColumns = 100;
    static constexpr int MaxRows = 10000;

    // False (and no entries) when the grid does not fit the bounds.
    bool create(int columns, int rows);
    void release();
    bool empty() const { return cells_.empty(); }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Unset for a cell without an entry.
    CellColor at(int col, int row) const;
    void set(int col, int row, const CellColor& color);

private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<CellColor> cells_;
};

inline bool IsMultiColorCode(uint32_t value) { return (value & 0xF0000000u) == 0xF0000000u; }

struct MultiColor {
    int base = 0;
    int positions[3] = {0, 0, 0}; // byte positions from 1; 0 unused
    int colors[3] = {0, 0, 0};
};
MultiColor DecodeMultiColor(uint32_t code);

// Colour index 0..15 to COLORREF; black for any other index.
uint32_t PrintPalette(int index);
QColor colorFromRef(uint32_t colorref);

// A piece of a multi-colour text drawn with one text-out: a single byte or
// a whole double-byte character, in the colour chosen at its last byte.
struct ColoredPiece {
    QByteArray bytes;
    uint32_t color = 0; // COLORREF
    bool operator==(const ColoredPiece&) const = default;
};
std::vector<ColoredPiece> MultiColorPieces(const QByteArray& text, uint32_t code);

// The whole number a text begins with after leading blanks (0 without digits).
int64_t LeadingNumber(const QByteArray& text);

using RowCellReader = std::function<QByteArray(int col)>;
// The entry of column col (0..14) of a data row from that row's cells.
CellColor PrintCellColor(int col, const RowCellReader& cell);

// Entries for every cell of a grid: columns 0..14 of rows 1..rows-1 by the
// rules, the header row and other columns unset. False when the grid does
// not fit the table.
using GridCellReader = std::function<QByteArray(int col, int row)>;
bool FillPrintColors(CellColorTable& table, int columns, int rows, const GridCellReader& cell);

} // namespace print
