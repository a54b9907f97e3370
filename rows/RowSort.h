// The order of a ranking: one column and a direction. Rows with a value come
// first by their values, rows without one (a dash, a blank) last in either
// direction, and rows of equal value keep the list's own order (code order
// for a list of codes), so the order is total and the same everywhere.
#pragma once

#include <QByteArray>
#include <span>
#include <vector>

#include "rows/RankColumn.h"

namespace rows {

enum class SortDirection { Descending = 0, Ascending = 1 };

class RowSort {
public:
    RowSort() = default; // none: the list's own order
    RowSort(int cell, SortDirection direction);

    bool active() const { return column_.has_value(); }
    int cell() const { return column_ ? column_->cell : -1; }
    SortDirection direction() const { return direction_; }
    const std::optional<RankColumn>& column() const { return column_; }

    // Whether row a (key ka) comes before row b (key kb); rows are the
    // list's own positions, the last tie-break.
    bool before(const RankKey& ka, int a, const RankKey& kb, int b) const;

    // `rows` (the list's own positions, ascending) in this order.
    std::vector<int> viewOrder(const std::vector<int>& rows, const CellReader& cells) const;

    // Where `row` goes in `order`, rows already in this order without it: the
    // index of the first row it comes before (the end when none). A binary
    // search: one row placed into a long list reads the keys of a few rows.
    size_t insertPosition(std::span<const int> order, int row, const CellReader& cells) const;

    // A click on a column's header: numbers go largest first, then smallest
    // first, then back to the list's order; texts first ascending, then
    // descending, then back. A click on another column starts it afresh. A
    // column that cannot be sorted leaves the sort as it is.
    RowSort afterClick(int cell) const;

    // The mark a sorted column's header carries ("▼" descending, "▲"
    // ascending), in CP932; empty for other columns.
    QByteArray headerMark(int cell) const;

    friend bool operator==(const RowSort& a, const RowSort& b)
    {
        return a.cell() == b.cell() && (!a.active() || a.direction_ == b.direction_);
    }

private:
    std::optional<RankColumn> column_;
    SortDirection direction_ = SortDirection::Descending;
};

} // namespace rows
