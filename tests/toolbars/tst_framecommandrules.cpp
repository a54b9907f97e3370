// Rules of the frame's commands: the window limit, the window-switch caption,
// the font-size notice; and the button images.
#include <QTest>

#include "app/toolbars/ButtonIcons.h"
#include "app/toolbars/FrameCommandRules.h"

using namespace toolbars;

// Each test slot below is paired with a same-named _data slot, and Qt Test runs the slot once per
// row that the data slot adds, reading that row's columns through QFETCH and QTEST.
class TstFrameCommandRules : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of the limit: eight open still allows one more, nine refuses a
    // tenth, and twelve checks that a count past the limit is refused too.
    void windowLimit_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("none open") << 0 << true;
        QTest::newRow("eight open: the ninth may come") << 8 << true;
        QTest::newRow("nine open: no tenth") << 9 << false;
        QTest::newRow("miscounted above nine") << 12 << false;
    }
    void windowLimit()
    {
        QFETCH(int, open);
        // QTEST compares the call's result with the current row's "allowed" column.
        QTEST(mayOpenAnotherList(open), "allowed");
    }

    // Only the text from the last '[' onward is cut, and then trailing blanks go. For example, "A
    // [x] B [y]" loses " [y]" and becomes "A [x] B". A caption that starts with '[' comes back
    // empty, and leading blanks are kept.
    void switchCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("entry");
        QTest::newRow("blank and bracketed date") << QStringLiteral("東証１部 日足 [2024/05/17]")
                                                  << QStringLiteral("東証１部 日足");
        QTest::newRow("only the last bracket goes") << QStringLiteral("A [x] B [y]") << QStringLiteral("A [x] B");
        QTest::newRow("no bracket: trailing blanks only") << QStringLiteral("全銘柄   ") << QStringLiteral("全銘柄");
        QTest::newRow("no bracket, no blank") << QStringLiteral("全銘柄") << QStringLiteral("全銘柄");
        QTest::newRow("bracket first") << QStringLiteral("[2024]") << QString();
        QTest::newRow("leading blanks stay") << QStringLiteral("  X [1]") << QStringLiteral("  X");
        QTest::newRow("empty") << QString() << QString();
    }
    void switchCaption()
    {
        QFETCH(QString, caption);
        QTEST(windowSwitchCaption(caption), "entry");
    }

    // The tag and pending values use 0 for small and 1 for large. A notice comes back only when
    // they differ, and it names the size given by the tag.
    void fontNotice_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("notice"); // empty = no message
        QTest::newRow("small when small is pending") << 0 << 0 << QString();
        QTest::newRow("large when large is pending") << 1 << 1 << QString();
        QTest::newRow("large when small is pending") << 1 << 0 << QStringLiteral("フォントサイズを[大]に設定しました.");
        QTest::newRow("small when large is pending") << 0 << 1 << QStringLiteral("フォントサイズを[小]に設定しました.");
    }
    void fontNotice()
    {
        QFETCH(int, tag);
        QFETCH(int, pending);
        QFETCH(QString, notice);
        // An empty notice column means no value is expected, so presence is compared first and the
        // text only when there is a value.
        const std::optional<QString> got = fontSizeNotice(tag, pending);
        QCOMPARE(got.has_value(), !notice.isEmpty());
        if (got)
            QCOMPARE(*got, notice);
    }

    // The area is 401 high so the split is uneven. With three rows each gets 401/3 = 133, the rows
    // start at 0, 133 and 266, and the last takes the rest, 401 - 266 = 135. Two vertical tiles
    // split 600 into 300 each.
    void tiling_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QList<QRect>>("rects");
        // This must match the rectangle that tiling() passes to tileRects, or the expected rows
        // would be wrong.
        const QRect area(0, 0, 600, 401);
        QTest::newRow("none") << 0 << true << QList<QRect>{};
        QTest::newRow("one fills the area") << 1 << false << QList<QRect>{area};
        QTest::newRow("horizontal: one above the other")
            << 3 << true << QList<QRect>{QRect(0, 0, 600, 133), QRect(0, 133, 600, 133), QRect(0, 266, 600, 135)};
        QTest::newRow("vertical: side by side")
            << 2 << false << QList<QRect>{QRect(0, 0, 300, 401), QRect(300, 0, 300, 401)};
    }
    void tiling()
    {
        QFETCH(int, count);
        QFETCH(bool, horizontal);
        QFETCH(QList<QRect>, rects);
        const std::vector<QRect> got = tileRects(count, QRect(0, 0, 600, 401), horizontal);
        QCOMPARE(QList<QRect>(got.begin(), got.end()), rects);
    }

    // Each listed button should have an image 20 high. ToolbarButton9716 is 11 wide and the others
    // are 20; ToolbarButton979 is left out because hiddenButtonHasNoImage expects no image for it.
    void everyButtonHasAnImage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("width");
        for (const char* b : {"ToolbarButton971", "ToolbarButton972", "ToolbarButton973", "ToolbarButton974",
                              "ToolbarButton975", "ToolbarButton976", "ToolbarButton977", "ToolbarButton978",
                              "ToolbarButton9710", "ToolbarButton9711", "ToolbarButton9712", "ToolbarButton9713",
                              "ToolbarButton9714", "ToolbarButton9715", "ToolbarButton9717"})
            QTest::newRow(b) << QString::fromLatin1(b) << 20;
        QTest::newRow("ToolbarButton9716") << QStringLiteral("ToolbarButton9716") << 11;
    }
    void everyButtonHasAnImage()
    {
        QFETCH(QString, button);
        QFETCH(int, width);
        const QIcon icon = buttonIcon(button);
        QVERIFY(!icon.isNull());
        // Exactly one available size means the icon holds a single image, so the width check
        // covers it whole.
        const QList<QSize> sizes = icon.availableSizes();
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes[0], QSize(width, 20));
        // Qt makes the disabled look from it.
        QVERIFY(!icon.pixmap(QSize(width, 20), QIcon::Disabled).isNull());
    }
    // buttonIcon returns a null icon for this name, the opposite of every button in the list
    // above.
    void hiddenButtonHasNoImage() { QVERIFY(buttonIcon("ToolbarButton979").isNull()); }
};

QTEST_MAIN(TstFrameCommandRules)
#include "tst_framecommandrules.moc"
