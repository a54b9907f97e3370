/*
 * Filters the row positions first..last through the filter, then passes the survivors to the sort
 * for their view order.
 */
#include "rows/RankedRows.h"

namespace rows {

std::vector<int> rankedRows(int first, int last, const CellReader& cells, const RowSort& sort,
                            const RowFilter& filter)
{
    std::vector<int> kept;
    // When last is below first nothing is reserved and the loop is skipped, so the sort gets an
    // empty list.
    if (last >= first)
        kept.reserve(size_t(last - first + 1));
    for (int r = first; r <= last; ++r)
        if (!filter.active() || filter.admits(cells, r))
            kept.push_back(r);
    return sort.viewOrder(kept, cells);
}

} // namespace rows
