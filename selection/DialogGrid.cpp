#include "selection/DialogGrid.h"

#include <QEvent>
#include <QHeaderView>

#include <algorithm>

namespace selection {

namespace {
constexpr int kRowHeight = 16;
}

DialogGrid::DialogGrid(QWidget* parent)
    : QTableWidget(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The header row: as high as an entry row, its texts placed as the
    // entries' are, and inert (no sorting, moving, resizing or highlight).
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setFixedHeight(kRowHeight);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->show();

    setSortingEnabled(false);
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
}

void DialogGrid::setUp(const std::vector<int>& widths, int rows, bool verticalScrollBar)
{
    setColumns(static_cast<int>(widths.size()));
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        setColumnWidth(c, widths[c]);
    setVerticalScrollBarPolicy(verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setRowCount(rows);
}

void DialogGrid::setColumns(int columns)
{
    setColumnCount(columns);
    // Without an item a header section shows its number; the header row starts blank.
    for (int c = 0; c < columns; ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem);
}

void DialogGrid::setRowCount(int rows)
{
    const int keep = row();
    QTableWidget::setRowCount(std::max(rows, 1) - 1);
    if (rowCount() > 1)
        setRow(std::clamp(keep, 1, rowCount() - 1));
}

int DialogGrid::rowCount() const { return QTableWidget::rowCount() + 1; }

bool DialogGrid::isRowHidden(int row) const
{
    if (row == 0)
        return horizontalHeader()->isHidden();
    return QTableWidget::isRowHidden(row - 1);
}

void DialogGrid::setRowHidden(int row, bool hide)
{
    if (row >= 1 && row < rowCount())
        QTableWidget::setRowHidden(row - 1, hide);
}

QString DialogGrid::cell(int column, int row) const
{
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
    return it ? it->text() : QString();
}

void DialogGrid::setCell(int column, int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    if (row == 0) {
        if (QTableWidgetItem* it = horizontalHeaderItem(column))
            it->setText(text);
        else
            setHorizontalHeaderItem(column, new QTableWidgetItem(text));
        return;
    }
    QTableWidgetItem* it = item(row - 1, column);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row - 1, column, it);
    }
    it->setText(text);
}

void DialogGrid::clearDataRows()
{
    for (int r = 0; r < QTableWidget::rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c))
                it->setText(QString());
}

int DialogGrid::row() const
{
    const int r = currentRow();
    return r >= 0 ? r + 1 : 0;
}

void DialogGrid::setRow(int row)
{
    if (row >= 1 && row < rowCount())
        setCurrentCell(row - 1, 0);
}

void DialogGrid::changeEvent(QEvent* event)
{
    // The header row is written in the grid's font, whatever a style gives headers.
    if (event->type() == QEvent::FontChange)
        horizontalHeader()->setFont(font());
    QTableWidget::changeEvent(event);
}

} // namespace selection
