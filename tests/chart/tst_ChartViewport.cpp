// The window of bars in view: zoom around an anchor, moves that stop at the
// ends, the axis ranges of the bars in view, the date labels, and the bar
// under an x value.
#include <QtTest>

#include "chart/ChartViewport.h"

namespace {

// Bars on consecutive weekdays from `from`, oldest first, with highs and lows
// around a close that rises by one a bar.
std::vector<chart::ChartBar> barsFrom(QDate from, int count)
{
    std::vector<chart::ChartBar> bars;
    QDate d = from;
    while (int(bars.size()) < count) {
        if (d.dayOfWeek() <= 5) {
            chart::ChartBar b;
            // The date is stored as yyyymmdd, so 1 January 2024 becomes 20240101.
            b.date = d.year() * 10000 + d.month() * 100 + d.day();
            b.close = 100 + double(bars.size());
            b.open = b.close;
            b.high = b.close + 2;
            b.low = b.close - 2;
            // Volumes cycle 0, 10, …, 60, so bar 0 has no volume, and bars 0..6 reach a high of
            // 60.
            b.volume = 10 * double(bars.size() % 7);
            bars.push_back(b);
        }
        d = d.addDays(1);
    }
    return bars;
}

} // namespace

class TestChartViewport : public QObject {
    Q_OBJECT

private slots:
    void resetShowsTheNewest_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("shown");
        // first is total minus the shown count. A request for 3 is raised to the least view of 10,
        // so first is 1000 - 10 = 990.
        QTest::newRow("1000 bars, 120 in view") << 1000 << 120 << 880 << 120;
        QTest::newRow("fewer bars than the view") << 48 << 120 << 0 << 48;
        QTest::newRow("fewer than the least view") << 5 << 120 << 0 << 5;
        QTest::newRow("a view below the least") << 1000 << 3 << 990 << 10;
        QTest::newRow("no bars") << 0 << 120 << 0 << 0;
    }
    void resetShowsTheNewest()
    {
        QFETCH(int, total);
        QFETCH(int, visible);
        QFETCH(int, first);
        QFETCH(int, shown);
        chart::ChartViewport v;
        v.reset(total, visible);
        QCOMPARE(v.first(), first);
        QCOMPARE(v.visible(), shown);
        QCOMPARE(v.total(), std::max(0, total));
    }

    void zoomKeepsTheAnchor()
    {
        chart::ChartViewport v;
        v.reset(1000, 100);
        // After reset, first is 1000 - 100 = 900, and scrolling by -400 gives 500.
        v.scroll(-400); // bars 500..599
        QCOMPARE(v.first(), 500);
        // Each zoom-in step keeps 80 % of the view (100 to 80). At anchor 0.5, bar 550 stays at
        // mid-view, so first becomes 550 - 0.5 * 80 = 510.
        v.zoom(1, 0.5);
        QCOMPARE(v.visible(), 80);
        QCOMPARE(v.first(), 510); // the middle bar stays in the middle
        // Zooming out multiplies the view by 1.25 (80 to 100). At anchor 0.0 first stays at 510,
        // so the view shows 510..609.
        v.zoom(-1, 0.0);
        QCOMPARE(v.visible(), 100);
        QCOMPARE(v.first(), 510); // the left edge stays
        v.zoom(1, 1.0);
        QCOMPARE(v.last(), 609); // the right edge stays
    }

    void zoomStopsAtTheLimits()
    {
        chart::ChartViewport v;
        v.reset(300, 100);
        // Repeated zooming in stops at kMinVisible, and the view still ends at bar 299, as it did
        // after reset.
        for (int i = 0; i < 50; ++i)
            v.zoom(1);
        QCOMPARE(v.visible(), chart::ChartViewport::kMinVisible);
        QCOMPARE(v.last(), 299);
        // Zooming out stops once every one of the 300 bars is in view.
        for (int i = 0; i < 50; ++i)
            v.zoom(-1, 0.3);
        QCOMPARE(v.visible(), 300);
        QCOMPARE(v.first(), 0);
        // Each step changes the view by a bar at least, also when small.
        v.reset(300, 11);
        // 11 * 0.8 = 8.8 falls below the least view, so the view is held at 10.
        v.zoom(1);
        QCOMPARE(v.visible(), 10);
        v.zoom(-1);
        // The view grows by 10 * 1.25.
        QCOMPARE(v.visible(), 13); // 12.5 rounded
    }

    void scrollStopsAtTheEnds()
    {
        chart::ChartViewport v;
        v.reset(1000, 120);
        // The view already ends at the newest bar, so scrolling forward leaves first at 880.
        v.scroll(50);
        QCOMPARE(v.first(), 880);
        // 880 - 100 = 780.
        v.scroll(-100);
        QCOMPARE(v.first(), 780);
        v.scroll(-5000);
        QCOMPARE(v.first(), 0);
        v.toNewest();
        QCOMPARE(v.last(), 999);
        v.toOldest();
        QCOMPARE(v.first(), 0);
        // Jumping to either end moves the view but keeps its size.
        QCOMPARE(v.visible(), 120);
    }

    void rangesFollowTheBarsInView()
    {
        const std::vector<chart::ChartBar> bars = barsFrom(QDate(2024, 1, 1), 200);
        const chart::AxisRange all = chart::priceRange(bars, 0, 199);
        // 25 % of the span above and below, for the marks: 98..301 gives 47.25..351.75.
        QCOMPARE(all.min, 98 - 0.25 * 203);
        QCOMPARE(all.max, 301 + 0.25 * 203);
        // Here 25 % of the span 148..154 is only 1.5, so the larger margin, 1.54, is used.
        const chart::AxisRange part = chart::priceRange(bars, 50, 52);
        // 148..154: a hundredth of the high (1.54) is more than 25 % of the span.
        QCOMPARE(part.min, 148 - 1.54);
        QCOMPARE(part.max, 154 + 1.54);
        const chart::AxisRange volume = chart::volumeRange(bars, 0, 6);
        QCOMPARE(volume.min, 0.0);
        // Bars 0..6 carry volumes up to 60, and a tenth is added above that.
        QCOMPARE(volume.max, 66.0); // 60 and a tenth more
        // Bar 0 alone has volume 0, yet the range still spans 0 to 1.
        QCOMPARE(chart::volumeRange(bars, 0, 0).max, 1.0); // no volume: still a range
    }

    void timeTicks_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<QStringList>("labels");
        // Starting on 10 January, 70 weekdays reach into April, so February, March and April start
        // in range. With a limit of 3 ticks, 140 bars fall back to every second month, and 600
        // bars fall back to years.
        QTest::newRow("months") << 1 << 70 << 10 << QStringList{"2024/02", "2024/03", "2024/04"};
        QTest::newRow("crowded months every second")
            << 1 << 140 << 3 << QStringList{"2024/03", "2024/05", "2024/07"};
        QTest::newRow("years when months crowd") << 1 << 600 << 3 << QStringList{"2025", "2026"};
        QTest::newRow("month bars label years") << 3 << 600 << 10 << QStringList{"2025", "2026"};
    }
    void timeTicks()
    {
        QFETCH(int, period);
        QFETCH(int, count);
        QFETCH(int, maxTicks);
        QFETCH(QStringList, labels);
        const std::vector<chart::ChartBar> bars = barsFrom(QDate(2024, 1, 10), count);
        const std::vector<chart::TimeTick> ticks = chart::timeTicks(bars, 0, count - 1, uint8_t(period), maxTicks);
        QStringList got;
        for (const chart::TimeTick& t : ticks) {
            got << t.label;
            // A tick sits on the first bar of its month.
            QVERIFY(t.index > 0);
            // Dividing a yyyymmdd date by 100 leaves yyyymm, so a tick's bar must start a new
            // month.
            QVERIFY(bars[size_t(t.index)].date / 100 != bars[size_t(t.index - 1)].date / 100);
        }
        QCOMPARE(got, labels);
    }

    void timeTicksOnlyInView()
    {
        const std::vector<chart::ChartBar> bars = barsFrom(QDate(2024, 1, 10), 140);
        // Bars 30..50 from 10 January contain only one month start, 1 March.
        const std::vector<chart::TimeTick> ticks = chart::timeTicks(bars, 30, 50, 1, 10);
        QCOMPARE(ticks.size(), size_t(1));
        QCOMPARE(ticks[0].label, QStringLiteral("2024/03"));
        QCOMPARE(ticks[0].index, 37); // 1 March, bar 37 from 10 January
    }

    void barAt_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("bar");
        // With 10 bars, x rounds to the nearest bar within ±0.5 of 0..9. Values beyond -0.5 or
        // 9.5, and NaN, give -1.
        QTest::newRow("centre") << 5.0 << 5;
        QTest::newRow("right half") << 5.4 << 5;
        QTest::newRow("next bar") << 5.6 << 6;
        QTest::newRow("first") << -0.4 << 0;
        QTest::newRow("left of the bars") << -0.6 << -1;
        QTest::newRow("last") << 9.4 << 9;
        QTest::newRow("right of the bars") << 9.6 << -1;
        QTest::newRow("not a number") << qQNaN() << -1;
    }
    void barAt()
    {
        QFETCH(double, x);
        QFETCH(int, bar);
        QCOMPARE(chart::barAt(x, 10), bar);
    }

    void niceSteps_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<double>("step");
        // The step is the smallest round value of at least span / maxTicks: 655 / 7 ≈ 93.6 gives
        // 100, 130 / 7 ≈ 18.6 gives 20, 2400 / 3 = 800 gives 1000, 3 / 7 ≈ 0.43 gives 0.5. A span
        // of 0 still gives a step of 1.
        QTest::newRow("700 in 7") << 700.0 << 7 << 100.0;
        QTest::newRow("655 in 7") << 655.0 << 7 << 100.0;
        QTest::newRow("130 in 7") << 130.0 << 7 << 20.0;
        QTest::newRow("2400 in 3") << 2400.0 << 3 << 1000.0;
        QTest::newRow("3 in 7") << 3.0 << 7 << 0.5;
        QTest::newRow("nothing") << 0.0 << 7 << 1.0;
    }
    void niceSteps()
    {
        QFETCH(double, span);
        QFETCH(int, maxTicks);
        QFETCH(double, step);
        QCOMPARE(chart::niceTickStep(span, maxTicks), step);
        // The chosen step never yields more than maxTicks ticks across a positive span.
        QVERIFY(span <= 0 || span / step <= maxTicks);
    }

    // dateText splits a yyyymmdd number into year, month and day joined by slashes.
    void dates() { QCOMPARE(chart::dateText(20240614), QStringLiteral("2024/06/14")); }
};

QTEST_APPLESS_MAIN(TestChartViewport)
#include "tst_ChartViewport.moc"
