/*
 * Builds the frame's whole command surface once, in the constructor: the menu bar with its
 * submenus, three drop-down menus and four toolbars docked at the top. Every menu, action, toolbar
 * and button gets an object name, so each can be found by name and the main window's saved state
 * can tell the toolbars apart. Exclusive choices (ranking, filter, font size, the two scroll
 * buttons) share action groups owned by this object. A drop-down menu is set on the button widget
 * that its toolbar creates, so it can only be attached after the button is added. The constructor
 * ends with the list-only menus hidden.
 */
#include "app/toolbars/FrameBars.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/toolbars/ButtonIcons.h"

namespace toolbars {

namespace {

// Every toolbar button is this many pixels high; only the width varies, 30 unless addButton is
// given another.
constexpr int kButtonHeight = 25;

// Appends a captioned entry, so the order of the calls is the order of the menu.
QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The name goes on both the menu and the action that stands for it in its parent, so a lookup by
// name finds either; the caller adds the menu to its parent with addMenu.
QMenu* submenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* m = new QMenu(caption, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

// A drop-down button shows its menu on a click and draws no arrow of its own.
void dropDown(QToolButton* button, QMenu* menu)
{
    button->setMenu(menu);
    // InstantPopup makes the whole button open the menu, with no separate arrow part to hit.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
}

} // namespace

FrameBars::FrameBars(QMainWindow* frame) : QObject(frame), frame_(frame)
{
    // menuBar() creates the bar if the frame has none yet.
    QMenuBar* bar = frame->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    F1 = submenu(frame, "F1", QStringLiteral("ﾌｧｲﾙ(&F)"));
    V2 = item(F1, "V2", QStringLiteral("株価一の覧表示"));
    R1 = item(F1, "R1", QStringLiteral("株価一覧の設定変更"));
    F1->addSeparator();
    N34 = item(F1, "N34", QStringLiteral("市場データを更新"));
    F1->addSeparator();
    Print1 = item(F1, "Print1", QStringLiteral("印刷(&P)"));
    // Printing starts disabled; nothing here enables it.
    Print1->setEnabled(false);
    N4 = item(F1, "N4", QStringLiteral("ﾌﾟﾘﾝﾀ設定(&R)"));
    F1->addSeparator();
    Exit1 = item(F1, "Exit1", QStringLiteral("株価一覧の終了(&X)"));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    bar->addMenu(F1);

    Show2 = submenu(frame, "Show2", QStringLiteral("表示(&V)"));
    N8 = item(Show2, "N8", QStringLiteral("下ｽｸﾛｰﾙ／停止"));
    N9 = item(Show2, "N9", QStringLiteral("数銘柄づつ下に移動"));
    N32 = item(Show2, "N32", QStringLiteral("数銘柄づつ上に移動"));
    N33 = item(Show2, "N33", QStringLiteral("上ｽｸﾛｰﾙ／停止"));
    Show2->addSeparator();
    RankMenu = submenu(Show2, "RankMenu", QStringLiteral("ランキング"));
    RankRise = item(RankMenu, "RankRise", QStringLiteral("値上がり率"));
    // The data packs the sort as cell * 2 + direction: (20, 0) gives 40, (20, 1) gives 41 and (12,
    // 0) gives 24.
    RankRise->setData(rankingData(20, 0));
    RankFall = item(RankMenu, "RankFall", QStringLiteral("値下がり率"));
    RankFall->setData(rankingData(20, 1));
    RankVolume = item(RankMenu, "RankVolume", QStringLiteral("出来高"));
    RankVolume->setData(rankingData(12, 0));
    RankNone = item(RankMenu, "RankNone", QStringLiteral("コード順に戻す"));
    // RankNone's -1 marks the list's own order; it is left uncheckable and out of the group, and
    // ExclusiveOptional lets the group stand with no ranking checked.
    RankNone->setData(-1);
    rankGroup = new QActionGroup(this);
    rankGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {RankRise, RankFall, RankVolume}) {
        a->setCheckable(true);
        rankGroup->addAction(a);
    }
    Show2->addMenu(RankMenu);
    FilterMenu = submenu(Show2, "FilterMenu", QStringLiteral("絞り込み"));
    FilterNone = item(FilterMenu, "FilterNone", QStringLiteral("すべての銘柄"));
    FilterHigh = item(FilterMenu, "FilterHigh", QStringLiteral("年初来高値更新"));
    FilterLow = item(FilterMenu, "FilterLow", QStringLiteral("年初来安値更新"));
    FilterLimitUp = item(FilterMenu, "FilterLimitUp", QStringLiteral("ストップ高"));
    FilterLimitDown = item(FilterMenu, "FilterLimitDown", QStringLiteral("ストップ安"));
    FilterExRights = item(FilterMenu, "FilterExRights", QStringLiteral("権利落ち"));
    FilterVolume = item(FilterMenu, "FilterVolume", QStringLiteral("出来高急増..."));
    FilterRise = item(FilterMenu, "FilterRise", QStringLiteral("値上がり率..."));
    FilterFall = item(FilterMenu, "FilterFall", QStringLiteral("値下がり率..."));
    filterGroup = new QActionGroup(this);
    // With Exclusive, once a filter is checked one stays checked; clicking the checked filter does
    // not clear it. The data numbers run from 0 for FilterNone to 8 for FilterFall.
    filterGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    int kind = 0;
    for (QAction* a : {FilterNone, FilterHigh, FilterLow, FilterLimitUp, FilterLimitDown, FilterExRights, FilterVolume,
                       FilterRise, FilterFall}) {
        a->setData(kind++); // in the order of rows::FilterKind
        a->setCheckable(true);
        filterGroup->addAction(a);
    }
    Show2->addMenu(FilterMenu);
    bar->addMenu(Show2);

