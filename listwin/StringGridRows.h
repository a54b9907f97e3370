// The list grid as the row builder writes it (main thread only).
#pragma once

#include "listwin/StringGrid.h"
#include "rows/RowGrid.h"

namespace listwin {

class StringGridRows final : public rows::RowGrid {
public:
    explicit StringGridRows(StringGrid& grid) : grid_(grid) {}
    void setCells(int col, int row, const QByteArray& text) override { grid_.setCells(col, row, text); }
    int RowCount() const override { return grid_.RowCount(); }
    void setRowCount(int rows) override { grid_.setRowCount(rows); }

private:
    StringGrid& grid_;
};

} // namespace listwin
