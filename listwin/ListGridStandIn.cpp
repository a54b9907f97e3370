/*
 * Backs a single-row-selection table view with a standard item model that starts at two rows and
 * 17 columns. Each cell keeps its CP932 bytes under a custom role beside the decoded display text.
 * The current row lives in row_, updated by setRow() and by the view's current-row signal for rows
 * from 1 on. The selection getters fall back to it when nothing is selected.
 */
#include "listwin/ListGridStandIn.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <algorithm>

namespace listwin {

namespace {
// Holds the raw bytes, so Cells() returns exactly what setCells() stored rather than encoding the
// display text again.
constexpr int kBytesRole = Qt::UserRole + 1;
}

ListGridStandIn::ListGridStandIn(QWidget* parent) : QTableView(parent), model_(new QStandardItemModel(2, 17, this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A click moves the current row; row 0 is the fixed header and never current.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && current.row() >= 1)
            row_ = current.row();
    });
}

int ListGridStandIn::RowCount() const
{
    return model_->rowCount();
}

void ListGridStandIn::setRowCount(int rows)
{
    // At least the header row stays; a current row that is cut off moves to the new last row.
    model_->setRowCount(std::max(rows, 1));
    if (row_ >= model_->rowCount())
        setRow(model_->rowCount() - 1);
}

int ListGridStandIn::Row() const
{
    return row_;
}

void ListGridStandIn::setRow(int row)
{
    // The clamp admits row 0 here, although a click never makes it current.
    row_ = std::clamp(row, 0, model_->rowCount() - 1);
    const QModelIndex index = model_->index(row_, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

QByteArray ListGridStandIn::Cells(int col, int row) const
{
    const QModelIndex index = model_->index(row, col);
    return index.isValid() ? index.data(kBytesRole).toByteArray() : QByteArray();
}

void ListGridStandIn::setCells(int col, int row, const QByteArray& text)
{
    if (row < 0 || col < 0)
        return;
    // Writes past the model grow it rather than being dropped.
    if (row >= model_->rowCount())
        model_->setRowCount(row + 1);
    if (col >= model_->columnCount())
        model_->setColumnCount(col + 1);
    const QModelIndex index = model_->index(row, col);
    // A fresh decoder for each call carries no state from one cell to the next.
    QStringDecoder decode("windows-31j");
    model_->setData(index, QString(decode(text)), Qt::DisplayRole);
    model_->setData(index, text, kBytesRole);
}

int ListGridStandIn::SelectionTop() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return row_;
    return std::min_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
               return a.row() < b.row();
           })->row();
}

int ListGridStandIn::SelectionBottom() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return row_;
    return std::max_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
               return a.row() < b.row();
           })->row();
}

void ListGridStandIn::selectRows(int top, int bottom)
{
    const int last = model_->rowCount() - 1;
    // Example: top 0 and bottom 3 select rows 1 to 3, and a bottom above top selects top alone.
    top = std::clamp(top, 1, last);
    bottom = std::clamp(bottom, top, last);
    const QItemSelection range(model_->index(top, 0), model_->index(bottom, model_->columnCount() - 1));
    // ClearAndSelect replaces the earlier selection, and Rows widens the range to whole rows.
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace listwin
