// The list grid's set-up: its metrics by GridFontNo, the column widths of the
// ColumnWidthTable and the header texts of row 0.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

#include "listwin/GridColumns.h"

namespace listwin {

struct GridMetrics {
    int fontPointSize;
    int defaultRowHeight;
    int defaultColWidth;
};

// Row 0 for GridFontNo 0, row 1 for GridFontNo 1; entry GridFontNo * 17 + column.
inline constexpr std::array<int32_t, 2 * kGridColumns> ColumnWidthTable = {
    24, 46, 24, 46, 32, 30, 88, 46, 46, 46, 46, 46, 46, 46, 64, -1, -1,
    26, 52, 26, 52, 34, 36, 98, 50, 50, 50, 50, 50, 50, 50, 69, -1, -1,
};

// Any GridFontNo other than 0 is the large font (a damaged store may hold more).
GridMetrics gridMetrics(int32_t gridFontNo);
// A GridFontNo other than 0 uses the table's row 1, the row of the large
// font the metrics give it. 0 for a column outside the table.
int32_t columnWidth(int32_t gridFontNo, int col);
// The 騰落率 column's width: seven characters as the change column's numbers.
int32_t riseRateColumnWidth(int32_t gridFontNo);
// The header text of a column in CP932: column 11 by the bar period (1 day,
// 2 week, 3 month; empty otherwise), "騰落率" for the rate column, none for the hidden columns.
QByteArray headerText(int col, int barPeriod);

} // namespace listwin
