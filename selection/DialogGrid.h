// The dialog's small string grids. Row 0 is the fixed header row: it is the
// table's horizontal header, so it stays in view when the entries scroll and
// is never the current row. Rows are numbered as the lists number them (row 1
// = the first entry) in this class's calls, rowCount(), isRowHidden() and
// setRowHidden() included; QTableWidget's own calls (item, currentRow,
// setCurrentCell, the signals) see the entries only, from 0.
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
    int rowCount() const;       // header included
    bool isRowHidden(int row) const;
    void setRowHidden(int row, bool hide); // data rows only
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text); // rows outside the grid are not kept
    void clearDataRows();

    int row() const; // current data row, 0 when none
    void setRow(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setColumns(int columns);
};

} // namespace selection
