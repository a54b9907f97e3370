// Stands in for the list grid (StringGrid1) until the real one exists: rows of
// cells with a fixed header row 0, a row count, a current row, cells held as
// CP932 bytes and the selected rows.
#pragma once

#include <QByteArray>
#include <QTableView>

class QStandardItemModel;

namespace listwin {

class ListGridStandIn : public QTableView {
    Q_OBJECT
public:
    explicit ListGridStandIn(QWidget* parent = nullptr);

    int RowCount() const;
    void setRowCount(int rows);
    int Row() const;          // current row
    void setRow(int row);     // also keeps it in view

    // Cell text of column `col` in row `row`; empty outside the grid.
    QByteArray Cells(int col, int row) const;
    void setCells(int col, int row, const QByteArray& text);

    // First and last selected row; the current row when nothing is selected.
    int SelectionTop() const;
    int SelectionBottom() const;
    // Selects the rows top..bottom (range selection must be on for more than one).
    void selectRows(int top, int bottom);

private:
    QStandardItemModel* model_;
    int row_ = 1;
};

} // namespace listwin
