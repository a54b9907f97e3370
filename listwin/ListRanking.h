// A list window's ranking: its sort and filter over the grid's stored rows,
// shown through the grid's view order. Without a sort and a filter the grid
// has no view order at all, so an unranked list is the plain grid. Rows the
// row builder writes while a ranking holds are placed at the next frame, all
// at once, so a loading list shows its rows in their places: each by a binary
// search among the rows already placed when they are few, by ranking all
// rows anew when they are many. Either way the order is the ranking of all rows.
#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

#include "rows/RowFilter.h"
#include "rows/RowSort.h"

namespace listwin {

class StringGrid;

class ListRanking : public QObject {
    Q_OBJECT
public:
    explicit ListRanking(StringGrid& grid, QObject* parent = nullptr);
    ~ListRanking() override;

    const rows::RowSort& sort() const { return sort_; }
    const rows::RowFilter& filter() const { return filter_; }
    void setSort(const rows::RowSort& sort);
    void setFilter(const rows::RowFilter& filter);
    // A header click: the column's next sort (RowSort::afterClick).
    void clickHeader(int col);

    // Orders the grid's rows now (a pending placement included).
    void apply();
    bool pending() const { return placeTimer_.isActive(); }

signals:
    // The sort or the filter changed (the header marks and caption follow it).
    void rankingChanged();

private:
    void storedChanged(int storedRow, int col);
    bool dependsOn(int col) const;
    void rankAll();
    // Places the rows written or added since the last placement among the
    // others; false (and nothing done) when they are too many for that to pay.
    bool placeChanged();

    StringGrid& grid_;
    rows::RowSort sort_;
    rows::RowFilter filter_;
    QTimer placeTimer_;
    bool placed_ = false;      // the grid's view order is this sort and filter's ranking
    std::vector<int> changed_; // stored rows written since the last placement
    int placedRows_ = 0;       // rows from here on were added since it
};

} // namespace listwin
