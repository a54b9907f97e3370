// A ranking of a list's rows: the rows a filter keeps, in a sort's order.
// The list window and the row tool both take their rows from here.
#pragma once

#include <vector>

#include "rows/RowFilter.h"
#include "rows/RowSort.h"

namespace rows {

// The rows first..last (the list's own positions) that `filter` keeps, in
// `sort`'s order. Without a filter every row is kept, an empty one too.
std::vector<int> rankedRows(int first, int last, const CellReader& cells, const RowSort& sort,
                            const RowFilter& filter);

} // namespace rows
