// The frame's docks over a main window, the stored layouts and the start-up
// rules that use them.
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "FakeRegistry.h"
#include "RecordingQuorMessage.h"
#include "app/toolbars/DefaultToolbarLayouts.h"
#include "app/toolbars/ToolbarDocks.h"
#include "app/toolbars/ToolbarLayoutStore.h"
#include "suite/Cp932.h"

using namespace toolbars;

namespace {

// Root key for the user's layout, with the "\Default", "\Default.Left" and "\Default.Right"
// suffixes appended for the three stored defaults.
const QByteArray kKey = "Software\\Velkora\\Kabuka";

// The frame's four toolbars: button counts and widths as the frame has them.
struct Frame {
    // Each toolbar is created with the window as parent, so the window deletes them.
    QMainWindow window;
    // Declared after window, so it is destroyed first (members are destroyed in reverse order) and
    // never outlives the window it was built over.
    std::unique_ptr<ToolbarDocks> docks;

    // Each toolbar's button widths add up to 90, 120, 90 and 164 pixels, every button 25 high, and
    // the toolbars sit over an MDI area as central widget.
    Frame()
    {
        window.setCentralWidget(new QMdiArea);
        window.resize(800, 600);
        const std::vector<std::vector<int>> widths = {{30, 30, 30}, {30, 30, 30, 30}, {30, 30, 30},
                                                      {15, 30, 30, 29, 30, 30}};
        std::vector<QToolBar*> bars;
        for (size_t i = 0; i < widths.size(); ++i) {
            auto* tb = new QToolBar(&window);
            // The object name comes from kFrameToolbars[i]; name(i) reads the same array, so tests
            // can find a toolbar by index.
            tb->setObjectName(kFrameToolbars[i]);
            for (size_t b = 0; b < widths[i].size(); ++b) {
                QAction* a = tb->addAction(QString::number(b));
                tb->widgetForAction(a)->setFixedSize(widths[i][b], 25);
                if (i == 2 && b == 2)
                    a->setVisible(false); // the third chart-bar button is never shown
            }
            bars.push_back(tb);
        }
        // The docks are built only after every toolbar exists, so all of them are handed over
        // together.
        docks = std::make_unique<ToolbarDocks>(&window, bars);
    }
    QString name(int i) const { return QString::fromLatin1(kFrameToolbars[size_t(i)]); }
};

// Every toolbar of the three defaults stored, as a whole first start leaves them.
void storeAllDefaults()
{
    // Only "Rev" = 1 is written under each default key, with no DockPos, which checkCases reads as
    // a position of 0.
    for (const char* suffix : {"\\Default", "\\Default.Left", "\\Default.Right"})
        for (const char* name : kFrameToolbars)
            fakereg::set(subKey(kKey + suffix, name), "Rev", "1");
}

} // namespace

