// Stands in for the list grid (StringGrid1) until the real one exists: rows of
// cells with a fixed header row 0, a row count and a current row.
#pragma once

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

private:
    QStandardItemModel* model_;
    int row_ = 1;
};

} // namespace listwin
