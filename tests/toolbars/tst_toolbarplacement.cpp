// The dock's packing rule and the toolbar part of the main window's state record.
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include "app/toolbars/MainWindowToolbarState.h"
#include "app/toolbars/ToolbarPlacement.h"

using namespace toolbars;

// Declaring the metatype lets ToolbarLayout be a data column and be read back by QFETCH.
Q_DECLARE_METATYPE(toolbars::ToolbarLayout)

namespace {

// The fields are filled in order: name, dock, floating (false), row, pos, visible and an empty
// float rectangle.
ToolbarPlacement docked(const char* name, DockSide dock, int row, int pos, bool visible = true)
{
    return ToolbarPlacement{QString::fromLatin1(name), dock, false, row, pos, visible, QRect()};
}

// Every toolbar is 100 pixels long on a horizontal dock and 80 on a vertical one.
int fixedLength(const QString&, DockSide side)
{
    // Fixed lengths make the expected positions easy to compute by hand.
    return isVerticalDock(side) ? 80 : 100;
}

} // namespace

class TstToolbarPlacement : public QObject {
    Q_OBJECT
private slots:
    // Tracing the first row with 100-pixel toolbars: A stays at 0, and B's requested 1 would
    // overlap A, so B goes to 100. C at 101 would overlap B, so it goes to 200, and D goes to 300.
    // A request already past the previous end, such as B at 250, is kept. Requests are sorted
    // first, so B at 10 moves to 0 while A at 300 stays.
    void packsWithoutOverlap_data()
    {
        QTest::addColumn<ToolbarLayout>("before");
        QTest::addColumn<ToolbarLayout>("after");

        QTest::newRow("each after the one before, +1 at a time")
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 0, 1),
                             docked("C", DockSide::Top, 0, 101), docked("D", DockSide::Top, 0, 201)}
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 0, 100),
                             docked("C", DockSide::Top, 0, 200), docked("D", DockSide::Top, 0, 300)};
        QTest::newRow("room between toolbars is kept")
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 0, 250)}
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 0, 250)};
        QTest::newRow("order follows the requested positions")
            << ToolbarLayout{docked("A", DockSide::Top, 0, 300), docked("B", DockSide::Top, 0, 10)}
            << ToolbarLayout{docked("A", DockSide::Top, 0, 300), docked("B", DockSide::Top, 0, 0)};
        QTest::newRow("first toolbar of a row starts at the dock's start")
            << ToolbarLayout{docked("A", DockSide::Left, 0, 40)}
            << ToolbarLayout{docked("A", DockSide::Left, 0, 0)};
        QTest::newRow("vertical dock uses the vertical length")
            << ToolbarLayout{docked("A", DockSide::Right, 0, 0), docked("B", DockSide::Right, 0, 5)}
            << ToolbarLayout{docked("A", DockSide::Right, 0, 0), docked("B", DockSide::Right, 0, 80)};
        // Hidden B takes no room, so C at 60 only has to clear A and moves to 100, while B keeps
        // position 50.
        QTest::newRow("hidden toolbars take no room and keep their values")
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 0, 50, false),
                             docked("C", DockSide::Top, 0, 60)}
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 0, 50, false),
                             docked("C", DockSide::Top, 0, 100)};
        // Rows are renumbered in their order on each dock: Top rows 2 and 5 become 0 and 1, and
        // Left row 3 becomes 0.
        QTest::newRow("rows renumbered without gaps, per dock")
            << ToolbarLayout{docked("A", DockSide::Top, 2, 0), docked("B", DockSide::Top, 5, 0),
                             docked("C", DockSide::Left, 3, 0)}
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), docked("B", DockSide::Top, 1, 0),
                             docked("C", DockSide::Left, 0, 0)};
        ToolbarPlacement floating = docked("F", DockSide::Top, 0, 7);
        floating.floating = true;
        floating.floatRect = QRect(-20, 30, 120, 40);
        // F keeps position 7 and takes no room, so C only has to clear A and moves to 100.
        QTest::newRow("a floating toolbar is not on the row")
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), floating, docked("C", DockSide::Top, 0, 50)}
            << ToolbarLayout{docked("A", DockSide::Top, 0, 0), floating, docked("C", DockSide::Top, 0, 100)};
    }
    void packsWithoutOverlap()
    {
        QFETCH(ToolbarLayout, before);
        QFETCH(ToolbarLayout, after);
        // packLayout changes the layout in place and gets each length from the callback.
        packLayout(before, &fixedLength);
        QCOMPARE(before.size(), after.size());
        // Name, row, position, visibility and floating are compared; the dock is not.
        for (size_t i = 0; i < after.size(); ++i) {
            QCOMPARE(before[i].name, after[i].name);
            QCOMPARE(before[i].row, after[i].row);
            QCOMPARE(before[i].pos, after[i].pos);
            QCOMPARE(before[i].visible, after[i].visible);
            QCOMPARE(before[i].floating, after[i].floating);
        }
    }

    // "Dock973" is the right dock and "Dock972" the left. An unknown name returns false and leaves
    // side as it was.
    void dockNames()
    {
        DockSide side = DockSide::Top;
        QVERIFY(dockFromName("Dock973", &side));
        QCOMPARE(side, DockSide::Right);
        QCOMPARE(dockName(DockSide::Left), QStringLiteral("Dock972"));
        QVERIFY(!dockFromName("Dock974", &side));
        QCOMPARE(side, DockSide::Right);
    }

    // What the window writes reads back and composes to the same bytes.
    void stateRecordRoundTrip()
    {
        // Builds a real window with one toolbar on the top and one hidden toolbar on the left,
        // then parses what saveState wrote. The hidden toolbar must still appear, marked not shown
        // and vertical, and composing the parsed state must give back the exact same bytes.
        QMainWindow window;
        auto* a = new QToolBar(&window);
        a->setObjectName("A");
        a->addAction("x");
        auto* b = new QToolBar(&window);
        b->setObjectName("B");
        b->addAction("y");
        window.addToolBar(Qt::TopToolBarArea, a);
        window.addToolBar(Qt::LeftToolBarArea, b);
        b->hide();
        const QByteArray saved = window.saveState();
        const std::optional<MainWindowToolbarState> state = parseToolbarState(saved);
        QVERIFY(state.has_value());
        // Two toolbars in two different areas give two lines.
        QCOMPARE(state->lines.size(), size_t(2));
        bool sawA = false, sawB = false;
        for (const StateLine& line : state->lines) {
            for (const StateToolbar& t : line.toolbars) {
                if (t.name == "A") {
                    sawA = true;
                    QCOMPARE(line.area, StateArea::Top);
                    QVERIFY(t.shown);
                } else if (t.name == "B") {
                    sawB = true;
                    QCOMPARE(line.area, StateArea::Left);
                    QVERIFY(!t.shown);
                    QVERIFY(t.vertical);
                }
            }
        }
        QVERIFY(sawA && sawB);
        QCOMPARE(composeToolbarState(*state), saved);
    }

    void floatingPlaceSurvivesComposeAndParse_data()
    {
        QTest::addColumn<QRect>("place");
        QTest::newRow("on screen") << QRect(300, 200, 110, 34);
        // A negative x must survive the round trip unchanged.
        QTest::newRow("left of the first screen") << QRect(-1200, 15, 99, 27);
    }
    void floatingPlaceSurvivesComposeAndParse()
    {
        QFETCH(QRect, place);
        MainWindowToolbarState state;
        // The head bytes are only carried through and compared for equality after the round trip.
        state.head = QByteArray("\x00\x00\x00\xff\x00\x00\x00\x00", 8);
        StateLine line;
        line.area = StateArea::Right;
        // The fields are name, shown, vertical, pos, size, floating and the float rectangle, in
        // that order, as the checks on U below confirm.
        line.toolbars.push_back(StateToolbar{"T", true, false, 0, -1, true, place});
        line.toolbars.push_back(StateToolbar{"U", false, true, 40, 77, false, QRect()});
        state.lines.push_back(line);
        const std::optional<MainWindowToolbarState> back = parseToolbarState(composeToolbarState(state));
        QVERIFY(back.has_value());
        QCOMPARE(back->head, state.head);
        QCOMPARE(back->lines.size(), size_t(1));
        QCOMPARE(back->lines[0].area, StateArea::Right);
        const StateToolbar& t = back->lines[0].toolbars[0];
        QVERIFY(t.floating);
        QCOMPARE(t.floatRect, place);
        const StateToolbar& u = back->lines[0].toolbars[1];
        QVERIFY(!u.floating && !u.shown && u.vertical);
        QCOMPARE(u.pos, 40);
        QCOMPARE(u.size, 77);
    }

    // Both records are refused: one holds only the head bytes used above, and the other is five
    // bytes long.
    void recordWithoutToolbarPartIsRefused()
    {
        QVERIFY(!parseToolbarState(QByteArray("\x00\x00\x00\xff\x00\x00\x00\x00", 8)).has_value());
        QVERIFY(!parseToolbarState(QByteArray("\xfc\x00\x00\x00\x05", 5)).has_value());
    }
};

QTEST_MAIN(TstToolbarPlacement)
#include "tst_toolbarplacement.moc"
