/*
 * Works out the print colours of the list grid. PrintCellColor picks the font or background colour
 * of one cell from related cells of its row, and FillPrintColors runs it over a CellColorTable.
 * MultiColorPieces splits a CP932 text into pieces coloured by a packed code, and LeadingNumber
 * reads the signed number at the start of a cell.
 */
#include "print/PrintColors.h"

#include "listwin/GridColumns.h"

namespace print {

using namespace listwin;

bool CellColorTable::create(int columns, int rows)
{
    // The table is released first, so a failed create leaves it empty rather than with its old
    // size.
    release();
    if (columns < 0 || rows < 0 || columns > MaxColumns || rows > MaxRows)
        return false;
    // Storage is column-major: cell (col, row) sits at col * rows + row. For example, with 5 rows,
    // (2, 3) is index 13.
    cells_.assign(size_t(columns) * size_t(rows), CellColor{});
    columns_ = columns;
    rows_ = rows;
    return true;
}

void CellColorTable::release()
{
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<CellColor>().swap(cells_);
    columns_ = rows_ = 0;
}

CellColor CellColorTable::at(int col, int row) const
{
    // Out-of-range reads give a default colour and out-of-range writes do nothing, so callers need
    // no bounds check.
    if (col < 0 || row < 0 || col >= columns_ || row >= rows_)
        return {};
    return cells_[size_t(col) * size_t(rows_) + size_t(row)];
}

void CellColorTable::set(int col, int row, const CellColor& color)
{
    if (col < 0 || row < 0 || col >= columns_ || row >= rows_)
        return;
    cells_[size_t(col) * size_t(rows_) + size_t(row)] = color;
}

MultiColor DecodeMultiColor(uint32_t code)
{
    MultiColor m;
    // Layout, from the code: base in bits 24-27, then three (position, colour) nibble pairs from
    // bit 20 down. For example, 0x03150000 gives base 3 and slot 0 with position 1, colour 5.
    m.base = int((code >> 24) & 0xF);
    for (int i = 0; i < 3; ++i) {
        const int shift = 20 - 8 * i;
        m.positions[i] = int((code >> shift) & 0xF);
        m.colors[i] = int((code >> (shift - 4)) & 0xF);
    }
    return m;
}

uint32_t PrintPalette(int index)
{
    static constexpr uint32_t palette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                             0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // Indices outside 0-15 give 0.
    return index >= 0 && index < 16 ? palette[index] : 0;
}

QColor colorFromRef(uint32_t colorref)
{
    // The low byte is red, the next green and the third blue, the same order as the colorref
    // constants used below.
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

namespace {

// Lead bytes of the CP932 characters a cell can hold; half-width kana
// (0xA1..0xDF) are characters of one byte and stand alone.
bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x84) || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEE);
}

uint32_t colorAt(const MultiColor& m, int position)
{
    for (int i = 0; i < 3; ++i)
        if (m.positions[i] != 0 && m.positions[i] == position)
            return PrintPalette(m.colors[i]);
    return PrintPalette(m.base);
}

// Byte n (from 1), 0 beyond the text.
char byteAt(const QByteArray& s, int n) { return n >= 1 && n <= s.size() ? s[n - 1] : '\0'; }

bool contains(const QByteArray& s, const char* what) { return s.contains(what); }

} // namespace

std::vector<ColoredPiece> MultiColorPieces(const QByteArray& text, uint32_t code)
{
    const MultiColor m = DecodeMultiColor(code);
    std::vector<ColoredPiece> pieces;
    for (int i = 0; i < text.size(); ++i) {
        const int position = i + 1;
        // A lead byte as the last byte of the text has no second byte, so it is coloured alone.
        if (isLeadByte(uchar(text[i])) && i + 1 < text.size()) {
            // A double-byte character stays whole, in the colour of its second byte.
            pieces.push_back({text.mid(i, 2), colorAt(m, position + 1)});
            ++i;
        } else {
            pieces.push_back({text.mid(i, 1), colorAt(m, position)});
        }
    }
    return pieces;
}

int64_t LeadingNumber(const QByteArray& text)
{
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < (int64_t(1) << 56)) // only the sign matters beyond this
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

CellColor PrintCellColor(int col, const RowCellReader& cell)
{
    CellColor e;
    switch (col) {
    case ColMark: {
        const QByteArray mark = cell(ColMark);
        // Bytes 3 and 4 of the mark (counted from 1) select the colour; text too short reads as
        // '\0', which is not a star.
        const bool star3 = byteAt(mark, 3) == '*';
        const bool star4 = byteAt(mark, 4) == '*';
        e.FontColor = colorref::Black;
        if (star3 && star4)
            e.FontColor = MarkRedGreen;
        else if (!star3 && star4)
            e.FontColor = MarkBlackGreen;
        else if (star3)
            e.FontColor = colorref::Red;
        break;
    }
    case ColPeriodHighMonth:
        if (contains(cell(CellHighYearTag), "10"))
            e.FontColor = colorref::Fuchsia;
        break;
    case ColPeriodLowMonth:
        if (contains(cell(CellLowYearTag), "20"))
            e.FontColor = colorref::Blue;
        break;
    case ColCode:
    case ColName:
        if (contains(cell(ColMark), "*"))
            e.FontColor = colorref::Lime;
        break;
    case ColHigh:
        if (cell(ColHighLowFlag) == "1")
            e.FontColor = colorref::Fuchsia;
        break;
    case ColLow:
        if (cell(ColHighLowFlag) == "2")
            e.FontColor = colorref::Aqua;
        break;
    case ColClose: {
        const QByteArray flag = cell(ColCloseFlag);
        if (flag == "1")
            e.BrushColor = colorref::Fuchsia;
        else if (flag == "2")
            e.BrushColor = colorref::Aqua;
        break;
    }
    case ColChange:
    case ColVolumeChange: {
        // A change cell whose adjust tag contains "3" keeps the default colour and no sign colour.
        if (col == ColChange && contains(cell(CellAdjustTag), "3"))
            break;
        const int64_t v = LeadingNumber(cell(col));
        e.FontColor = v < 0 ? colorref::Aqua : v == 0 ? colorref::Black : colorref::Fuchsia;
        break;
    }
    default:
        break;
    }
    return e;
}

bool FillPrintColors(CellColorTable& table, int columns, int rows, const GridCellReader& cell)
{
    if (!table.create(columns, rows))
        return false;
    // Row 0 is skipped and keeps default colours; only columns up to ColVolumeChange that exist in
    // the grid are filled.
    for (int row = 1; row < rows; ++row) {
        const RowCellReader rowCell = [&cell, row](int col) { return cell(col, row); };
        for (int col = 0; col <= ColVolumeChange && col < columns; ++col)
            table.set(col, row, PrintCellColor(col, rowCell));
    }
    return true;
}

} // namespace print
