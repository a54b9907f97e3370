// The dialog's small string grids: row 0 is the fixed header row and is part
// of the grid, so row k here is row k of the lists (row 1 = the first entry).
// Cells are addressed (column, row) as the lists' texts are.
#pragma once

#include <QString>
#include <QTableWidget>
#include <vector>

namespace selection {

class DialogGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit DialogGrid(QWidget* parent = nullptr);

    // Columns with their widths, rows including the header row; scroll bars
    // only when asked (the vertical one).
    void setUp(const std::vector<int>& widths, int rows, bool verticalScrollBar);

    void setRowCount(int rows); // header included; the current row stays a data row
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text); // rows outside the grid are not kept
    void clearDataRows();

    int row() const; // current data row, 0 when none
    void setRow(int row);

private:
    void styleHeaderRow();
};

} // namespace selection
