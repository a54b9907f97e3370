/*
 * Maps GridFontNo to the grid's metrics and column widths, treating 0 as the small font and any
 * other value as the large one, and maps a column to its CP932 header text.
 */
#include "listwin/GridLayout.h"

#include "suite/Cp932.h"

namespace listwin {

GridMetrics gridMetrics(int32_t gridFontNo)
{
    if (gridFontNo == 0)
        return {10, 16, 68};
    return {12, 18, 80};
}

int32_t columnWidth(int32_t gridFontNo, int col)
{
    if (col < 0 || col >= kGridColumns)
        return 0;
    const int row = gridFontNo == 0 ? 0 : 1;
    // Example: GridFontNo 1, column 6 reads entry 1 * 17 + 6 = 23, which is 98.
    return ColumnWidthTable[size_t(row * kGridColumns + col)];
}

int32_t riseRateColumnWidth(int32_t gridFontNo)
{
    return gridFontNo == 0 ? 50 : 56;
}

QByteArray headerText(int col, int barPeriod)
{
    static constexpr const char* kTexts[] = {
        "月", "最高値", "月", "最安値", "ｺｰﾄﾞ", "ﾏｰｸ", " 銘 柄 名", "始値", "高値", "安値", "終値",
        nullptr, "出来高", "単位", "出来比",
    };
    // Column 11 has a null slot in the table, so its text is chosen before the table is read.
    if (col == ColChange) {
        switch (barPeriod) {
        case 1: return suite::cp932("前日比");
        case 2: return suite::cp932("前週比");
        case 3: return suite::cp932("前月比");
        default: return {};
        }
    }
    if (col == ColRiseRate)
        return suite::cp932("騰落率");
    // Columns 15 to 19 and any outside the grid get no text.
    if (col < 0 || col > ColVolumeChange)
        return {};
    return suite::cp932(kTexts[col]);
}

} // namespace listwin
