/*
 * Builds the per-code lookup of staged rows once all of them are added, and copies a series' rows
 * into one array.
 */
#include "StagedRows.h"

#include <algorithm>

namespace importer {

void StagedRows::index()
{
    std::sort(dates_.begin(), dates_.end());
    uint16_t largest = 0;
    for (size_t i = 0; i < codes_.size(); ++i)
        largest = std::max(largest, codes_[i]);
    // Counts land one past each code, then prefix sums follow: codes 3,1,3 give starts_ 0,0,1,1,3,
    // so code 3's positions run from 1 to 3.
    starts_.assign(size_t(largest) + 2, 0);
    for (size_t i = 0; i < codes_.size(); ++i)
        ++starts_[size_t(codes_[i]) + 1];
    for (size_t c = 1; c < starts_.size(); ++c)
        starts_[c] += starts_[c - 1];
    positionMemory_.grow(codes_.size() * sizeof(size_t));
    size_t* const positions = this->positions();
    populate(positions, positions + codes_.size());
    std::vector<size_t> next(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < codes_.size(); ++i)
        positions[next[codes_[i]]++] = i;
}

std::vector<DayRow> rowsOf(const IssueSeries& series)
{
    std::vector<DayRow> rows;
    rows.reserve(series.rowCount());
    forEachRow(series, [&](const DayRow& row) { rows.push_back(row); });
    return rows;
}

} // namespace importer
