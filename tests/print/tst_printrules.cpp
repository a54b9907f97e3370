// The print module's arithmetic: pixel margins and scale, rows per page, page
// counts, the pages of a range, the digit filter and the exit rule.
#include <QtTest>

#include "print/PrintRules.h"

using namespace print;

// Each slot checks one print-module function against hand-worked numbers. No printer or widget is
// involved.
class TstPrintRules : public QObject {
    Q_OBJECT
private slots:
    // Only the left and right margins and the fit flag vary. Without fit, the scale is the page
    // less the left margin over the reference width, e.g. (2000 - 100) / 650, and the right margin
    // is ignored. With fit, it is the room between both margins over the width total: (2000 - 100
    // - 200) / 500 = 3.4.
    void geometry_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<int>("leftPx");
        QTest::addColumn<int>("rightPx");
        QTest::addColumn<double>("scale");
        // 254 dpi: 10 pixels to the millimetre; page 2000 wide; width total 500, reference 650.
        QTest::newRow("reference width") << 10 << 10 << false << 100 << 100 << (2000.0 - 100) / 650;
        QTest::newRow("fit between margins") << 10 << 20 << true << 100 << 200 << (2000.0 - 300) / 500;
        QTest::newRow("truncated") << 3 << 0 << false << 30 << 0 << (2000.0 - 30) / 650;
    }
    void geometry()
    {
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(bool, fit);
        QFETCH(int, leftPx);
        QFETCH(int, rightPx);
        QFETCH(double, scale);
        // The margins go in as left, top, right, bottom in millimetres. Then come width total, fit
        // flag, reference width, the two resolutions and the page width in pixels. At 254 dpi each
        // millimetre is 10 pixels, so top 5 gives 50 and bottom 7 gives 70.
        const auto g = ComputePrintGeometry({left, 5, right, 7}, 500, fit, 650, 254, 254, 2000);
        QVERIFY(g.has_value());
        QCOMPARE(g->LeftPx, leftPx);
        QCOMPARE(g->RightPx, rightPx);
        QCOMPARE(g->TopPx, 50);
        QCOMPARE(g->BottomPx, 70);
        // QCOMPARE on doubles compares fuzzily, so the expected quotient only has to match within
        // rounding.
        QCOMPARE(g->PrintScale, scale);
    }

    // At 1200 dpi a millimetre is about 47 pixels. Two billion millimetres overflow a 32-bit pixel
    // count, and 300 mm is about 14173 pixels, past the 2000-pixel page. A zero width total with
    // fit leaves nothing to divide by. Each case must give no geometry.
    void geometryRefused_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("widthTotal");
        QTest::addColumn<bool>("fit");
        QTest::newRow("pixel margin beyond 32 bits") << 2000000000 << 500 << false;
        QTest::newRow("no width to fit") << 0 << 0 << true;
        QTest::newRow("margin wider than the page") << 300 << 500 << false;
    }
    void geometryRefused()
    {
        QFETCH(int, left);
        QFETCH(int, widthTotal);
        QFETCH(bool, fit);
        QVERIFY(!ComputePrintGeometry({left, 0, 0, 0}, widthTotal, fit, 650, 1200, 1200, 2000).has_value());
    }

    // Margins on pages of several sizes: a page the list prints on, a strip
    // too narrow for readable rows, or no room for a data row.
    void fitPage_data()
    {
        QTest::addColumn<QSize>("page"); // printable area in pixels
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QList<int>>("margins"); // left, top, right, bottom in mm
        QTest::addColumn<bool>("fit");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("rows"); // -1: any positive count
        const QSize a4(4795, 6850);     // 203 x 290 mm at 600 dpi
        const QSize a5(1748, 2480);     // 148 x 210 mm at 300 dpi
        const QSize letter(2550, 3300); // 8.5 x 11 in at 300 dpi
        const QSize small(676, 672);    // 67.6 x 67.2 mm at 254 dpi
        const int none = int(MarginFault::None);
        const int narrow = int(MarginFault::TooNarrow);
        const int noRow = int(MarginFault::NoRow);
        QTest::newRow("A4, 10 mm, right margin") << a4 << 600 << QList<int>{10, 10, 10, 10} << true << none << -1;
        // At 600 dpi, 100 mm is about 2362 pixels, so the left and right margins leave about 71 of
        // 4795 pixels. That 3 mm strip is refused as too narrow for 676 width units.
        QTest::newRow("A4, 100 mm, right margin: a 3 mm strip")
            << a4 << 600 << QList<int>{100, 100, 100, 100} << true << narrow << 0;
        // Without fit the right margin is not taken off. The scale (4795 - 2362) / 676 is about
        // 3.6, so a row is about 57.6 pixels. The 2126 pixels of height hold 36 lines, and title
        // and header leave 34.
        QTest::newRow("A4, 100 mm, no right margin")
            << a4 << 600 << QList<int>{100, 100, 100, 100} << false << none << 34;
        // Turned sideways, 100 mm top and bottom leave about 71 pixels of height, while one scaled
        // row needs far more.
        QTest::newRow("A4 landscape, 100 mm top and bottom")
            << a4.transposed() << 600 << QList<int>{10, 100, 10, 100} << false << noRow << 0;
        // At 300 dpi, 55 mm is about 650 pixels a side, leaving about 448 of 1748 pixels for 676
        // width units. 50 mm leaves about 566 pixels and passes.
        QTest::newRow("A5, 55 mm left and right") << a5 << 300 << QList<int>{55, 10, 55, 10} << true << narrow << 0;
        QTest::newRow("A5, 50 mm left and right") << a5 << 300 << QList<int>{50, 10, 50, 10} << true << none << -1;
        QTest::newRow("letter, 10 mm") << letter << 300 << QList<int>{10, 10, 10, 10} << true << none << -1;
        // At 254 dpi, 70 mm is 700 pixels, beyond the 676-pixel width, so even without fit the
        // page is too narrow.
        QTest::newRow("left margin past the page") << small << 254 << QList<int>{70, 0, 0, 0} << false << narrow << 0;
        // A 30 mm top is 300 pixels and the scale is 676 / 676 = 1. The remaining 372 pixels hold
        // 23 lines of 16, and less title and header that gives 21.
        QTest::newRow("small page, 30 mm top") << small << 254 << QList<int>{0, 30, 0, 0} << false << none << 21;
        // 40 mm and 30 mm make 700 pixels, more than the 672-pixel height.
        QTest::newRow("small page, 40 and 30 mm") << small << 254 << QList<int>{0, 40, 0, 30} << false << noRow << 0;
    }
    void fitPage()
    {
        QFETCH(QSize, page);
        QFETCH(int, dpi);
        QFETCH(QList<int>, margins);
        QFETCH(bool, fit);
        QFETCH(int, fault);
        QFETCH(int, rows);
        PageSetup setup;
        setup.pageWidth = page.width();
        setup.pageHeight = page.height();
        setup.dpiX = setup.dpiY = dpi;
        // A zero width total is enough without fit, since the no-fit cases still print rows.
        setup.widthTotal = fit ? 676 : 0;
        setup.fitMode = fit;
        setup.referenceWidth = 676;
        setup.rowHeight = 16;
        setup.fixedRows = 1;
        const PageFit result = FitPage({margins[0], margins[1], margins[2], margins[3]}, setup);
        QCOMPARE(int(result.fault), fault);
        // -1 marks cases where only a positive count matters, not its exact value.
        if (rows < 0)
            QVERIFY(result.rowsPerPage > 0);
        else
            QCOMPARE(result.rowsPerPage, rows);
        // MarginFaultText must be empty for MarginFault::None and non-empty for every fault listed
        // here.
        QCOMPARE(MarginFaultText(result.fault, fit).isEmpty(), result.fault == MarginFault::None);
    }

    void storedMarginsTakeTheDialogsRange()
    {
        // Each stored margin is clamped into 0..100 mm: 999 becomes 100 and -5 becomes 0, while
        // values already inside pass unchanged.
        QCOMPARE(ClampedMargins({999, -5, 100, 50}), (PrintMargins{100, 0, 100, 50}));
        QCOMPARE(ClampedMargins({0, 1, 2, 3}), (PrintMargins{0, 1, 2, 3}));
    }

    void pages_data()
    {
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<bool>("pageNumbers");
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<int>("pageCount");
        // Row height 16 at scale 1, one header row: 42 lines hold title, header and 40 rows.
        QTest::newRow("100 rows at 40") << 672 << false << 100 << 40 << 3;
        // A page-number line takes one more line, leaving 39 rows.
        QTest::newRow("100 rows at 39 with page numbers") << 672 << true << 100 << 39 << 3;
        QTest::newRow("80 rows at 40") << 672 << false << 80 << 40 << 2;
        // 687 / 16 is 42.9, still 42 lines, so 40 rows. 81 rows then need a third page.
        QTest::newRow("81 rows at 40") << 687 << false << 81 << 40 << 3;
        // 40 pixels give 2 lines, only title and header, so there are 0 rows and 0 pages.
        QTest::newRow("room for the title only") << 40 << false << 100 << 0 << 0;
        // 10 pixels give no line at all. Title, header and page number take three, so the count
        // drops to -3 unclamped, and the page count is still 0.
        QTest::newRow("no room at all") << 10 << true << 100 << -3 << 0;
    }
    void pages()
    {
        QFETCH(int, pageHeight);
        QFETCH(bool, pageNumbers);
        QFETCH(int, dataRows);
        QFETCH(int, rowsPerPage);
        QFETCH(int, pageCount);
        const PrintGeometry g{0, 0, 0, 0, 1.0};
        const int32_t rows = RowsPerPageFor(pageHeight, g, 16, 1, pageNumbers);
        QCOMPARE(rows, rowsPerPage);
        // PageCountFor rounds up (100 / 40 gives 3) and gives 0 for a count of zero or less.
        QCOMPARE(PageCountFor(dataRows, rows), pageCount);
    }

    // A zero scale yields 0 rows instead of dividing by a zero row height.
    void rowsPerPageWithoutScale() { QCOMPARE(RowsPerPageFor(1000, PrintGeometry{0, 0, 0, 0, 0.0}, 16, 1, false), 0); }

    void ranges_data()
    {
        QTest::addColumn<bool>("rowRange");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("expected"); // first, last, number per page
        // 100 data rows (grid rows 1..100), 40 rows per page.
        QTest::newRow("pages 2 to 3") << false << 2 << 3 << QList<int>{41, 80, 2, 81, 100, 3};
        // From and to are swapped when reversed, so 3 to 1 prints pages 1 to 3 in order.
        QTest::newRow("reversed 3 to 1") << false << 3 << 1 << QList<int>{1, 40, 1, 41, 80, 2, 81, 100, 3};
        // Page 0 is no page, so only page 1 remains.
        QTest::newRow("page 0 prints nothing of its own") << false << 0 << 1 << QList<int>{1, 40, 1};
        // A row range is numbered from its own first row, so rows 5..9 fit one page labelled 1.
        QTest::newRow("5 rows") << true << 5 << 9 << QList<int>{5, 9, 1};
        // 90 to 11 becomes 11..90. The first 40 rows, 11..50, form page 1 and the rest form page
        // 2.
        QTest::newRow("reversed rows over two pages") << true << 90 << 11 << QList<int>{11, 50, 1, 51, 90, 2};
    }
    void ranges()
    {
        QFETCH(bool, rowRange);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, expected);
        // Both forms take first data row 1 and 40 rows per page. The page form also takes 101, the
        // grid's row count with its header.
        const auto spans = rowRange ? PagesOfRowRange(from, to, 1, 40) : PagesOfPageRange(from, to, 1, 40, 101);
        QList<int> got;
        for (const PageSpan& s : spans)
            got << s.first << s.last << s.number;
        QCOMPARE(got, expected);
    }

    void digitFilter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("passes");
        // A digit passes while the text, less the selection it replaces, stays under the maximum:
        // 5 - 5 = 0 and 5 - 1 = 4 are under 5, and 2 - 3 = -1 is under 3. Backspace and delete
        // pass at any length. A full-width digit is not in the allowed set.
        QTest::newRow("digit into 4") << "7" << 4 << 0 << 5 << true;
        QTest::newRow("sixth digit") << "7" << 5 << 0 << 5 << false;
        QTest::newRow("over a selection of five") << "7" << 5 << 5 << 5 << true;
        QTest::newRow("over part of a selection") << "7" << 5 << 1 << 5 << true;
        QTest::newRow("letter") << "a" << 0 << 0 << 5 << false;
        QTest::newRow("minus") << "-" << 0 << 0 << 5 << false;
        QTest::newRow("backspace at the limit") << "\b" << 5 << 0 << 5 << true;
        QTest::newRow("delete at the limit") << "\x7f" << 5 << 0 << 5 << true;
        QTest::newRow("full-width digit") << QStringLiteral("１") << 0 << 0 << 5 << false;
        QTest::newRow("fourth digit of a margin") << "1" << 3 << 0 << 3 << false;
        QTest::newRow("selection longer than text") << "1" << 2 << 3 << 3 << true;
    }
    void digitFilter()
    {
        QFETCH(QString, key);
        QFETCH(int, textLength);
        QFETCH(int, selectionLength);
        QFETCH(int, maxLength);
        QFETCH(bool, passes);
        // Only the first character of the key is tested, against the set given as the last
        // argument.
        QCOMPARE(DigitKeyPasses(key.front(), textLength, selectionLength, maxLength, u"0123456789"), passes);
    }

    void asciiDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        // Full-width digits become ASCII and ASCII digits stay. Letters of either width and digits
        // of other scripts are dropped, so the result may be empty.
        QTest::newRow("full-width") << QStringLiteral("１０") << "10";
        QTest::newRow("mixed, letters dropped") << QStringLiteral("ａ1２x３") << "123";
        QTest::newRow("other digits dropped") << QStringLiteral("٣四") << "";
    }
    void asciiDigits()
    {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(AsciiDigitsOf(text), digits);
    }

    void exitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("emptyValue");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("expected");
        // When an edit is left, empty text takes the given empty value, and a number over the
        // maximum is cut to it, even one too large for 64 bits. Nothing raises a low value. Text
        // that is not an ASCII number comes back unchanged.
        QTest::newRow("empty gets the position") << "" << 2 << 3 << "2";
        QTest::newRow("9999 with 3 pages") << "9999" << 1 << 3 << "3";
        QTest::newRow("within") << "2" << 1 << 3 << "2";
        QTest::newRow("no lower bound") << "0" << 1 << 3 << "0";
        QTest::newRow("margin 250") << "250" << 0 << 100 << "100";
        QTest::newRow("margin cleared") << "" << 0 << 100 << "0";
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << 0 << 100 << "100";
        QTest::newRow("full-width digits are no number") << QStringLiteral("１０") << 0 << 100 << QStringLiteral("１０");
    }
    void exitText()
    {
        QFETCH(QString, text);
        QFETCH(int, emptyValue);
        QFETCH(int, maximum);
        QFETCH(QString, expected);
        QCOMPARE(EditExitText(text, emptyValue, maximum), expected);
    }
};

// No application object is made, since nothing here needs widgets or an event loop.
QTEST_APPLESS_MAIN(TstPrintRules)
#include "tst_printrules.moc"
