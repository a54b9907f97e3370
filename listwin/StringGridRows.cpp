/*
 * Writes row cells into the grid's stored cells; while the rate column is shown, a write to a
 * row's close, change or adjust-tag cell recomputes that row's rate cell, and turning the column
 * on fills every written row.
 */
#include "listwin/StringGridRows.h"

#include "listwin/GridColumns.h"
#include "rows/RiseRate.h"

namespace listwin {

// The grid's rate column must be the cell the rows code treats as the rate.
static_assert(ColRiseRate == rows::kRateCell);

void StringGridRows::setCells(int col, int row, const QByteArray& text)
{
    grid_.setStoredCells(col, row, text);
    if (riseRateShown_ && (col == ColClose || col == ColChange || col == CellAdjustTag))
        writeRiseRate(row);
}

void StringGridRows::setRiseRateShown(bool shown)
{
    if (shown == riseRateShown_)
        return;
    riseRateShown_ = shown;
    // Turning off leaves the rate cells already written in place.
    if (!shown)
        return;
    // Row 0 is the header; a row with an empty code cell has not been written yet.
    for (int row = 1; row < grid_.StoredRowCount(); ++row)
        if (!grid_.StoredCells(ColCode, row).isEmpty())
            writeRiseRate(row);
}

void StringGridRows::writeRiseRate(int row)
{
    const auto rate = rows::riseRateHundredths(grid_.StoredCells(ColClose, row), grid_.StoredCells(ColChange, row),
                                               grid_.StoredCells(CellAdjustTag, row));
    grid_.setStoredCells(ColRiseRate, row, rows::riseRateText(rate));
}

} // namespace listwin
