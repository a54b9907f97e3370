// What the row builder writes into: the list grid, touched in the main
// thread only. The list window's grid and the row tool's plain store both
// offer it.
#pragma once

#include <QByteArray>

namespace rows {

class RowGrid {
public:
    virtual ~RowGrid() = default;
    virtual void setCells(int col, int row, const QByteArray& text) = 0;
    virtual int RowCount() const = 0;
    virtual void setRowCount(int rows) = 0;
};

} // namespace rows
