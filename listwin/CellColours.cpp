/*
 * Colours for the list grid's cells. cellPaint chooses the colours for a column from the bytes the
 * reader returns for that row's cells, including flag columns 15 to 19. It splits a cell into
 * coloured pieces, sometimes with a background brush or stored text. isPaintedColumn gives the
 * columns that cellPaint has a case for, and isRepaintedRow bounds which rows are redrawn.
 * closingSteps decides where the current row goes, and useListColours sets the palette these
 * colours were picked against.
 */
#include "listwin/CellColours.h"

namespace listwin {

namespace {

using namespace colorref;

// The "ｹ" of an ex-rights bar (a half-width katakana, one byte in CP932).
const QByteArray kExRightsMark = QByteArrayLiteral("[\xB9]");
// Five spaces, then the same mark byte; column 11 shows this in place of its text for an ex-rights
// bar.
const QByteArray kExRightsChange = QByteArrayLiteral("     \xB9");

PaintColour pick(bool selected, ColorRef onSelected, ColorRef otherwise)
{
    return PaintColour::fixed(selected ? onSelected : otherwise);
}

// Follows the palette instead of a fixed colour: the window colour on a selected row, the window
// text colour otherwise.
PaintColour windowPair(bool selected)
{
    return selected ? PaintColour::window() : PaintColour::windowText();
}

// Writes at pieceCount and advances it. The cells here add one piece each, except markCell, which
// adds two.
void addPiece(CellPaint& p, QByteArray bytes, PaintColour colour)
{
    p.pieces[p.pieceCount++] = TextPiece{std::move(bytes), colour};
}

// Flags the paint as drawn here. Cases that return {} do not set this flag.
CellPaint repainted()
{
    CellPaint p;
    p.repaint = true;
    return p;
}

// Byte n of s counting from 1; 0 past the end.
char byteAt(const QByteArray& s, int n)
{
    // For s = "ab*", n = 3 gives '*', while n = 0 or n = 4 gives '\0'.
    return n >= 1 && n <= s.size() ? s[n - 1] : '\0';
}

// With "x**y" (stars at bytes 3 and 4) the head is red. With "xy *" (a star only at byte 4) it is
// black, or white when selected. A star at byte 3 but not 4 gives red only if no earlier star
// exists, so "*x*" falls through to {}. Bytes 1 to 3 take the head colour and the rest take lime
// or green.
CellPaint markCell(const QByteArray& s, bool selected)
{
    const bool star3 = byteAt(s, 3) == '*';
    const bool star4 = byteAt(s, 4) == '*';
    PaintColour head;
    if (star3 && star4)
        head = PaintColour::fixed(Red);
    else if (s.contains('*') && !star3 && star4)
        head = pick(selected, White, Black);
    else if (s.indexOf('*') == 2)
        head = PaintColour::fixed(Red);
    else
        return {};
    CellPaint p = repainted();
    addPiece(p, s.left(3), head);
    addPiece(p, s.mid(3), pick(selected, Lime, Green));
    return p;
}

// Both branches add one leading byte, '*' or ' ', so the text keeps the same width either way.
CellPaint monthCell(const QByteArray& text, bool earlierYear, ColorRef onSelected, ColorRef otherwise,
                    bool selected)
{
    CellPaint p = repainted();
    if (earlierYear)
        addPiece(p, '*' + text, pick(selected, onSelected, otherwise));
    else
        addPiece(p, ' ' + text, windowPair(selected));
    return p;
}

} // namespace

QColor colorFromColorRef(ColorRef value)
{
    // Red sits in the low byte, green in the next and blue in the third, so 0x00FF8000 gives red
    // 0x00, green 0x80 and blue 0xFF. Higher bits are ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void useListColours(QPalette& palette)
{
    struct RoleColour {
        QPalette::ColorRole role;
        QColor active;   // also inactive
        QColor disabled;
    };
    // Qt's light default for all but the selection; the navy selection the
    // colours' selected forms were chosen for.
    const RoleColour colours[] = {
        {QPalette::Base, QColor(255, 255, 255), QColor(239, 239, 239)},
        {QPalette::Text, QColor(0, 0, 0), QColor(190, 190, 190)},
        {QPalette::Button, QColor(239, 239, 239), QColor(239, 239, 239)},
        {QPalette::ButtonText, QColor(0, 0, 0), QColor(190, 190, 190)},
        {QPalette::Mid, QColor(184, 184, 184), QColor(184, 184, 184)},
        {QPalette::Highlight, QColor(0, 0, 128), QColor(145, 145, 145)},
        {QPalette::HighlightedText, QColor(255, 255, 255), QColor(255, 255, 255)},
    };
    for (const RoleColour& c : colours) {
        palette.setColor(QPalette::Active, c.role, c.active);
        palette.setColor(QPalette::Inactive, c.role, c.active);
        palette.setColor(QPalette::Disabled, c.role, c.disabled);
    }
}

bool isPaintedColumn(int col)
{
    switch (col) {
    case 0: case 2: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 14:
        return true;
    default:
        return false;
    }
}

bool isRepaintedRow(int row, int rowCount, int topRow, int visibleRowCount)
{
    // Row 0 is never included. With topRow 10 and 20 visible rows, rows 10 to 33 qualify. The
    // 64-bit sum keeps a large topRow from overflowing.
    return row >= 1 && row < rowCount && row >= topRow && int64_t(row) <= int64_t(topRow) + visibleRowCount + 3;
}

// Skips spaces and one sign, then reads digits; the first nonzero digit decides the result. "
// -0012" gives -1, "+000" gives 0, and " 0.5" gives 0 because reading stops at the '.'.
int leadingNumberSign(const QByteArray& text)
{
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (text[i] != '0')
            return sign;
    return 0;
}

CellPaint cellPaint(int col, const RowCellReader& cell, bool selected, bool current)
{
    switch (col) {
    case 5:
        return markCell(cell(5), selected);
    case 0:
        // An earlier year is flagged by cell 18 being "10" for column 0, and by cell 19 being "20"
        // for column 2.
        return monthCell(cell(0), cell(18) == "10", Fuchsia, Fuchsia, selected);
    case 2:
        return monthCell(cell(2), cell(19) == "20", Aqua, Blue, selected);
    case 4:
    case 6: {
        // Columns 4 and 6 are coloured only while the mark cell holds a star.
        if (!cell(5).contains('*'))
            return {};
        CellPaint p = repainted();
        addPiece(p, cell(col), pick(selected, Lime, Green));
        return p;
    }
    case 8:
    case 9: {
        const QByteArray flag = cell(15);
        PaintColour colour = PaintColour::asGrid();
        if (col == 8 && flag == "1")
            colour = PaintColour::fixed(Fuchsia);
        else if (col == 9 && flag == "2")
            // Blue does not read on the selection, which may hold more rows than the current one.
            colour = PaintColour::fixed(current || selected ? Aqua : Blue);
        CellPaint p = repainted();
        addPiece(p, cell(col), colour);
        return p;
    }
    // A limit in cell 16 colours the background. Otherwise, for an ex-rights bar (cell 17 is "3"),
    // only the stored text gains the mark, once; the drawn piece stays as is.
    case 10: {
        const QByteArray text = cell(10);
        const QByteArray limit = cell(16);
        CellPaint p = repainted();
        p.textRect = true;
        PaintColour font = PaintColour::asGrid();
        if (limit == "1") {
            p.brush = PaintColour::fixed(Fuchsia);
        } else if (limit == "2") {
            p.brush = PaintColour::fixed(Aqua);
            font = pick(selected, Blue, Black);
        } else if (cell(17) == "3" && !text.endsWith(kExRightsMark)) {
            p.storedText = text + kExRightsMark;
        }
        addPiece(p, text, font);
        return p;
    }
    case 11:
    case 14: {
        CellPaint p = repainted();
        if (col == 11 && cell(17) == "3") {
            addPiece(p, kExRightsChange, PaintColour::asGrid());
            return p;
        }
        const QByteArray text = cell(col);
        const int sign = leadingNumberSign(text);
        // Negative values are blue (aqua when selected), zero takes the window colours, and
        // positive values are fuchsia.
        PaintColour colour = sign < 0 ? pick(selected, Aqua, Blue)
                           : sign == 0 ? windowPair(selected)
                                       : PaintColour::fixed(Fuchsia);
        addPiece(p, text, colour);
        return p;
    }
    default:
        return {};
    }
}

ClosingSteps closingSteps(const ClosingInput& in)
{
    ClosingSteps out;
    out.rangeSelect = in.registrationEnabled && in.printEnabled;
    // The current row counts as visible up to and including topRow + visibleRowCount. Forward
    // takes it to the top row and backward to the last visible row; when both are down, forward
    // wins.
    const bool outOfSight =
        in.currentRow < in.topRow || int64_t(in.currentRow) > int64_t(in.topRow) + in.visibleRowCount;
    if (outOfSight && in.forwardDown)
        out.currentRow = in.topRow;
    else if (outOfSight && in.backwardDown)
        out.currentRow = in.topRow + in.visibleRowCount - 1;
    return out;
}

} // namespace listwin