class TstToolbarLayouts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and every data row, so registry values and
    // recorded messages never carry over from one case to the next.
    void init()
    {
        fakereg::clear();
        recordedMessages().clear();
    }

    // Saves the three defaults from a shown window, then checks that each toolbar on each side is
    // in row 0, visible, with DockPos equal to the summed lengths of the toolbars before it on
    // that side. For example, the second toolbar's DockPos is the first toolbar's length there.
    void defaultsSideBySideOnEachDock()
    {
        Frame f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        RegSaveDefaultPositions(*f.docks, kKey, fakereg::access());

        for (DockSide side : {DockSide::Top, DockSide::Left, DockSide::Right}) {
            const QByteArray key = kKey + defaultLayoutSuffix(side);
            int end = 0;
            for (int i = 0; i < 4; ++i) {
                const fakereg::Values v = fakereg::valuesOf(subKey(key, f.name(i).toLatin1()));
                QCOMPARE(v.at("Rev"), QByteArray(kLayoutRevision));
                QCOMPARE(v.at("DockedTo"), dockName(side).toLatin1());
                QCOMPARE(v.at("DockRow"), QByteArray("0"));
                QCOMPARE(v.at("Visible"), QByteArray("1"));
                QCOMPARE(v.at("DockPos").toInt(), end);
                // Length depends on the side, so the running sum is kept per dock side.
                end += f.docks->length(f.name(i), side);
            }
        }
        // The user's layout is the top default; the toolbars end on the right dock.
        for (int i = 0; i < 4; ++i) {
            const QByteArray name = f.name(i).toLatin1();
            QCOMPARE(fakereg::valuesOf(subKey(kKey, name)),
                     fakereg::valuesOf(subKey(kKey + "\\Default", name)));
            QCOMPARE(f.docks->dockedTo(f.name(i)), DockSide::Right);
        }
        // The fourth toolbar starts below 300 on the top dock, so the check holds.
        QVERIFY(fakereg::valuesOf(kKey + "\\Default\\Toolbar974").at("DockPos").toInt() < 300);
        // The third argument ends up as the message's autoMousePos, as
        // checkWithoutReaderShowsTheMissingProcedure shows; 0 is passed because no message is
        // expected here.
        QVERIFY(DefaultPostionCheck(fakereg::access().readString, kKey, 0));
    }

    // Read before the window first shows (a start may store it then), the
    // layout is one the dock has placed: one row on the top dock, the
    // toolbars side by side in their order.
    void startingLayoutIsPlaced()
    {
        Frame f;
        // Read without showing the window, so this is the layout the docks set up when they were
        // built.
        const ToolbarLayout layout = f.docks->layout();
        QCOMPARE(layout.size(), kFrameToolbars.size());
        int end = 0;
        for (int i = 0; i < int(layout.size()); ++i) {
            const ToolbarPlacement& p = layout[size_t(i)];
            QCOMPARE(p.name, f.name(i));
            QCOMPARE(p.dock, DockSide::Top);
            QCOMPARE(p.row, 0);
            QCOMPARE(p.pos, end);
            end += f.docks->length(p.name, DockSide::Top);
        }
    }

    // Asking for position 1 for the second toolbar would overlap the first, so it lands at the
    // first toolbar's length, and dockPos reports that real value rather than the requested one.
    // Position 600 is past the others, so the gap stays.
    void dockPosReadsTheRealPosition()
    {
        Frame f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const int first = f.docks->length(f.name(0), DockSide::Top);
        f.docks->setDockPos(f.name(1), 1);
        QCOMPARE(f.docks->dockPos(f.name(1)), first);
        QCOMPARE(f.docks->toolbar(f.name(1))->geometry().x(), first);
        // Room left between toolbars stays on the real window.
        f.docks->setDockPos(f.name(3), 600);
        QCOMPARE(f.docks->dockPos(f.name(3)), 600);
        QCOMPARE(f.docks->toolbar(f.name(3))->geometry().x(), 600);
    }

    // The check passes only when every default toolbar key has "Rev" and the top default's
    // Toolbar974 DockPos is under 300. A missing, empty or non-decimal DockPos reads as 0, so
    // "3x0" passes.
    void checkCases_data()
    {
        QTest::addColumn<QByteArray>("dockPos"); // "-" = not stored
        QTest::addColumn<bool>("defaultsStored");
        QTest::addColumn<QByteArray>("missingRev"); // a default toolbar key without "Rev"
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing stored") << QByteArray("-") << false << QByteArray() << false;
        QTest::newRow("defaults stored") << QByteArray("297") << true << QByteArray() << true;
        QTest::newRow("DockPos 299") << QByteArray("299") << true << QByteArray() << true;
        QTest::newRow("DockPos 300") << QByteArray("300") << true << QByteArray() << false;
        QTest::newRow("DockPos 1000") << QByteArray("1000") << true << QByteArray() << false;
        QTest::newRow("DockPos missing counts as 0") << QByteArray("-") << true << QByteArray() << true;
        QTest::newRow("DockPos empty counts as 0") << QByteArray("") << true << QByteArray() << true;
        QTest::newRow("DockPos not decimal counts as 0") << QByteArray("3x0") << true << QByteArray() << true;
        QTest::newRow("Rev missing") << QByteArray("10") << true << QByteArray("\\Default.Left\\Toolbar971") << false;
        // A start that ended while writing the defaults left the right edge's unwritten.
        QTest::newRow("right edge default incomplete")
            << QByteArray("10") << true << QByteArray("\\Default.Right\\Toolbar974") << false;
        QTest::newRow("top default incomplete")
            << QByteArray("10") << true << QByteArray("\\Default\\Toolbar972") << false;
    }
    void checkCases()
    {
        QFETCH(QByteArray, dockPos);
        QFETCH(bool, defaultsStored);
        QFETCH(QByteArray, missingRev);
        QFETCH(bool, expected);
        if (defaultsStored)
            storeAllDefaults();
        // keys() exposes the fake store for changes, so dropping "Rev" from one key imitates a
        // default that was only partly written.
        if (!missingRev.isEmpty())
            fakereg::keys()[kKey + missingRev].erase("Rev");
        // "-" means DockPos is not stored, so leaving it out tests the read-as-0 rule.
        if (dockPos != "-")
            fakereg::set(kKey + "\\Default\\Toolbar974", "DockPos", dockPos);
        QCOMPARE(DefaultPostionCheck(fakereg::access().readString, kKey, 0), expected);
        // A reader is supplied, so the check must decide without showing any message, whatever the
        // outcome.
        QVERIFY(recordedMessages().empty());
    }

    // The defaults and the user's layout go to the store in one update, and so
    // does every stored layout.
    void layoutsAreWrittenInOneUpdate()
    {
        // The counting accessor tracks update brackets: ended counts closed updates, depth 0 means
        // every opened update was closed, and changesOutside 0 means no write happened outside an
        // update.
        Frame f;
        const toolbars::RegistryAccess registry = fakereg::accessWithUpdates();
        RegSaveDefaultPositions(*f.docks, kKey, registry);
        QCOMPARE(fakereg::updates().ended, 1);
        QCOMPARE(fakereg::updates().depth, 0);
        QCOMPARE(fakereg::updates().changesOutside, 0);
        QVERIFY(DefaultPostionCheck(registry.readString, kKey, 0));
        // Storing the user's layout must add exactly one more closed update.
        storeLayout(*f.docks, kKey, registry);
        QCOMPARE(fakereg::updates().ended, 2);
        QCOMPARE(fakereg::updates().changesOutside, 0);
    }

    // With no reader function the check fails at once and records one message. It passes the 7
    // through as autoMousePos, and its first line is CP932 bytes, decoded here to compare.
    void checkWithoutReaderShowsTheMissingProcedure()
    {
        QVERIFY(!DefaultPostionCheck(nullptr, kKey, 7));
        QCOMPARE(recordedMessages().size(), size_t(1));
        const RecordedMessage& m = recordedMessages()[0];
        QCOMPARE(m.caption, QByteArray("GetProcAddress Error"));
        QCOMPARE(suite::fromCp932(m.line1), QStringLiteral("GeneralRegReadString関数が見つからない"));
        QVERIFY(m.line2Null && m.line3Null);
        QCOMPARE(m.kind, 1);
        QCOMPARE(m.reserved1, 0);
        QCOMPARE(m.reserved2, 0);
        QCOMPARE(m.autoMousePos, uint8_t(7));
    }

    // First start: nothing stored; the defaults and the user's layout are written,
    // the top default is applied and only Toolbar971 shows.
    void firstStart()
    {
        // Follows a first start: the list toolbars are hidden and shown, the check fails on the
        // empty store, the defaults are saved, the list toolbars are hidden again, and n = 1 with
        // no list window applies the top default.
        Frame f;
        showListToolbars(*f.docks, false);
        showListToolbars(*f.docks, true);
        QVERIFY(!DefaultPostionCheck(fakereg::access().readString, kKey, 0));
        RegSaveDefaultPositions(*f.docks, kKey, fakereg::access());
        showListToolbars(*f.docks, false);
        Toolbar971DockStand(*f.docks, 1, kKey, fakereg::access(), false);

        // All four keys and every toolbar name must have both "Rev" and "DockPos"; QVERIFY2 names
        // the key that fails.
        for (const QByteArray& key : {kKey, kKey + "\\Default", kKey + "\\Default.Left", kKey + "\\Default.Right"}) {
            for (const char* name : kFrameToolbars) {
                const fakereg::Values v = fakereg::valuesOf(subKey(key, name));
                QVERIFY2(v.count("Rev") && v.count("DockPos"), (key + "\\" + name).constData());
            }
        }
        QVERIFY(DefaultPostionCheck(fakereg::access().readString, kKey, 0));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.docks->dockedTo(f.name(i)), DockSide::Top);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QVERIFY(f.docks->toolbar(f.name(0))->isVisible());
        for (int i = 1; i < 4; ++i)
            QVERIFY(!f.docks->toolbar(f.name(i))->isVisible());
        QCOMPARE(f.window.toolBarArea(f.docks->toolbar(f.name(0))), Qt::TopToolBarArea);
    }

    // A stored Toolbar974 position of 300 or more fails the check, and the
    // defaults are written again with a proper one.
    void brokenDefaultIsWrittenAgain()
    {
        // Overwriting DockPos with 300 puts it exactly on the failing bound, and saving again must
        // bring it back under 300.
        Frame f;
        RegSaveDefaultPositions(*f.docks, kKey, fakereg::access());
        fakereg::set(kKey + "\\Default\\Toolbar974", "DockPos", "300");
        QVERIFY(!DefaultPostionCheck(fakereg::access().readString, kKey, 0));
        RegSaveDefaultPositions(*f.docks, kKey, fakereg::access());
        QVERIFY(fakereg::valuesOf(kKey + "\\Default\\Toolbar974").at("DockPos").toInt() < 300);
        QVERIFY(DefaultPostionCheck(fakereg::access().readString, kKey, 0));
    }

    // n = 1, 2 and 3 load the top, left and right defaults. Any other n loads nothing, so
    // Toolbar971 stays on the right dock where saving the defaults left it.
    void dockStandWithoutListWindow_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("area");
        QTest::newRow("top") << 1 << int(Qt::TopToolBarArea);
        QTest::newRow("left") << 2 << int(Qt::LeftToolBarArea);
        QTest::newRow("right") << 3 << int(Qt::RightToolBarArea);
        QTest::newRow("other values load nothing") << 0 << int(Qt::RightToolBarArea);
    }
    void dockStandWithoutListWindow()
    {
        QFETCH(int, n);
        QFETCH(int, area);
        Frame f;
        RegSaveDefaultPositions(*f.docks, kKey, fakereg::access()); // leaves them on the right
        Toolbar971DockStand(*f.docks, n, kKey, fakereg::access(), false);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(int(f.window.toolBarArea(f.docks->toolbar(f.name(0)))), area);
        QVERIFY(f.docks->toolbar(f.name(0))->isVisible());
        for (int i = 1; i < 4; ++i)
            QVERIFY(!f.docks->toolbar(f.name(i))->isVisible());
        // With a list window open the other three show along the same edge.
        Toolbar971DockStand(*f.docks, n, kKey, fakereg::access(), true);
        for (int i = 1; i < 4; ++i) {
            QVERIFY(f.docks->toolbar(f.name(i))->isVisible());
            QCOMPARE(int(f.window.toolBarArea(f.docks->toolbar(f.name(i)))), area);
        }
    }

    // A rearranged layout is stored and comes back whole: docks, rows,
    // positions, visibility and a floating toolbar.
    void rearrangedLayoutStoredAndRestored()
    {
        // Moves two toolbars to the left dock, puts one in row 1 at 40, floats the fourth and
        // shows the first, then stores that as the user's layout.
        Frame f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.docks->setDockedTo(f.name(1), DockSide::Left);
        f.docks->setDockedTo(f.name(2), DockSide::Left);
        f.docks->setDockRow(f.name(2), 1);
        f.docks->setDockPos(f.name(2), 40);
        f.docks->setDockPos(f.name(0), 0);
        f.docks->setFloating(f.name(3), QRect(200, 150, 220, 33));
        f.docks->setShown(f.name(0), true);
        const ToolbarLayout arranged = f.docks->layout();
        QCOMPARE(f.docks->dockRow(f.name(2)), 1);
        QVERIFY(f.docks->isFloating(f.name(3)));
        storeLayout(*f.docks, kKey, fakereg::access());

        // Something else, then the stored layout again.
        RegSaveDefaultPositions(*f.docks, kKey + "\\Other", fakereg::access());
        showListToolbars(*f.docks, false);
        QVERIFY(loadLayout(*f.docks, kKey, fakereg::access()));
        const ToolbarLayout restored = f.docks->layout();
        QCOMPARE(restored.size(), arranged.size());
        for (size_t i = 0; i < arranged.size(); ++i) {
            QCOMPARE(restored[i].name, arranged[i].name);
            QCOMPARE(restored[i].dock, arranged[i].dock);
            QCOMPARE(restored[i].floating, arranged[i].floating);
            QCOMPARE(restored[i].row, arranged[i].row);
            QCOMPARE(restored[i].visible, arranged[i].visible);
            // Positions are compared only for docked toolbars.
            if (!arranged[i].floating)
                QCOMPARE(restored[i].pos, arranged[i].pos);
        }
        QCOMPARE(f.window.toolBarArea(f.docks->toolbar(f.name(2))), Qt::LeftToolBarArea);
        QVERIFY(f.docks->toolbar(f.name(3))->isWindow());
        // The floating state is stored as the text "1" under the toolbar's own key.
        QCOMPARE(fakereg::valuesOf(kKey + "\\Toolbar974").at("Floating"), QByteArray("1"));
    }

    // With nothing stored, loadLayout reports false and the placement stays exactly as it was.
    void loadingNothingStoredChangesNothing()
    {
        Frame f;
        const ToolbarLayout before = f.docks->layout();
        QVERIFY(!loadLayout(*f.docks, kKey, fakereg::access()));
        QVERIFY(f.docks->layout() == before);
    }

    // The base placement supplies a fallback for each unreadable value: "Dock999" names no dock,
    // "one" is not a number, and an empty DockPos is not read. So dock, row and position keep
    // Left, 1 and 90, while the readable Visible "0" still turns visibility off.
    void unreadableValuesKeepWhatTheToolbarHas()
    {
        ToolbarPlacement base{"Toolbar972", DockSide::Left, false, 1, 90, true, QRect()};
        const QByteArray key = kKey + "\\Toolbar972";
        fakereg::set(key, "Rev", "1");
        fakereg::set(key, "DockedTo", "Dock999");
        fakereg::set(key, "DockRow", "one");
        fakereg::set(key, "DockPos", "");
        fakereg::set(key, "Visible", "0");
        // A placement still comes back even though three of its values could not be read.
        const std::optional<ToolbarPlacement> p = readPlacement(key, base, fakereg::access());
        QVERIFY(p.has_value());
        QCOMPARE(p->dock, DockSide::Left);
        QCOMPARE(p->row, 1);
        QCOMPARE(p->pos, 90);
        QVERIFY(!p->visible);
    }
};

QTEST_MAIN(TstToolbarLayouts)
#include "tst_toolbarlayouts.moc"
