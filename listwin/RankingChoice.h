// A list's ranking as the settings keep it for the next list: the sort's
// column and direction, the filter's kind and threshold.
#pragma once

#include "rows/RowFilter.h"
#include "rows/RowSort.h"
#include "state/AppSettings.h"

namespace listwin {

struct RankingChoice {
    rows::RowSort sort;
    rows::RowFilter filter;
};

// The stored ranking; a stored value that names no sortable column, no
// direction or no filter kind (a damaged or newer store) counts as none, so
// such a list opens in its own order with every row.
RankingChoice storedRanking(const app::AppSettings& settings);
void storeRanking(app::AppSettings& settings, const rows::RowSort& sort, const rows::RowFilter& filter);

} // namespace listwin
