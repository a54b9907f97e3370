// The frame's menus and toolbars as built: names, captions, hints, shortcuts,
// sizes and the states at start.
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/toolbars/FrameBars.h"

using namespace toolbars;

// Each test builds its own frame and FrameBars, so nothing carries over from one test function to
// the next.
class TstFrameBars : public QObject {
    Q_OBJECT
private slots:
    // One row per object name with its expected caption; rows are named by object name because
    // some captions occur twice.
    void menuItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const std::pair<const char*, const char*> items[] = {
            {"V2", "株価一の覧表示"}, {"R1", "株価一覧の設定変更"}, {"N34", "市場データを更新"}, {"Print1", "印刷(&P)"},
            {"N4", "ﾌﾟﾘﾝﾀ設定(&R)"}, {"Exit1", "株価一覧の終了(&X)"}, {"N8", "下ｽｸﾛｰﾙ／停止"},
            {"N9", "数銘柄づつ下に移動"}, {"N32", "数銘柄づつ上に移動"}, {"N33", "上ｽｸﾛｰﾙ／停止"},
            {"tyato1", "ﾁｬｰﾄ"}, {"N16", "すべての銘柄を登録"}, {"N17", "選択範囲のみを登録"},
            {"Cascade1", "重ねて表示"}, {"V1", "縦に並べて表示"}, {"H1", "横に並べて表示"},
            {"N7", "上に整列"}, {"N10", "左に整列"}, {"N11", "右に整列"},
            {"N13", "常に最大画面で表示する"}, {"N14", "小"}, {"N15", "大"},
            {"About1", "ﾊﾞｰｼﾞｮﾝ情報(&A)"}, {"N2", "すべての銘柄を登録"}, {"N3", "選択範囲だけを登録"},
            {"Show2", "表示(&V)"}, {"T1", "ﾂｰﾙ(&T)"}, {"W1", "画面(&W)"}, {"N6", "ﾂｰﾙﾊﾞｰの整列"},
            {"N12", "画面表示設定"}, {"N31", "個別登録"}, {"F1", "ﾌｧｲﾙ(&F)"}, {"O1", "ｵﾌﾟｼｮﾝ(&O)"}};
        for (const auto& [name, caption] : items)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption);
    }
    void menuItems()
    {
        QFETCH(QString, name);
        QMainWindow frame;
        FrameBars bars(&frame);
        QAction* action = nullptr;
        // findChildren returns every action with that name and the loop keeps the last; a missing
        // name leaves null, and the row fails naming it.
        for (QAction* a : frame.findChildren<QAction*>(name))
            action = a;
        QVERIFY2(action, qPrintable(name));
        // QTEST reads the "caption" column directly, so it needs no QFETCH.
        QTEST(action->text(), "caption");
    }

    // At start only three top-level menus are visible; showListMenus(true) raises that to six and
    // also shows the N12 submenu.
    void mainMenuAtStart()
    {
        QMainWindow frame;
        FrameBars bars(&frame);
        QStringList visible;
        for (QAction* a : frame.menuBar()->actions())
            if (a->isVisible())
                visible << a->text();
        QCOMPARE(visible, (QStringList{"ﾌｧｲﾙ(&F)", "ｵﾌﾟｼｮﾝ(&O)", "ﾊﾞｰｼﾞｮﾝ情報(&A)"}));
        QVERIFY(!bars.N12->menuAction()->isVisible());
        QVERIFY(!bars.Print1->isEnabled());
        QCOMPARE(bars.Exit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        bars.showListMenus(true);
        visible.clear();
        for (QAction* a : frame.menuBar()->actions())
            if (a->isVisible())
                visible << a->text();
        QCOMPARE(visible.size(), 6);
        QVERIFY(bars.N12->menuAction()->isVisible());
    }

    // Checking N15 unchecks N14, so the two exclude each other; their data holds the tags 0 and 1.
    void fontItemsAreRadioItemsWithTags()
    {
        QMainWindow frame;
        FrameBars bars(&frame);
        QVERIFY(bars.N14->isCheckable() && bars.N15->isCheckable());
        QCOMPARE(bars.N14->data().toInt(), 0);
        QCOMPARE(bars.N15->data().toInt(), 1);
        bars.N14->setChecked(true);
        bars.N15->setChecked(true);
        QVERIFY(!bars.N14->isChecked());
    }

    // Buttons are listed in their order on the bar, which need not follow their numbers, and hints
    // pair with them by index; ToolbarButton979 has no hint.
    void buttons_data()
    {
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("hints");
        QTest::newRow("Toolbar971") << "Toolbar971"
                                    << QStringList{"ToolbarButton971", "ToolbarButton972", "ToolbarButton973"}
                                    << QStringList{"株価一覧の実行", "表示速度の設定変更", "株価一覧の終了"};
        QTest::newRow("Toolbar972") << "Toolbar972"
                                    << QStringList{"ToolbarButton974", "ToolbarButton976", "ToolbarButton975",
                                                   "ToolbarButton977"}
                                    << QStringList{"上スクロール/停止", "数銘柄ずつ下に移動", "数銘柄ずつ上に移動",
                                                   "下スクロール/停止"};
        QTest::newRow("Toolbar973") << "Toolbar973"
                                    << QStringList{"ToolbarButton978", "ToolbarButton9710", "ToolbarButton979"}
                                    << QStringList{"チャート表示", "個別登録", ""};
        QTest::newRow("Toolbar974") << "Toolbar974"
                                    << QStringList{"ToolbarButton9716", "ToolbarButton9711", "ToolbarButton9712",
                                                   "ToolbarButton9713", "ToolbarButton9714", "ToolbarButton9715",
                                                   "ToolbarButton9717"}
                                    << QStringList{"画面切り替え", "重ねて表示", "縦に並べて表示", "横に並べて表示",
                                                   "閉じる", "印刷", "ランキング・絞り込み"};
    }
    void buttons()
    {
        QFETCH(QString, toolbar);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, hints);
        QMainWindow frame;
        FrameBars bars(&frame);
        auto* bar = frame.findChild<QToolBar*>(toolbar);
        QVERIFY(bar);
        QStringList names;
        for (QAction* a : bar->actions())
            names << a->objectName();
        // Names must match first, so index i below refers to the same button in both lists.
        QCOMPARE(names, buttons);
        for (int i = 0; i < buttons.size(); ++i) {
            QAction* a = bar->actions().at(i);
            QCOMPARE(a->toolTip(), hints.at(i));
            // Every button is 25 high; ToolbarButton9713 is 29 wide, ToolbarButton9716 15 and all
            // others 30.
            const int width = buttons[i] == "ToolbarButton9713" ? 29 : buttons[i] == "ToolbarButton9716" ? 15 : 30;
            QCOMPARE(bar->widgetForAction(a)->size(), QSize(width, 25));
        }
    }

    // The scroll buttons exclude each other, yet unchecking the checked one leaves none down
    // rather than forcing another up.
    void scrollButtonsMayAllBeUp()
    {
        QMainWindow frame;
        FrameBars bars(&frame);
        bars.ToolbarButton974->setChecked(true);
        bars.ToolbarButton977->setChecked(true);
        QVERIFY(!bars.ToolbarButton974->isChecked());
        bars.ToolbarButton977->setChecked(false);
        QVERIFY(!bars.ToolbarButton974->isChecked() && !bars.ToolbarButton977->isChecked());
    }

    // buttonOf gives the QToolButton behind a toolbar action; the register and ranking buttons
    // open their menus at once on a click, the switch button must carry its menu, and
    // ToolbarButton979 starts hidden.
    void dropDownButtons()
    {
        QMainWindow frame;
        FrameBars bars(&frame);
        QToolButton* reg = bars.buttonOf(bars.ToolbarButton9710);
        QCOMPARE(reg->menu(), bars.PopupMenu1);
        QCOMPARE(reg->popupMode(), QToolButton::InstantPopup);
        QToolButton* sw = bars.buttonOf(bars.ToolbarButton9716);
        QCOMPARE(sw->menu(), bars.PopupMenu2);
        QVERIFY(!bars.ToolbarButton979->isVisible());
        // The ranking button: every ranking and filter item of the 表示 menu, one click away.
        QToolButton* rank = bars.buttonOf(bars.ToolbarButton9717);
        QCOMPARE(rank->menu(), bars.PopupMenu3);
        QCOMPARE(rank->popupMode(), QToolButton::InstantPopup);
        // contains compares pointers, so the ranking menu must hold the very actions of RankMenu
        // and FilterMenu, not copies of them.
        for (QMenu* m : {bars.RankMenu, bars.FilterMenu})
            for (QAction* a : m->actions())
                QVERIFY2(bars.PopupMenu3->actions().contains(a), qPrintable(a->text()));
    }
};

// The tests build widgets, so a full QApplication is needed.
QTEST_MAIN(TstFrameBars)
#include "tst_framebars.moc"
