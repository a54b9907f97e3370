// A list grid without a window: rows of 20 cells, for the row tool and tests.
#pragma once

#include <QByteArray>
#include <array>
#include <vector>

#include "rows/CellTexts.h"
#include "rows/RowGrid.h"

namespace rows {

class RowStore final : public RowGrid {
public:
    using Row = std::array<QByteArray, kRowCells>;

    explicit RowStore(int rowCount = 2) : rows_(size_t(std::max(rowCount, 1))) {}

    void setCells(int col, int row, const QByteArray& text) override
    {
        if (col >= 0 && col < kRowCells && row >= 0 && row < int(rows_.size()))
            rows_[size_t(row)][size_t(col)] = text;
    }
    int RowCount() const override { return int(rows_.size()); }
    // Shrinking drops the cells of the rows cut off.
    void setRowCount(int rows) override { rows_.resize(size_t(std::max(rows, 1))); }
    // Room for `rows` rows, so a grid grown a row at a time is not copied on the way.
    void reserve(int rows) { rows_.reserve(size_t(std::max(rows, 1))); }

    QByteArray Cells(int col, int row) const
    {
        if (col < 0 || col >= kRowCells || row < 0 || row >= int(rows_.size()))
            return {};
        return rows_[size_t(row)][size_t(col)];
    }
    const Row& row(int r) const { return rows_[size_t(r)]; }

private:
    std::vector<Row> rows_;
};

} // namespace rows
