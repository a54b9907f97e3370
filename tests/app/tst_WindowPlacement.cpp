/*
 * Checks the main frame's placement arithmetic without any window. placeFrame picks the frame's
 * bounds from a hand-built PlacementInput: stored bounds when the desktop can show them, otherwise
 * a default sized from the screen and centred on it. shouldMaximise, boundsAtClose and
 * cascadeRects are called directly with rectangles. The stored record lists left, top, height,
 * width, while QRect takes width before height, so expectations swap the last two values. One test
 * runs a close through boundsAtClose and feeds the result back to placeFrame, as a close followed
 * by a restart would.
 */
#include <QtTest>
#include <cstdint>

#include "app/DisplayPlatform.h"
#include "app/SettingsClose.h"
#include "app/WindowPlacement.h"

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void defaultSize_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // 1280: width 1024 + 16 = 1040, height 1040 * 9 / 16 + 96 = 681.
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << QRect(120, 171, 1040, 681);
        // 1366: 1092 (1092.8 truncated) + 16 = 1108; 1108*9/16 = 623 (623.25) + 96 = 719.
        QTest::newRow("1366x768, truncating") << QRect(0, 0, 1366, 768) << QRect(129, 24, 1108, 719);
        // The default is placed relative to the screen's origin: x is 1920 + 120 = 2040, and y
        // stays at 171.
        QTest::newRow("second screen origin") << QRect(1920, 0, 1280, 1024) << QRect(2040, 171, 1040, 681);
    }
    void defaultSize()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        app::PlacementInput in;
        // An empty StoredBounds is not marked as present, so placeFrame computes the default.
        in.stored = app::StoredBounds{}; // nothing stored
        in.screen = screen;
        in.available = screen;
        // The default is centred on the screen with the half pixel dropped: (1280 - 1040) / 2 =
        // 120 and (1024 - 681) / 2 = 171.
        const app::Placement p = app::placeFrame(in);
        QCOMPARE(p.bounds, expected);
        QVERIFY(p.usedDefault);
        QVERIFY(!p.maximise);
    }

    void clientWidthDrivesHeight()
    {
        // With a 16-pixel border the height follows the 1024-pixel client width.
        QCOMPARE(app::defaultBounds(QRect(0, 0, 1280, 1024), 16).height(), 1024 * 9 / 16 + 96);
    }

    void storedBoundsUsed()
    {
        app::PlacementInput in;
        // In the record's order (left, top, height, width), this is a 500-wide, 400-high frame at
        // 50,60.
        in.stored = app::StoredBounds{true, {50, 60, 400, 500}};
        in.screen = in.available = QRect(0, 0, 1280, 1024);
        const app::Placement p = app::placeFrame(in);
        QCOMPARE(p.bounds, QRect(50, 60, 500, 400));
        QVERIFY(!p.usedDefault);
    }

    // Bounds no window can have (a damaged store) are taken as missing.
    void unusableStoredBoundsCountAsMissing_data()
    {
        QTest::addColumn<QList<int>>("stored"); // left, top, height, width
        // 2000000000 + 2000000000 does not fit an int, so the right edge cannot be formed.
        QTest::newRow("right edge past the int range") << QList<int>{2000000000, 0, 400, 2000000000};
        QTest::newRow("bottom edge past the int range") << QList<int>{0, 2000000000, 2000000000, 500};
        // A width of INT32_MIN is not a size any window can have.
        QTest::newRow("lowest width") << QList<int>{0, 0, 400, INT32_MIN};
        QTest::newRow("left edge below the int range") << QList<int>{INT32_MIN, 0, 400, -5};
    }
    void unusableStoredBoundsCountAsMissing()
    {
        QFETCH(QList<int>, stored);
        app::PlacementInput in;
        in.stored = app::StoredBounds{true, {stored[0], stored[1], stored[2], stored[3]}};
        in.screen = in.available = QRect(0, 0, 1280, 1024);
        const app::Placement p = app::placeFrame(in);
        // The fallback is the same centred default as for an empty store on a 1280x1024 screen.
        QCOMPARE(p.bounds, QRect(120, 171, 1040, 681));
        QVERIFY(p.usedDefault);
    }

    // Bounds no screen can show (larger than the whole desktop, or meeting no
    // screen) are taken as missing too: the default placement, stored anew.
    void unshowableStoredBoundsCountAsMissing_data()
    {
        QTest::addColumn<QList<int>>("stored"); // left, top, height, width
        QTest::newRow("huge frame") << QList<int>{0, 0, 2147483647, 2147483647};
        // One pixel wider than the 1280-pixel screen.
        QTest::newRow("wider than the desktop") << QList<int>{0, 0, 400, 1281};
        QTest::newRow("higher than the desktop") << QList<int>{0, 0, 1025, 500};
        QTest::newRow("far right and below") << QList<int>{100000, 100000, 400, 500};
        QTest::newRow("far left and above") << QList<int>{-100000, -100000, 400, 500};
        // QRect's right edge for a 1280-wide screen is 1279, so a frame starting at 1280 meets no
        // pixel of it.
        QTest::newRow("just right of the screen") << QList<int>{1280, 0, 400, 500};
        // Top -400 with height 400 ends at row -1, just above the screen.
        QTest::newRow("just above the screen") << QList<int>{0, -400, 400, 500};
        QTest::newRow("no width") << QList<int>{50, 60, 400, 0};
    }
    void unshowableStoredBoundsCountAsMissing()
    {
        QFETCH(QList<int>, stored);
        app::PlacementInput in;
        in.stored = app::StoredBounds{true, {stored[0], stored[1], stored[2], stored[3]}};
        in.screen = in.available = QRect(0, 0, 1280, 1024);
        const app::Placement p = app::placeFrame(in);
        QCOMPARE(p.bounds, QRect(120, 171, 1040, 681));
        QVERIFY(p.usedDefault);
        // A default placement is never maximised.
        QVERIFY(!p.maximise);
    }

    // Bounds the desktop can show are kept as stored, also partly off a screen
    // and on any screen of several.
    void showableStoredBoundsKept_data()
    {
        QTest::addColumn<QList<int>>("stored"); // left, top, height, width
        QTest::addColumn<bool>("twoScreens");   // a second 1920x1080 screen right of the first
        QTest::newRow("whole screen") << QList<int>{0, 0, 1024, 1280} << false;
        // The frame spans 1200..1699, so only 80 columns are on the screen, and it is still kept.
        QTest::newRow("mostly off to the right") << QList<int>{1200, 100, 400, 500} << false;
        QTest::newRow("partly above") << QList<int>{10, -300, 400, 500} << false;
        QTest::newRow("on the second screen") << QList<int>{2000, 100, 400, 500} << true;
        // The frame spans 1000..2999, wider than either screen but within the 3200-pixel desktop
        // the two screens form.
        QTest::newRow("across both screens") << QList<int>{1000, 0, 800, 2000} << true;
    }
    void showableStoredBoundsKept()
    {
        QFETCH(QList<int>, stored);
        QFETCH(bool, twoScreens);
        app::PlacementInput in;
        in.stored = app::StoredBounds{true, {stored[0], stored[1], stored[2], stored[3]}};
        in.screen = in.available = QRect(0, 0, 1280, 1024);
        if (twoScreens)
            in.screens = {in.screen, QRect(1280, 0, 1920, 1080)};
        const app::Placement p = app::placeFrame(in);
        // The record's height and width trade places in the QRect.
        QCOMPARE(p.bounds, QRect(stored[0], stored[1], stored[3], stored[2]));
        QVERIFY(!p.usedDefault);
    }

    void readMissingKeepsDesign()
    {
        app::PlacementInput in;
        in.screen = in.available = QRect(0, 0, 1280, 1024);
        const app::Placement p = app::placeFrame(in);
        // When in.stored is left untouched, the result is these fixed bounds and usedDefault stays
        // false, unlike the computed default that an empty StoredBounds gives.
        QCOMPARE(p.bounds, QRect(195, 166, 576, 466));
        QVERIFY(!p.usedDefault);
    }

    void maximise_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("hasTaskbar");
        QTest::addColumn<QRect>("taskbar");
        QTest::addColumn<bool>("maximise");
        const QRect screen(0, 0, 1280, 1024);
        // With no taskbar and a full-width work area, a frame as wide as the work area counts as
        // maximised at any height; one pixel narrower does not.
        QTest::newRow("no panel, full width") << QRect(0, 0, 1280, 600) << screen << false << QRect() << true;
        QTest::newRow("no panel, narrower") << QRect(0, 0, 1279, 1024) << screen << false << QRect() << false;
        QTest::newRow("top panel, full width") << QRect(0, 30, 1280, 994) << QRect(0, 30, 1280, 994) << false
                                               << QRect() << true;
        // When the work area starts at x 64, the width no longer decides: the frame must fill the
        // area's 1024-pixel height, and 1000 does not.
        QTest::newRow("side panel: height decides, full height")
            << QRect(64, 0, 1216, 1024) << QRect(64, 0, 1216, 1024) << false << QRect() << true;
        QTest::newRow("side panel: height decides, lower")
            << QRect(64, 0, 1280, 1000) << QRect(64, 0, 1216, 1024) << false << QRect() << false;
        // A taskbar across the bottom makes a full-width frame count as maximised even at height
        // 900; a 60-pixel side taskbar does not.
        QTest::newRow("taskbar at the bottom") << QRect(0, 0, 1280, 900) << screen << true
                                               << QRect(0, 984, 1280, 40) << true;
        QTest::newRow("taskbar at the side") << QRect(0, 0, 1280, 900) << screen << true
                                             << QRect(0, 0, 60, 1024) << false;
    }
    void maximise()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(bool, hasTaskbar);
        QFETCH(QRect, taskbar);
        QFETCH(bool, maximise);
        const QRect screen(0, 0, 1280, 1024);
        // No taskbar is passed as nullopt rather than as an empty QRect.
        const std::optional<QRect> bar = hasTaskbar ? std::optional<QRect>(taskbar) : std::nullopt;
        QCOMPARE(app::shouldMaximise(frame, screen, available, bar), maximise);
    }

    // A frame closed on a desktop comes back maximised there when it was
    // maximised, and only then: the bounds its close stores, then the start.
    void maximisedComesBackMaximised_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("outer");   // the frame's outer bounds at the close
        QTest::addColumn<int>("titleBar");  // outer height less client height
        QTest::addColumn<bool>("maximised");
        // This is the work area left on a 1920x1080 screen.
        const QRect leftDock(70, 32, 1850, 1048); // 1920 x 1080 less a 70-pixel dock and a 32-pixel top bar
        QTest::newRow("dock at the left and a top bar") << leftDock << leftDock << 37 << true;
        QTest::newRow("dock at the right") << QRect(0, 0, 1850, 1080) << QRect(0, 0, 1850, 1080) << 30 << true;
        QTest::newRow("top bar only") << QRect(0, 32, 1920, 1048) << QRect(0, 32, 1920, 1048) << 37 << true;
        QTest::newRow("bottom panel") << QRect(0, 0, 1920, 1040) << QRect(0, 0, 1920, 1040) << 30 << true;
        QTest::newRow("no panel, no title bar") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << 0 << true;
        // The outer bounds match the maximised row exactly, so only the maximised flag passed to
        // boundsAtClose tells the two apart.
        QTest::newRow("normal, filling the dock's work area") << leftDock << leftDock << 37 << false;
        QTest::newRow("normal, smaller") << leftDock << QRect(300, 200, 1000, 700) << 37 << false;
    }
    void maximisedComesBackMaximised()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, outer);
        QFETCH(int, titleBar);
        QFETCH(bool, maximised);
        // The client area is the outer height less the title bar, for example 1048 - 37 = 1011.
        const QSize client(outer.width(), outer.height() - titleBar);
        const app::WindowBounds stored = app::boundsAtClose(outer, client, maximised);
        // The outer left and top are what gets stored, not the client's.
        QCOMPARE(stored.MainLeft, outer.x());
        QCOMPARE(stored.MainTop, outer.y());
        app::PlacementInput in;
        in.stored = app::StoredBounds{true, stored};
        in.screen = QRect(0, 0, 1920, 1080);
        in.available = available;
        const app::Placement p = app::placeFrame(in);
        QCOMPARE(p.maximise, maximised);
        QVERIFY(!p.usedDefault);
        // A frame that was not maximised comes back at its own client size.
        if (!maximised)
            QCOMPARE(p.bounds.size(), client);
    }

    // Wayland gives a client no position: the frame reads a made-up one
    // (-3, -30 under weston), which the close must not store; the last known
    // left and top stay. The size is stored as usual.
    void positionStoredOnlyWhereKnown_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QPoint>("stored");
        QTest::newRow("xcb") << "xcb" << false << QPoint(-3, -30);
        QTest::newRow("offscreen") << "offscreen" << false << QPoint(-3, -30);
        QTest::newRow("wayland") << "wayland" << false << QPoint(120, 80);
        QTest::newRow("wayland-egl") << "wayland-egl" << false << QPoint(120, 80);
        QTest::newRow("wayland, maximised") << "wayland" << true << QPoint(120, 80);
    }
    void positionStoredOnlyWhereKnown()
    {
        QFETCH(QString, platform);
        QFETCH(bool, maximised);
        QFETCH(QPoint, stored);
        // The frame reads the made-up position -3,-30, the one the existing comment describes.
        const QRect outer(-3, -30, 1006, 733);
        const QSize client(1000, 700);
        const app::WindowBounds b =
            app::boundsAtClose(outer, client, maximised, app::windowPositionKnown(platform), QPoint(120, 80));
        QCOMPARE(QPoint(b.MainLeft, b.MainTop), stored);
        // A maximised frame stores its outer size (1006x733); any other frame stores its client
        // size (1000x700).
        QCOMPARE(QSize(b.MainWidth, b.MainHeight), maximised ? outer.size() : client);
    }

    // The cascade keeps two thirds of the area for every window and stays in it.
    void cascade_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<QRect>>("expected");
        QTest::newRow("none") << 0 << QRect(0, 0, 900, 600) << 20 << QList<QRect>{};
        // Each window is two thirds of the area: 900 * 2 / 3 = 600 and 600 * 2 / 3 = 400.
        QTest::newRow("one") << 1 << QRect(0, 0, 900, 600) << 20 << QList<QRect>{QRect(0, 0, 600, 400)};
        QTest::newRow("three") << 3 << QRect(0, 0, 900, 600) << 20
                               << QList<QRect>{QRect(0, 0, 600, 400), QRect(20, 20, 600, 400),
                                               QRect(40, 40, 600, 400)};
        // 200 pixels below a 400-pixel window: ten steps of 20 fit, the
        // twelfth window starts again at the top left.
        QTest::newRow("twelve, starting again") << 12 << QRect(0, 0, 900, 600) << 20
                                                << QList<QRect>{QRect(0, 0, 600, 400), QRect(20, 20, 600, 400),
                                                                QRect(40, 40, 600, 400), QRect(60, 60, 600, 400),
                                                                QRect(80, 80, 600, 400), QRect(100, 100, 600, 400),
                                                                QRect(120, 120, 600, 400), QRect(140, 140, 600, 400),
                                                                QRect(160, 160, 600, 400), QRect(180, 180, 600, 400),
                                                                QRect(200, 200, 600, 400), QRect(0, 0, 600, 400)};
        // A 90-pixel area gives 60-pixel windows. One step gives 60 + 20 = 80, which fits; a
        // second step would give 100, so the third window starts over.
        QTest::newRow("wide area: the height limits the run")
            << 4 << QRect(0, 0, 1800, 90) << 20
            << QList<QRect>{QRect(0, 0, 1200, 60), QRect(20, 20, 1200, 60), QRect(0, 0, 1200, 60),
                            QRect(20, 20, 1200, 60)};
        // The sizes are truncated (1001 * 2 / 3 = 667, 701 * 2 / 3 = 467), and offsets count from
        // the area's corner: 10 + 23 = 33 and 30 + 23 = 53.
        QTest::newRow("area off the origin, odd sizes")
            << 2 << QRect(10, 30, 1001, 701) << 23 << QList<QRect>{QRect(10, 30, 667, 467), QRect(33, 53, 667, 467)};
        // A step of 0 is treated as 1 pixel.
        QTest::newRow("no step given") << 2 << QRect(0, 0, 300, 300) << 0
                                       << QList<QRect>{QRect(0, 0, 200, 200), QRect(1, 1, 200, 200)};
        // The size stays at least 1x1, and no step of 20 fits, so every window sits at the origin.
        QTest::newRow("tiny area") << 2 << QRect(0, 0, 1, 1) << 20
                                   << QList<QRect>{QRect(0, 0, 1, 1), QRect(0, 0, 1, 1)};
    }
    void cascade()
    {
        QFETCH(int, count);
        QFETCH(QRect, area);
        QFETCH(int, step);
        QFETCH(QList<QRect>, expected);
        const std::vector<QRect> rects = app::cascadeRects(count, area, step);
        // The vector is copied into a QList so QCOMPARE can report the rectangles that differ.
        QCOMPARE(QList<QRect>(rects.begin(), rects.end()), expected);
    }
};

// Placement needs no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"
