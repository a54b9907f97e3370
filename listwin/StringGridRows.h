// The list grid as the row builder writes it (main thread only): stored rows,
// wherever a ranking's view shows them, and the 騰落率 of each row while its
// column is shown.
#pragma once

#include "listwin/StringGrid.h"
#include "rows/RowGrid.h"

namespace listwin {

class StringGridRows final : public rows::RowGrid {
public:
    explicit StringGridRows(StringGrid& grid) : grid_(grid) {}
    void setCells(int col, int row, const QByteArray& text) override;
    int RowCount() const override { return grid_.StoredRowCount(); }
    void setRowCount(int rows) override { grid_.setStoredRowCount(rows); }

    // While on, a row's rate cell follows its close, change and ex-rights
    // cells; turning it on fills the rate of every row written so far.
    void setRiseRateShown(bool shown);
    bool riseRateShown() const { return riseRateShown_; }

private:
    void writeRiseRate(int row);

    StringGrid& grid_;
    bool riseRateShown_ = false;
};

} // namespace listwin
