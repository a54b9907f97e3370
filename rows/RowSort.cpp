/*
 * Sorts list rows by one rank column. viewOrder reads each row's key once and sorts with before,
 * and insertPosition binary-searches an order already sorted this way for one row. afterClick
 * steps the sort through its states on header clicks, and headerMark gives that column's arrow.
 */
#include "rows/RowSort.h"

#include <algorithm>

#include "suite/Cp932.h"

namespace rows {

RowSort::RowSort(int cell, SortDirection direction) : column_(rankColumn(cell)), direction_(direction) {}

bool RowSort::before(const RankKey& ka, int a, const RankKey& kb, int b) const
{
    // A row with a key beats one without in either direction.
    if (ka.has != kb.has)
        return ka.has;
    if (ka.has && column_) {
        const bool descending = direction_ == SortDirection::Descending;
        if (column_->kind == RankKind::Text) {
            const int c = ka.text.compare(kb.text);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        } else if (ka.number != kb.number) {
            return descending ? ka.number > kb.number : ka.number < kb.number;
        }
    }
    // With equal keys or no column, the list position decides, so the order stays total.
    return a < b;
}

std::vector<int> RowSort::viewOrder(const std::vector<int>& rows, const CellReader& cells) const
{
    if (!column_)
        return rows;
    struct Keyed {
        RankKey key;
        int row;
    };
    // Keys are read once per row, not on every comparison the sort makes.
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (int r : rows)
        keyed.push_back({rankKey(*column_, cells, r), r});
    std::sort(keyed.begin(), keyed.end(),
              [this](const Keyed& x, const Keyed& y) { return before(x.key, x.row, y.key, y.row); });
    std::vector<int> order;
    order.reserve(keyed.size());
    for (const Keyed& k : keyed)
        order.push_back(k.row);
    return order;
}

size_t RowSort::insertPosition(std::span<const int> order, int row, const CellReader& cells) const
{
    const RankKey key = column_ ? rankKey(*column_, cells, row) : RankKey();
    // Counts the leading rows that precede `row`. For example, descending keys 9,5,2 and a new key
    // 5 at a later position give place 2.
    const auto place = std::partition_point(order.begin(), order.end(), [&](int other) {
        return before(column_ ? rankKey(*column_, cells, other) : RankKey(), other, key, row);
    });
    return size_t(place - order.begin());
}

RowSort RowSort::afterClick(int cell) const
{
    const std::optional<RankColumn> clicked = rankColumn(cell);
    if (!clicked)
        return *this;
    // Numbers start descending and texts start ascending.
    const SortDirection first =
        clicked->kind == RankKind::Number ? SortDirection::Descending : SortDirection::Ascending;
    if (this->cell() != cell)
        return RowSort(cell, first);
    if (direction_ == first)
        return RowSort(cell, first == SortDirection::Descending ? SortDirection::Ascending : SortDirection::Descending);
    // A third click on the same column ends sorting.
    return RowSort();
}

QByteArray RowSort::headerMark(int cell) const
{
    if (!active() || this->cell() != cell)
        return {};
    // Static, so each mark is converted to CP932 only once.
    static const QByteArray down = suite::cp932("▼");
    static const QByteArray up = suite::cp932("▲");
    return direction_ == SortDirection::Descending ? down : up;
}

} // namespace rows