    T1 = submenu(frame, "T1", QStringLiteral("ﾂｰﾙ(&T)"));
    tyato1 = item(T1, "tyato1", QStringLiteral("ﾁｬｰﾄ"));
    N31 = submenu(T1, "N31", QStringLiteral("個別登録"));
    N16 = item(N31, "N16", QStringLiteral("すべての銘柄を登録"));
    N17 = item(N31, "N17", QStringLiteral("選択範囲のみを登録"));
    T1->addMenu(N31);
    bar->addMenu(T1);

    W1 = submenu(frame, "W1", QStringLiteral("画面(&W)"));
    Cascade1 = item(W1, "Cascade1", QStringLiteral("重ねて表示"));
    V1 = item(W1, "V1", QStringLiteral("縦に並べて表示"));
    H1 = item(W1, "H1", QStringLiteral("横に並べて表示"));
    W1->addSeparator();
    N6 = submenu(W1, "N6", QStringLiteral("ﾂｰﾙﾊﾞｰの整列"));
    N7 = item(N6, "N7", QStringLiteral("上に整列"));
    N10 = item(N6, "N10", QStringLiteral("左に整列"));
    N11 = item(N6, "N11", QStringLiteral("右に整列"));
    W1->addMenu(N6);
    bar->addMenu(W1);

    O1 = submenu(frame, "O1", QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"));
    N12 = submenu(O1, "N12", QStringLiteral("画面表示設定"));
    N13 = item(N12, "N13", QStringLiteral("常に最大画面で表示する"));
    N13->setCheckable(true);
    O1->addMenu(N12);
    N5 = submenu(O1, "N5", QStringLiteral("ﾌｫﾝﾄ"));
    fontGroup = new QActionGroup(this);
    fontGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    N14 = item(N5, "N14", QStringLiteral("小"));
    // Tags 0 and 1 stand for small and large, the same values that fontSizeNotice takes.
    N14->setData(0);
    N15 = item(N5, "N15", QStringLiteral("大"));
    N15->setData(1);
    for (QAction* a : {N14, N15}) {
        a->setCheckable(true);
        fontGroup->addAction(a);
    }
    O1->addMenu(N5);
    RateColumnItem = item(O1, "RateColumnItem", QStringLiteral("騰落率の列を表示"));
    RateColumnItem->setCheckable(true);
    bar->addMenu(O1);

    // The version entry is a plain action on the bar itself rather than a menu, so clicking its
    // title triggers it directly.
    About1 = bar->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    About1->setObjectName(QStringLiteral("About1"));

    // The drop-down menus are parented to the frame but are not on the menu bar; they appear only
    // through the toolbar buttons they are attached to below.
    PopupMenu1 = new QMenu(frame);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N2 = item(PopupMenu1, "N2", QStringLiteral("すべての銘柄を登録"));
    N3 = item(PopupMenu1, "N3", QStringLiteral("選択範囲だけを登録"));
    PopupMenu2 = new QMenu(frame);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // One click opens it and a second chooses: the rankings and the filters in one list.
    PopupMenu3 = new QMenu(frame);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    // This must come after both menus are filled: addActions takes the actions listed at this
    // moment, the same QAction objects as in the main menu, so check marks and group exclusivity
    // are shared between the two places.
    PopupMenu3->addSection(RankMenu->title());
    PopupMenu3->addActions(RankMenu->actions());
    PopupMenu3->addSection(FilterMenu->title());
    PopupMenu3->addActions(FilterMenu->actions());

    // Each toolbar is docked at the top as it is made, so they start on the top edge in the order
    // 971, 972, 973, 974.
    Toolbar971 = addToolbar("Toolbar971");
    ToolbarButton971 = addButton(Toolbar971, "ToolbarButton971", QStringLiteral("株価一覧の実行"));
    ToolbarButton972 = addButton(Toolbar971, "ToolbarButton972", QStringLiteral("表示速度の設定変更"));
    ToolbarButton973 = addButton(Toolbar971, "ToolbarButton973", QStringLiteral("株価一覧の終了"));

    Toolbar972 = addToolbar("Toolbar972");
    ToolbarButton974 = addButton(Toolbar972, "ToolbarButton974", QStringLiteral("上スクロール/停止"));
    ToolbarButton976 = addButton(Toolbar972, "ToolbarButton976", QStringLiteral("数銘柄ずつ下に移動"));
    ToolbarButton975 = addButton(Toolbar972, "ToolbarButton975", QStringLiteral("数銘柄ずつ上に移動"));
    ToolbarButton977 = addButton(Toolbar972, "ToolbarButton977", QStringLiteral("下スクロール/停止"));
    scrollGroup = new QActionGroup(this);
    scrollGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {ToolbarButton974, ToolbarButton977}) {
        a->setCheckable(true);
        scrollGroup->addAction(a);
    }

