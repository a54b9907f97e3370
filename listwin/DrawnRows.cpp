/*
 * Keeps drawn rows in an unordered vector, searched one entry at a time by row number. Each row
 * appears at most once because keep() replaces an existing entry. last_ holds the highest row ever
 * kept, so drop() can skip its search for rows below every kept one. clear() resets last_, while
 * the range drops leave it as an upper bound.
 */
#include "listwin/DrawnRows.h"

#include <algorithm>

namespace listwin {

// Stops at the first entry for the row: a row kept in another state gives null, so the caller
// draws it anew and keep() replaces it.
DrawnRow* DrawnRows::find(int row, const DrawnRowState& state)
{
    for (DrawnRow& drawn : rows_)
        if (drawn.row == row)
            return drawn.state == state ? &drawn : nullptr;
    return nullptr;
}

DrawnRow& DrawnRows::keep(DrawnRow drawn)
{
    for (DrawnRow& kept : rows_)
        if (kept.row == drawn.row) {
            kept = std::move(drawn);
            return kept;
        }
    last_ = std::max(last_, drawn.row);
    rows_.push_back(std::move(drawn));
    return rows_.back();
}

void DrawnRows::drop(int row)
{
    // Example: with last_ 8, dropping row 12 finds no entry to match, so the pass over the vector
    // is skipped.
    if (row > last_)
        return; // a list filling rows below the view
    std::erase_if(rows_, [row](const DrawnRow& drawn) { return drawn.row == row; });
}

void DrawnRows::drop(int first, int last)
{
    std::erase_if(rows_, [first, last](const DrawnRow& drawn) { return drawn.row >= first && drawn.row <= last; });
}

void DrawnRows::dropFrom(int first)
{
    std::erase_if(rows_, [first](const DrawnRow& drawn) { return drawn.row >= first; });
}

void DrawnRows::keepOnly(int first, int last)
{
    std::erase_if(rows_, [first, last](const DrawnRow& drawn) {
        // Row 0, the header, survives any range.
        return drawn.row != 0 && (drawn.row < first || drawn.row > last);
    });
}

} // namespace listwin
