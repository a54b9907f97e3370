// What a string grid hands its after-drawing hook for one cell: the cell, its
// state and the canvas colours as the standard drawing left them. The hook may
// change the colours and draws with them: fill() erases the cell with the
// brush, textOut() writes a text whose top-left corner is at (x, y) in the font
// colour. What it draws is kept as steps (texts already laid out) and replayed,
// clipped to the cell, until the row's cells, its state, the font, the palette
// or the columns change; so what the hook draws must depend on those alone.
#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

class QPaintDevice;
class QPainter;

namespace listwin {

struct DrawCellState {
    bool selected = false; // the row lies within the selection
    bool focused = false;  // the current cell (column 0 of the current row) while the grid has focus
    bool fixed = false;    // the header row
};

// One step of a cell's drawing: a fill of the cell, or a laid-out text.
struct CellStep {
    QColor colour;         // brush of a fill, pen of a text
    QPointF origin;        // a text's runs are placed from here
    QList<QGlyphRun> runs; // empty for a fill
};

// The steps of one cell, in drawing order.
struct CellDrawing {
    QRect rect;
    std::vector<CellStep> steps;

    void fill(const QColor& brush);
    // `baseline` is the left end of the text's baseline.
    void text(const QFont& font, QPaintDevice* device, QPoint baseline, const QColor& pen, const QString& text);
    // Clipped to the cell.
    void replay(QPainter& painter) const;
};

struct DrawCellArgs {
    CellDrawing& drawing;
    const QFont& font;      // the grid's font, as its painter has it
    QPaintDevice* device;   // the painter's device, for the font's resolution
    int col;
    int row;
    QRect rect; // the cell, without its grid lines
    DrawCellState state;
    QColor brush;     // canvas brush
    QColor fontColor; // canvas font colour
    int ascent;       // of the grid's font: textOut() places the baseline by it

    void fill() { drawing.fill(brush); }
    void textOut(int x, int y, const QString& text)
    {
        drawing.text(font, device, QPoint(x, y + ascent), fontColor, text);
    }
};

} // namespace listwin
