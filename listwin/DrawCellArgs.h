// What a string grid hands its after-drawing hook for one cell: the cell, its
// state and the canvas colours as the standard drawing left them. The hook may
// change the colours and draws with them: fill() erases the cell with the
// brush, textOut() writes a text whose top-left corner is at (x, y) in the font
// colour. What it draws is kept as steps and replayed,
// clipped to the cell, until the row's cells, its state, the font, the palette
// or the columns change; so what the hook draws must depend on those alone.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace listwin {

class ShapedTexts;

struct DrawCellState {
    bool selected = false; // the row lies within the selection
    bool focused = false;  // the current cell (column 0 of the current row) while the grid has focus
    bool fixed = false;    // the header row
};

// One step of a cell's drawing: a fill of the cell, or a text.
struct CellStep {
    QColor colour;  // brush of a fill, pen of a text
    bool fill = true;
    QPoint baseline;       // a text's baseline starts here
    QString text;          // a text not laid out yet
    QList<QGlyphRun> runs; // a text laid out, placed from runsOrigin
    QPointF runsOrigin;
};

// The steps of one cell, in drawing order. A row seen once (the list moving
// by) is drawn with its texts as they are; a row drawn again lays them out once
// and then only places the glyphs.
struct CellDrawing {
    QRect rect;
    std::vector<CellStep> steps;

    void fill(const QColor& brush);
    void text(QPoint baseline, const QColor& pen, const QString& text);
    // Clipped to the cell; `layOut`: keep the texts' glyphs for the next time.
    // A text that recurs in the grid takes its glyphs from `shaped` at once.
    // A first fill in `under` is skipped (the row was filled so already);
    // `pen` is the painter's pen colour, kept up to date.
    void replay(QPainter& painter, bool layOut, const QColor& under, QColor& pen, ShapedTexts& shaped);
};

struct DrawCellArgs {
    CellDrawing& drawing;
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
        drawing.text(QPoint(x, y + ascent), fontColor, text);
    }
};

} // namespace listwin
