// The row layout of a list grid: 17 columns, the two hidden flag columns,
// three stored cells beyond the grid's columns, and the rate column past them.
#pragma once

namespace listwin {

enum GridColumn : int {
    ColPeriodHighMonth = 0,
    ColPeriodHigh = 1,
    ColPeriodLowMonth = 2,
    ColPeriodLow = 3,
    ColCode = 4,
    ColMark = 5,
    ColName = 6,
    ColOpen = 7,
    ColHigh = 8,
    ColLow = 9,
    ColClose = 10,
    ColChange = 11,
    ColVolume = 12,
    ColUnit = 13,
    ColVolumeChange = 14,
    ColHighLowFlag = 15,
    ColCloseFlag = 16,
    CellAdjustTag = 17,
    CellHighYearTag = 18,
    CellLowYearTag = 19,
    // The optional 騰落率 column, shown past the stored cells (rows/RiseRate.h).
    ColRiseRate = 20,
};

constexpr int kGridColumns = 17;

} // namespace listwin
