#include "listwin/ListRanking.h"

#include "listwin/StringGrid.h"
#include "rows/RankedRows.h"
#include "rows/RiseRate.h"

namespace listwin {

namespace {
constexpr int kPlaceMs = 16; // one display frame, as the grid's repaints
}

ListRanking::ListRanking(StringGrid& grid, QObject* parent) : QObject(parent), grid_(grid)
{
    placeTimer_.setSingleShot(true);
    placeTimer_.setInterval(kPlaceMs);
    connect(&placeTimer_, &QTimer::timeout, this, &ListRanking::apply);
    grid_.setStoredChangeHook([this](int storedRow, int col) { storedChanged(storedRow, col); });
}

ListRanking::~ListRanking()
{
    grid_.setStoredChangeHook({}); // the grid may outlive this
}

void ListRanking::setSort(const rows::RowSort& sort)
{
    if (sort == sort_)
        return;
    sort_ = sort;
    apply();
    emit rankingChanged();
}

void ListRanking::setFilter(const rows::RowFilter& filter)
{
    if (filter.kind() == filter_.kind() && filter.limit() == filter_.limit())
        return;
    filter_ = filter;
    apply();
    emit rankingChanged();
}

void ListRanking::clickHeader(int col)
{
    setSort(sort_.afterClick(col));
}

void ListRanking::apply()
{
    placeTimer_.stop();
    if (!sort_.active() && !filter_.active()) {
        grid_.clearViewOrder();
        return;
    }
    const rows::CellReader cells = [this](int col, int row) { return grid_.StoredCells(col, row); };
    grid_.setViewOrder(rows::rankedRows(1, grid_.StoredRowCount() - 1, cells, sort_, filter_));
}

bool ListRanking::dependsOn(int col) const
{
    if (col < 0 || col == 4) // the row count, the code (a row added or taken back)
        return true;
    if (sort_.active() && (sort_.cell() == col || (sort_.cell() == rows::kRateCell && (col == 10 || col == 11 || col == 17))))
        return true;
    return filter_.active(); // a filter reads several cells of a row
}

void ListRanking::storedChanged(int /*storedRow*/, int col)
{
    if ((sort_.active() || filter_.active()) && dependsOn(col) && !placeTimer_.isActive())
        placeTimer_.start();
}

} // namespace listwin
