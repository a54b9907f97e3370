#include "selection/DialogGrid.h"

#include <QHeaderView>

namespace selection {

DialogGrid::DialogGrid(QWidget* parent)
    : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(16);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    // A string grid clips a long text at the cell's edge; an ellipsis would hide
    // the two digits of "番号" and most of a date in the design's column widths.
    setTextElideMode(Qt::ElideNone);
    setShowGrid(true);
    setTabKeyNavigation(false);
    // The header row is never the current row.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row == 0 && rowCount() > 1)
            setCurrentCell(previousRow >= 1 && previousRow < rowCount() ? previousRow : 1, 0);
    });
}

void DialogGrid::setUp(const std::vector<int>& widths, int rows, bool verticalScrollBar)
{
    setColumnCount(static_cast<int>(widths.size()));
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        setColumnWidth(c, widths[c]);
    setVerticalScrollBarPolicy(verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setRowCount(rows);
}

void DialogGrid::setRowCount(int rows)
{
    const int keep = row();
    QTableWidget::setRowCount(std::max(rows, 1));
    styleHeaderRow();
    if (rowCount() > 1)
        setRow(std::clamp(keep, 1, rowCount() - 1));
}

QString DialogGrid::cell(int column, int row) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void DialogGrid::setCell(int column, int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(row == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (row == 0)
            it->setBackground(palette().button());
        setItem(row, column, it);
    }
    it->setText(text);
}

void DialogGrid::clearDataRows()
{
    for (int r = 1; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c))
                it->setText(QString());
}

int DialogGrid::row() const
{
    const int r = currentRow();
    return r >= 1 ? r : 0;
}

void DialogGrid::setRow(int row)
{
    if (row >= 1 && row < rowCount())
        setCurrentCell(row, 0);
}

void DialogGrid::styleHeaderRow()
{
    for (int c = 0; c < columnCount(); ++c)
        if (!item(0, c))
            setCell(c, 0, QString());
}

} // namespace selection
