// The list grid as the row builder writes it (main thread only): stored rows,
// wherever a ranking's view shows them.
#pragma once

#include "listwin/StringGrid.h"
#include "rows/RowGrid.h"

namespace listwin {

class StringGridRows final : public rows::RowGrid {
public:
    explicit StringGridRows(StringGrid& grid) : grid_(grid) {}
    void setCells(int col, int row, const QByteArray& text) override { grid_.setStoredCells(col, row, text); }
    int RowCount() const override { return grid_.StoredRowCount(); }
    void setRowCount(int rows) override { grid_.setStoredRowCount(rows); }

private:
    StringGrid& grid_;
};

} // namespace listwin
