#include "listwin/ListGridStandIn.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace listwin {

ListGridStandIn::ListGridStandIn(QWidget* parent) : QTableView(parent), model_(new QStandardItemModel(2, 17, this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->hide();
    verticalHeader()->hide();
}

int ListGridStandIn::RowCount() const
{
    return model_->rowCount();
}

void ListGridStandIn::setRowCount(int rows)
{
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
    row_ = std::clamp(row, 0, model_->rowCount() - 1);
    const QModelIndex index = model_->index(row_, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

} // namespace listwin
