// The rows one price file (or one part of it) gave, in the file's order, with
// the code of each. A file of many issues interleaves them, and appending each
// row to its issue's own array as it is read would touch a far place of memory
// per row; the rows stay where they were read, and each issue finds its own
// through positions sorted out once at the end. Issues refer to the rows
// (IssueSeries::staged) for as long as they need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "DaySet.h"
#include "ImportTypes.h"
#include "LargeArray.h"

namespace importer {

class StagedRows {
public:
    void add(uint16_t code, const DayRow& row)
    {
        codes_.push_back(code);
        rows_.push_back(row);
        if (row.date != lastDate_ && seen_.insert(row.date))
            dates_.push_back(row.date);
        lastDate_ = row.date;
    }
    size_t size() const { return rows_.size(); }

    // Once every row is in: each issue's positions in the order read (a
    // counting sort by code), and the dates in order.
    void index();

    // After index().
    std::span<const size_t> positionsOf(uint16_t code) const
    {
        if (size_t(code) + 1 >= starts_.size())
            return {};
        return {positions() + starts_[code], starts_[size_t(code) + 1] - starts_[code]};
    }
    const DayRow& row(size_t position) const { return rows_[position]; }
    // Every date of the rows, ascending, each once.
    const std::vector<int32_t>& dates() const { return dates_; }

private:
    size_t* positions() const { return static_cast<size_t*>(positionMemory_.data()); }

    LargeArray<uint16_t> codes_;
    LargeArray<DayRow> rows_;
    DaySet seen_;
    std::vector<int32_t> dates_;
    int32_t lastDate_ = 0;
    std::vector<size_t> starts_; // by code: where its positions begin; one more at the end
    LargeMemory positionMemory_; // a position per row, by code, then in the order read
};

// Calls f with every row of the series in the order read: its held rows, then
// those of each staged run.
template <class F>
void forEachRow(const IssueSeries& series, F&& f)
{
    for (const DayRow& row : series.rows)
        f(row);
    for (const StagedRun& run : series.staged)
        for (const size_t position : run.positions)
            f(run.rows->row(position));
}

// The series' rows in the order read, as one array.
std::vector<DayRow> rowsOf(const IssueSeries& series);

} // namespace importer
