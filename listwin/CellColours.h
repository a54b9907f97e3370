// The colours of a list row: which of the grid's painted cells get drawn
// again, in which colours and pieces, from the cells of the row alone. No
// widget here: the list window's painter turns the result into drawing.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <cstdint>
#include <functional>
#include <optional>

namespace listwin {

// 0x00BBGGRR, as the colour values of the list are written.
using ColorRef = uint32_t;
QColor colorFromColorRef(ColorRef value);

namespace colorref {
constexpr ColorRef Red = 0x0000FF;
constexpr ColorRef Green = 0x008000;
constexpr ColorRef Lime = 0x00FF00;
constexpr ColorRef Black = 0x000000;
constexpr ColorRef White = 0xFFFFFF;
constexpr ColorRef Blue = 0xFF0000;
constexpr ColorRef Aqua = 0xFFFF00;
constexpr ColorRef Fuchsia = 0xFF00FF;
} // namespace colorref

// The list's own colours, whatever the desktop's palette: the colours above
// were made for a white background under black text and a navy selection
// under white text, and many of them do not read on a dark background or a
// light blue selection. Sets the roles the grid paints with (background,
// text, header, lines, selection) in every colour group; a default light
// palette keeps its look but for the selection.
void useListColours(QPalette& palette);

// A colour to draw with: a fixed value, one of the two palette colours, or
// whatever the grid's standard drawing set on the canvas.
struct PaintColour {
    enum Kind : uint8_t { Fixed, Window, WindowText, AsGrid };
    Kind kind = AsGrid;
    ColorRef value = 0;

    static PaintColour fixed(ColorRef v) { return {Fixed, v}; }
    static PaintColour window() { return {Window, 0}; }
    static PaintColour windowText() { return {WindowText, 0}; }
    static PaintColour asGrid() { return {AsGrid, 0}; }
    friend bool operator==(const PaintColour&, const PaintColour&) = default;
};

struct TextPiece {
    QByteArray bytes;   // CP932
    PaintColour colour; // font colour
};

// How one cell is painted over the standard drawing.
struct CellPaint {
    bool repaint = false;  // false: the standard drawing stays
    PaintColour brush;     // the brush before the text (AsGrid: as the grid left it)
    bool textRect = false; // the text fills the cell with the brush as it draws
    // Drawn in order at (left + 2, top + 2), the second at the first's width.
    TextPiece pieces[2];
    int pieceCount = 0;
    // The one stored change: the cell's new text.
    std::optional<QByteArray> storedText;
};

// The row a cell belongs to, read one cell at a time (cell indexes of the grid).
using RowCellReader = std::function<QByteArray(int col)>;

// The ten columns the painter draws again; the others keep the standard
// drawing and skip the closing steps as well.
bool isPaintedColumn(int col);
// Rows worth repainting: data rows from the top visible row to three beyond
// what is fully visible.
bool isRepaintedRow(int row, int rowCount, int topRow, int visibleRowCount);

// `selected`: within the selection; `current`: the current row (always
// selected in the grid, taken as such here).
CellPaint cellPaint(int col, const RowCellReader& cell, bool selected, bool current);

// The whole number a change text begins with, after leading blanks; only its
// sign counts (-1, 0, 1), so a long text cannot overflow. No digits: 0.
int leadingNumberSign(const QByteArray& text);

// The closing steps of a repaint: range selection, and the current row that
// comes back into view when the user has scrolled away from it while the list
// moves (the top visible row forward, the last fully visible one backward).
struct ClosingSteps {
    bool rangeSelect = false;
    std::optional<int> currentRow;
};
struct ClosingInput {
    bool registrationEnabled = false; // ToolbarButton9710
    bool printEnabled = false;        // ToolbarButton9715
    bool forwardDown = false;         // ToolbarButton974
    bool backwardDown = false;        // ToolbarButton977
    int currentRow = 1;
    int topRow = 1;
    int visibleRowCount = 1;
};
ClosingSteps closingSteps(const ClosingInput& in);

} // namespace listwin
