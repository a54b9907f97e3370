// The drawn pieces of the rows a string grid shows: per row, each shown cell's
// fills and texts with their colours, as the standard drawing and the
// after-drawing hook left them. A row is drawn once and replayed (its texts
// laid out into glyphs from its second drawing on) until its cells or its
// state change; anything that changes every row (font, palette, colour group,
// columns, row height, the hook, the view's width, the device's resolution)
// drops them all. Only rows in view are kept, and those that left it until
// they make up a screenful, so the cache stays within two screenfuls.
#pragma once

#include <vector>

#include "listwin/DrawCellArgs.h"

namespace listwin {

// What a row's drawing depends on besides its cells.
struct DrawnRowState {
    bool selected = false;
    bool current = false;
    bool focused = false; // the current row while the grid has focus
    friend bool operator==(const DrawnRowState&, const DrawnRowState&) = default;
};

struct DrawnRow {
    int row = -1;
    int y = 0; // where the row was drawn; a replay moves the pieces to where it is now
    DrawnRowState state;
    bool replayed = false; // drawn before: its texts are laid out on the next drawing
    std::vector<CellDrawing> cells; // shown cells, left to right
};

class DrawnRows {
public:
    // The row drawn in `state`, or null when it must be drawn anew.
    DrawnRow* find(int row, const DrawnRowState& state);
    // Keeps `drawn`, replacing what the row had.
    DrawnRow& keep(DrawnRow drawn);
    void drop(int row);
    // Drops the rows first..last.
    void drop(int first, int last);
    // Drops the rows from `first` on.
    void dropFrom(int first);
    void clear()
    {
        rows_.clear();
        last_ = -1;
    }
    // Keeps the header row and the data rows first..last only.
    void keepOnly(int first, int last);
    int size() const { return int(rows_.size()); }

private:
    std::vector<DrawnRow> rows_;
    int last_ = -1; // no kept row lies below it: a write to a row beyond costs no search
};

} // namespace listwin
