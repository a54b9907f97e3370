// The frame's main menu, its two drop-down menus and its four toolbars, with
// the names, captions, hints, shortcuts and start states the frame's design
// gives them. Only built here; the frame connects the commands.
#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace toolbars {

// The data of a ranking menu item: a sort by `cell` in `direction` (0
// descending, 1 ascending).
constexpr int rankingData(int cell, int direction) { return cell * 2 + direction; }

class FrameBars : public QObject {
    Q_OBJECT
public:
    explicit FrameBars(QMainWindow* frame);

    // Main menu.
    QMenu* F1 = nullptr; // "ﾌｧｲﾙ(&F)"
    QAction *V2 = nullptr, *R1 = nullptr, *N34 = nullptr, *Print1 = nullptr, *N4 = nullptr, *Exit1 = nullptr;
    QMenu* Show2 = nullptr; // "表示(&V)"
    QAction *N8 = nullptr, *N9 = nullptr, *N32 = nullptr, *N33 = nullptr;
    // Rankings: a sort of the active list (data() = rankingData(cell, direction),
    // -1 the list's own order) and its filter (data() = the rows::FilterKind).
    QMenu* RankMenu = nullptr; // "ランキング"
    QActionGroup* rankGroup = nullptr;
    QAction *RankRise = nullptr, *RankFall = nullptr, *RankVolume = nullptr, *RankNone = nullptr;
    QMenu* FilterMenu = nullptr; // "絞り込み"
    QActionGroup* filterGroup = nullptr;
    QAction *FilterNone = nullptr, *FilterHigh = nullptr, *FilterLow = nullptr, *FilterLimitUp = nullptr,
            *FilterLimitDown = nullptr, *FilterExRights = nullptr, *FilterVolume = nullptr, *FilterRise = nullptr,
            *FilterFall = nullptr;
    QMenu* T1 = nullptr; // "ﾂｰﾙ(&T)"
    QAction* tyato1 = nullptr;
    QMenu* N31 = nullptr;
    QAction *N16 = nullptr, *N17 = nullptr;
    QMenu* W1 = nullptr; // "画面(&W)"
    QAction *Cascade1 = nullptr, *V1 = nullptr, *H1 = nullptr;
    QMenu* N6 = nullptr;
    QAction *N7 = nullptr, *N10 = nullptr, *N11 = nullptr;
    QMenu* O1 = nullptr; // "ｵﾌﾟｼｮﾝ(&O)"
    QMenu* N12 = nullptr;
    QAction* N13 = nullptr;
    QMenu* N5 = nullptr; // "ﾌｫﾝﾄ"
    QActionGroup* fontGroup = nullptr;
    QAction *N14 = nullptr, *N15 = nullptr; // data() = tag 0 / 1
    QAction* RateColumnItem = nullptr; // "騰落率の列を表示"
    QAction* About1 = nullptr;

    // Drop-down menus.
    QMenu* PopupMenu1 = nullptr;
    QAction *N2 = nullptr, *N3 = nullptr;
    QMenu* PopupMenu2 = nullptr; // rebuilt on every use
    QMenu* PopupMenu3 = nullptr; // the ranking button's: the rankings, then the filters

    // Toolbars and their buttons.
    QToolBar *Toolbar971 = nullptr, *Toolbar972 = nullptr, *Toolbar973 = nullptr, *Toolbar974 = nullptr;
    QAction *ToolbarButton971 = nullptr, *ToolbarButton972 = nullptr, *ToolbarButton973 = nullptr;
    QAction *ToolbarButton974 = nullptr, *ToolbarButton976 = nullptr, *ToolbarButton975 = nullptr,
            *ToolbarButton977 = nullptr;
    QActionGroup* scrollGroup = nullptr; // 974 and 977: at most one down, both may be up
    QAction *ToolbarButton978 = nullptr, *ToolbarButton9710 = nullptr, *ToolbarButton979 = nullptr;
    QAction *ToolbarButton9716 = nullptr, *ToolbarButton9711 = nullptr, *ToolbarButton9712 = nullptr,
            *ToolbarButton9713 = nullptr, *ToolbarButton9714 = nullptr, *ToolbarButton9715 = nullptr;
    QAction* ToolbarButton9717 = nullptr; // rankings and filters (PopupMenu3)

    QToolButton* buttonOf(QAction* action) const;
    // The menus shown only while a list window is open.
    void showListMenus(bool shown);

private:
    QAction* addButton(QToolBar* bar, const char* name, const QString& hint, int width = 30);
    QToolBar* addToolbar(const char* name);

    QMainWindow* frame_;
};

} // namespace toolbars
