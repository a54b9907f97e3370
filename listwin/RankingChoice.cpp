/*
 * Converts a list's ranking to and from the settings' four rank fields. storedRanking builds a
 * sort only for a stored direction of Descending or Ascending, and a filter only for a kind from 1
 * to kLastFilterKind; any other value leaves the default. storeRanking writes all four back.
 */
#include "listwin/RankingChoice.h"

#include <algorithm>
#include <cstdint>

namespace listwin {

RankingChoice storedRanking(const app::AppSettings& settings)
{
    RankingChoice choice;
    const int order = settings.RankSortOrder;
    if (order == int(rows::SortDirection::Descending) || order == int(rows::SortDirection::Ascending))
        choice.sort = rows::RowSort(settings.RankSortColumn, rows::SortDirection(order));
    const int kind = settings.RankFilterKind;
    if (kind >= 1 && kind <= rows::kLastFilterKind)
        choice.filter = rows::RowFilter(rows::FilterKind(kind), settings.RankFilterLimit);
    return choice;
}

void storeRanking(app::AppSettings& settings, const rows::RowSort& sort, const rows::RowFilter& filter)
{
    settings.RankSortColumn = sort.cell();
    settings.RankSortOrder = int32_t(sort.direction());
    settings.RankFilterKind = int32_t(filter.kind());
    // A limit above the 32-bit range, such as 5,000,000,000, is stored as 2147483647. A filter
    // without a threshold stores -1.
    settings.RankFilterLimit = filter.hasThreshold() ? int32_t(std::min<int64_t>(filter.limit(), INT32_MAX)) : -1;
}

} // namespace listwin
