#include "listwin/ListRanking.h"

#include <algorithm>
#include <span>

#include "listwin/StringGrid.h"
#include "rows/RankedRows.h"
#include "rows/RiseRate.h"

namespace listwin {

namespace {
constexpr int kPlaceMs = 16; // one display frame, as the grid's repaints
// A row placed by a binary search reads a dozen rows' keys where a ranking
// reads one key per row: beyond a sixteenth of the rows, ranking all is cheaper.
constexpr size_t kFewRows = 16;
constexpr size_t kFewRowsShare = 16;
} // namespace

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
    placed_ = false;
    apply();
    emit rankingChanged();
}

void ListRanking::setFilter(const rows::RowFilter& filter)
{
    if (filter.kind() == filter_.kind() && filter.limit() == filter_.limit())
        return;
    filter_ = filter;
    placed_ = false;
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
        placed_ = false;
        changed_.clear();
        return;
    }
    if (!placed_ || !grid_.hasViewOrder() || !placeChanged())
        rankAll();
    placed_ = true;
    changed_.clear();
    placedRows_ = grid_.StoredRowCount();
}

void ListRanking::rankAll()
{
    const rows::CellReader cells = [this](int col, int row) { return grid_.StoredCells(col, row); };
    grid_.setViewOrder(rows::rankedRows(1, grid_.StoredRowCount() - 1, cells, sort_, filter_));
}

bool ListRanking::placeChanged()
{
    // The view shows the ranking as of the last placement; the rows written
    // since (their keys, or whether the filter keeps them, may have changed)
    // and the rows added since leave it and are placed anew among the rest.
    const int count = grid_.StoredRowCount();
    std::vector<int> moving;
    for (const int row : changed_)
        if (row >= 1 && row < count)
            moving.push_back(row);
    for (int row = std::max(placedRows_, 1); row < count; ++row)
        moving.push_back(row);
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    if (moving.size() > std::max(kFewRows, size_t(count) / kFewRowsShare))
        return false;
    const std::span<const int> shown = grid_.viewOrder();
    std::vector<int> order;
    order.reserve(shown.size() + moving.size());
    for (const int row : shown)
        if (!std::binary_search(moving.begin(), moving.end(), row))
            order.push_back(row);
    const rows::CellReader cells = [this](int col, int row) { return grid_.StoredCells(col, row); };
    for (const int row : moving)
        if (!filter_.active() || filter_.admits(cells, row))
            order.insert(order.begin() + std::ptrdiff_t(sort_.insertPosition(order, row, cells)), row);
    grid_.setViewOrder(order);
    return true;
}

bool ListRanking::dependsOn(int col) const
{
    if (col < 0 || col == 4) // the row count, the code (a row added or taken back)
        return true;
    if (sort_.active() && (sort_.cell() == col || (sort_.cell() == rows::kRateCell && (col == 10 || col == 11 || col == 17))))
        return true;
    return filter_.active(); // a filter reads several cells of a row
}

void ListRanking::storedChanged(int storedRow, int col)
{
    if (!sort_.active() && !filter_.active())
        return;
    if (storedRow < 0) // rows cut off have left the view; rows added wait to be placed
        placedRows_ = std::min(placedRows_, grid_.StoredRowCount());
    if (!dependsOn(col))
        return;
    if (storedRow >= 1 && (changed_.empty() || changed_.back() != storedRow))
        changed_.push_back(storedRow);
    if (!placeTimer_.isActive())
        placeTimer_.start();
}

} // namespace listwin
