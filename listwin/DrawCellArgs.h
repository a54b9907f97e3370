// What a string grid hands its after-drawing hook for one painted cell: the
// painter (the grid's font set, clipped to the cell) and the canvas colours as
// the standard drawing left them. The hook may change the colours and draws
// with them: fill() erases the cell with the brush, textOut() writes a text
// whose top-left corner is at (x, y) in the font colour.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace listwin {

struct DrawCellState {
    bool selected = false; // the row lies within the selection
    bool focused = false;  // the current cell (column 0 of the current row) while the grid has focus
    bool fixed = false;    // the header row
};

struct DrawCellArgs {
    QPainter& painter;
    int col;
    int row;
    QRect rect; // the cell, without its grid lines
    DrawCellState state;
    QColor brush;     // canvas brush
    QColor fontColor; // canvas font colour
    int ascent;       // of the grid's font: textOut() places the baseline by it

    void fill() { painter.fillRect(rect, brush); }
    void textOut(int x, int y, const QString& text)
    {
        painter.setPen(fontColor);
        painter.drawText(QPoint(x, y + ascent), text);
    }
};

} // namespace listwin