    Toolbar973 = addToolbar("Toolbar973");
    ToolbarButton978 = addButton(Toolbar973, "ToolbarButton978", QStringLiteral("チャート表示"));
    ToolbarButton9710 = addButton(Toolbar973, "ToolbarButton9710", QStringLiteral("個別登録"));
    // Toolbar974 is still null at this point, which is why buttonOf skips null bars.
    dropDown(buttonOf(ToolbarButton9710), PopupMenu1);
    ToolbarButton979 = addButton(Toolbar973, "ToolbarButton979", QString());
    // It has no hint and is hidden from the start; nothing here shows it.
    ToolbarButton979->setVisible(false);

    Toolbar974 = addToolbar("Toolbar974");
    // Width 15 here, and 29 for ToolbarButton9713, against the default 30.
    ToolbarButton9716 = addButton(Toolbar974, "ToolbarButton9716", QStringLiteral("画面切り替え"), 15);
    dropDown(buttonOf(ToolbarButton9716), PopupMenu2);
    ToolbarButton9711 = addButton(Toolbar974, "ToolbarButton9711", QStringLiteral("重ねて表示"));
    ToolbarButton9712 = addButton(Toolbar974, "ToolbarButton9712", QStringLiteral("縦に並べて表示"));
    ToolbarButton9713 = addButton(Toolbar974, "ToolbarButton9713", QStringLiteral("横に並べて表示"), 29);
    ToolbarButton9714 = addButton(Toolbar974, "ToolbarButton9714", QStringLiteral("閉じる"));
    ToolbarButton9715 = addButton(Toolbar974, "ToolbarButton9715", QStringLiteral("印刷"));
    // Last on the last toolbar, so that the toolbars before it keep their places.
    ToolbarButton9717 = addButton(Toolbar974, "ToolbarButton9717", QStringLiteral("ランキング・絞り込み"));
    dropDown(buttonOf(ToolbarButton9717), PopupMenu3);

    // The bar first shows only the file and option menus and the version entry.
    showListMenus(false);
}

QToolBar* FrameBars::addToolbar(const char* name)
{
    // The object name set here is what QMainWindow's saveState and restoreState match toolbars by,
    // so it must be unique and must not change.
    auto* bar = new QToolBar(frame_);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setWindowTitle(QString::fromLatin1(name));
    bar->setIconSize(QSize(20, 20));
    frame_->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QAction* FrameBars::addButton(QToolBar* bar, const char* name, const QString& hint, int width)
{
    // The hint is also the text, so that a button without one shows no hint.
    QAction* a = bar->addAction(buttonIcon(QString::fromLatin1(name)), hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // widgetForAction gives the QToolButton that the toolbar made for this action; naming it too
    // lets it be found by name, and the fixed size keeps it width by 25 whatever the icon or
    // style.
    QWidget* button = bar->widgetForAction(a);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(width, kButtonHeight);
    return a;
}

QToolButton* FrameBars::buttonOf(QAction* action) const
{
    // Returns the button from the first toolbar that holds the action, or null when none does.
    for (QToolBar* bar : {Toolbar971, Toolbar972, Toolbar973, Toolbar974})
        if (bar)
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                return b;
    return nullptr;
}

void FrameBars::showListMenus(bool shown)
{
    // Hiding a menu's menuAction hides its title in the bar, or its entry in its parent menu; N12
    // is the entry inside the options menu, so the options menu itself stays visible.
    for (QMenu* m : {Show2, T1, W1, N12})
        m->menuAction()->setVisible(shown);
}

} // namespace toolbars
