// The frame's ranking commands: they act on the active list window's ranking
// and on the rate column of every list.
#include "app/TForm1.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <cmath>

#include "app/toolbars/FrameBars.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"

using listwin::TFmChild;

void TForm1::rankingCommand(int data)
{
    TFmChild* child = activeListWindow();
    if (!child)
        return;
    if (data < 0) {
        child->Ranking().setSort(rows::RowSort());
        return;
    }
    const int cell = data / 2;
    // A ranking by the rate shows what it ranks by.
    if (cell == listwin::ColRiseRate && !settings_.ShowRiseRate)
        riseRateOptionCommand(true);
    child->Ranking().setSort(rows::RowSort(cell, rows::SortDirection(data % 2)));
    showFromTheTop(*child);
}

void TForm1::filterCommand(const rows::RowFilter& filter)
{
    TFmChild* child = activeListWindow();
    if (!child)
        return;
    child->Ranking().setFilter(filter);
    if (filter.active())
        showFromTheTop(*child);
}

void TForm1::showFromTheTop(TFmChild& child)
{
    // A ranking chosen by name is opened as a list is: from its first row,
    // moving forward. (A header click keeps the current row on its issue.)
    child.StringGrid1->setRow(1);
    if (child.ScrollState != 1)
        scrollCommand(listwin::ScrollCommand::ForwardToggle);
}

void TForm1::filterItemChosen(int kind)
{
    const rows::RowFilter plain(rows::FilterKind(kind), -1);
    if (!plain.hasThreshold()) {
        filterCommand(plain);
        return;
    }
    // The last threshold of the kind, else its default.
    const bool sameKind = settings_.RankFilterKind == kind && settings_.RankFilterLimit >= 0;
    const double shown = double(sameKind ? settings_.RankFilterLimit : plain.limit()) / 100.0;
    const bool volume = plain.kind() == rows::FilterKind::VolumeSurge;
    const QString title = volume ? QStringLiteral("出来高急増")
                                 : plain.kind() == rows::FilterKind::Rise ? QStringLiteral("値上がり率")
                                                                          : QStringLiteral("値下がり率");
    const QString label = volume ? QStringLiteral("前の足の出来高の何倍以上の銘柄を表示しますか。")
                                 : QStringLiteral("騰落率が何％以上動いた銘柄を表示しますか。");
    bool ok = false;
    const double chosen = QInputDialog::getDouble(this, title, label, shown, 0.01, 99999.99, 2, &ok);
    if (ok)
        filterCommand(rows::RowFilter(plain.kind(), std::llround(chosen * 100.0)));
    syncRankingMenus(); // a cancelled choice leaves the checks as the list is
}

void TForm1::riseRateOptionCommand(bool shown)
{
    settings_.ShowRiseRate = shown;
    for (const QPointer<TFmChild>& child : listWindowsByAge_)
        if (child)
            child->setRiseRateShown(shown);
    bars_->RateColumnItem->setChecked(shown);
}

void TForm1::syncRankingMenus()
{
    toolbars::FrameBars& b = *bars_;
    b.RateColumnItem->setChecked(settings_.ShowRiseRate);
    TFmChild* child = activeListWindow();
    const rows::RowSort sort = child ? child->Ranking().sort() : rows::RowSort();
    const int sortData = sort.active() ? toolbars::rankingData(sort.cell(), int(sort.direction())) : -1;
    for (QAction* a : b.rankGroup->actions())
        a->setChecked(a->data().toInt() == sortData);
    const int kind = child ? int(child->Ranking().filter().kind()) : 0;
    for (QAction* a : b.filterGroup->actions())
        a->setChecked(a->data().toInt() == kind);
    for (QAction* a : b.rankGroup->actions() + b.filterGroup->actions() + QList<QAction*>{b.RankNone})
        a->setEnabled(child != nullptr);
}
