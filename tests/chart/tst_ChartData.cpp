// The chart's bars and marks: adjustment across splits and consolidations
// (older prices scaled by the ratios, the newest bar unchanged), the raw view,
// price-limit days by day and by period, the year window's high and low, and
// the texts of the title.
#include <QtTest>
#include <algorithm>
#include <memory>

#include "chart/ChartData.h"
#include "tests/chart/FakeMarket.h"

namespace {

// A bar at one close with the given adjust ratio; the other prices sit a few ticks around that
// close and the volume is fixed at 100, so only the ratio varies between bars built here.
quor::BarRecord bar(uint16_t close, int32_t ratio = 0)
{
    return quor::BarRecord{uint16_t(close - 1), uint16_t(close + 5), uint16_t(close - 5), close, 100, ratio};
}

// The tables the row functions read, kept together so one fake market can serve both dayLimitFlags
// and computeMarks; rowTables hands them over in the order RowTables takes.
struct Tables {
    market::DateTable dates;
    market::AttributeTable attributes{};
    quor::PriceLimitTable limits{};
    // fakeTables never fills this table, so it stays value-initialized.
    market::CodeTable tentou{};
    rows::RowTables rowTables() const { return {dates, attributes, limits, tentou}; }
};

Tables fakeTables()
{
    Tables t;
    quor::DateTableRecord dates{};
    fakemarket::getDates(&dates);
    // The table's array must hold at least as many dates as the record, since std::copy writes
    // from its begin without a bound.
    std::copy(std::begin(dates.Dates), std::end(dates.Dates), t.dates.Dates.begin());
    // The record is filled on the heap by the fake market and then copied into the fixed attribute
    // table.
    const auto attributes = std::make_unique<quor::WideAttributeRecord>();
    fakemarket::getAttributes(attributes.get());
    std::copy(std::begin(attributes->Attributes), std::end(attributes->Attributes), t.attributes.begin());
    fakemarket::getLimits(&t.limits);
    return t;
}

// Pairs bars[i] with the fake calendar's date i, so the bars must follow the calendar's order,
// newest first as the stored bars are.
chart::ChartIssue issueOf(const std::vector<quor::BarRecord>& bars)
{
    chart::ChartIssue issue;
    issue.bars = bars;
    for (size_t i = 0; i < bars.size(); ++i)
        issue.dates.push_back(fakemarket::calendar().dates[i]);
    return issue;
}

} // namespace

class TestChartData : public QObject {
    Q_OBJECT

private slots:
    // A ratio of 0 leaves the factors alone; any other ratio multiplies the factor of every older
    // bar by ratio/100000, while the bar carrying it keeps the factor of the bars newer than it.
    void adjustmentFactors_data()
    {
        QTest::addColumn<QList<int>>("ratios"); // newest first
        QTest::addColumn<QList<double>>("factors");
        QTest::newRow("no adjustment") << QList<int>{0, 0, 0} << QList<double>{1, 1, 1};
        QTest::newRow("1:2 split on bar 1") << QList<int>{0, 50000, 0, 0} << QList<double>{1, 1, 0.5, 0.5};
        QTest::newRow("split on the newest bar") << QList<int>{50000, 0, 0} << QList<double>{1, 0.5, 0.5};
        // Traced: the split's 200000 doubles bars 2 and 3; the 50000 then halves bar 4 back to 2 ×
        // 0.5 = 1.
        QTest::newRow("split then 2:1 consolidation")
            << QList<int>{0, 200000, 0, 50000, 0} << QList<double>{1, 1, 2, 2, 1};
        // 0.5 for the first split, then 10000 gives 0.1, and 0.5 × 0.1 = 0.05 for the oldest bar.
        QTest::newRow("two splits multiply") << QList<int>{0, 50000, 0, 10000, 0} << QList<double>{1, 1, 0.5, 0.5, 0.05};
    }
    void adjustmentFactors()
    {
        QFETCH(QList<int>, ratios);
        QFETCH(QList<double>, factors);
        std::vector<quor::BarRecord> bars;
        for (int r : ratios)
            bars.push_back(bar(1000, r));
        // The factors come back in the bars' own order, newest first, one per bar.
        const std::vector<double> got = chart::adjustmentFactors(bars);
        QCOMPARE(got.size(), size_t(factors.size()));
        for (int i = 0; i < factors.size(); ++i)
            QVERIFY2(qFuzzyCompare(got[size_t(i)], factors[i]), qPrintable(QString::number(i)));
    }

    // A 1:2 split: every bar before it is halved (its volume doubled), the
    // split bar and every newer bar keep their stored values; the raw view
    // keeps them all. Bars come oldest first.
    void splitAdjustsTheOlderBars()
    {
        const std::vector<quor::BarRecord> stored = fakemarket::dayBars(fakemarket::kIssue);
        const chart::ChartIssue issue = issueOf(stored);
        const std::vector<chart::ChartBar> adjusted = chart::chartBars(issue, true);
        const std::vector<chart::ChartBar> raw = chart::chartBars(issue, false);
        const size_t n = stored.size();
        QCOMPARE(adjusted.size(), n);
        QCOMPARE(raw.size(), n);
        for (size_t i = 0; i < n; ++i) {
            const quor::BarRecord& s = stored[i];
            // chartBars reverses the stored order, so stored bar i lands at n - 1 - i.
            const chart::ChartBar& a = adjusted[n - 1 - i];
            const chart::ChartBar& r = raw[n - 1 - i];
            // Stored bars are newest first, so indices past kSplitAt are the ones older than the
            // split bar.
            const double f = int(i) > fakemarket::kSplitAt ? 0.5 : 1.0;
            QCOMPARE(a.date, fakemarket::calendar().dates[i]);
            QCOMPARE(a.open, s.Open * f);
            QCOMPARE(a.high, s.High * f);
            QCOMPARE(a.low, s.Low * f);
            QCOMPARE(a.close, s.Close * f);
            // Volume moves opposite to price: with f at 0.5 the volume doubles.
            QCOMPARE(a.volume, s.Volume / f);
            QCOMPARE(r.close, double(s.Close));
            QCOMPARE(r.volume, double(s.Volume));
            // The ratio itself is carried through unscaled in both views.
            QCOMPARE(a.adjustRatio, s.AdjustRatio);
        }
        QCOMPARE(adjusted.back().close, double(stored[0].Close)); // the newest bar as stored
        // Across the split the adjusted closes stay close; the raw ones halve.
        const size_t split = n - 1 - size_t(fakemarket::kSplitAt);
        QVERIFY(std::abs(adjusted[split].close - adjusted[split - 1].close) < 40);
        // The stored prices themselves drop by about half at the split, which the adjusted view
        // hides.
        QVERIFY(raw[split - 1].close > 1.8 * raw[split].close);
    }

    void dayLimitFlagsMarkTheLimitDays()
    {
        const Tables t = fakeTables();
        const std::vector<quor::BarRecord> stored = fakemarket::dayBars(fakemarket::kIssue);
        // The flags follow the stored order; 1 marks a limit-up day and 2 a limit-down day.
        const std::vector<uint8_t> flags = chart::dayLimitFlags(
            fakemarket::kIssue, 255, rows::BarSeries{stored.data(), int(stored.size())}, t.limits, t.tentou);
        QCOMPARE(flags.size(), stored.size());
        QCOMPARE(int(flags[fakemarket::kLimitUpAt]), 1);
        QCOMPARE(int(flags[fakemarket::kLimitDownAt]), 2);
        QCOMPARE(std::count_if(flags.begin(), flags.end(), [](uint8_t f) { return f != 0; }), 2);
    }

    void periodLimitFlags_data()
    {
        QTest::addColumn<QList<int>>("dayDates");
        QTest::addColumn<QList<int>>("dayFlags");
        QTest::addColumn<QList<int>>("periodDates");
        QTest::addColumn<QList<int>>("expected");
        // Days newest first. A period bar collects the days dated at or before it and after the
        // next older period bar; the oldest one takes every older day, and a limit-down day
        // outranks a limit-up day in the same period.
        const QList<int> days{20240614, 20240613, 20240612, 20240607, 20240606, 20240531};
        QTest::newRow("each week its own day")
            << days << QList<int>{0, 1, 0, 0, 2, 0} << QList<int>{20240614, 20240607, 20240531} << QList<int>{1, 2, 0};
        QTest::newRow("limit down wins in a week")
            << days << QList<int>{2, 1, 0, 0, 0, 0} << QList<int>{20240614, 20240607, 20240531} << QList<int>{2, 0, 0};
        QTest::newRow("limit down wins, older up")
            << days << QList<int>{0, 0, 0, 1, 2, 0} << QList<int>{20240614, 20240607, 20240531} << QList<int>{0, 2, 0};
        // Day 20240614 is newer than the newest period bar, so its flag belongs to no bar and is
        // dropped.
        QTest::newRow("a day newer than every period bar")
            << days << QList<int>{1, 0, 0, 0, 0, 0} << QList<int>{20240607, 20240531} << QList<int>{0, 0};
        QTest::newRow("the oldest bar takes the days before it")
            << days << QList<int>{0, 0, 0, 0, 0, 2} << QList<int>{20240614, 20240607} << QList<int>{0, 2};
    }
    void periodLimitFlags()
    {
        QFETCH(QList<int>, dayDates);
        QFETCH(QList<int>, dayFlags);
        QFETCH(QList<int>, periodDates);
        QFETCH(QList<int>, expected);
        std::vector<uint8_t> flags(dayFlags.begin(), dayFlags.end());
        std::vector<int32_t> days(dayDates.begin(), dayDates.end());
        std::vector<int32_t> periods(periodDates.begin(), periodDates.end());
        const std::vector<uint8_t> got = chart::periodLimitFlags(flags, days.data(), periods.data(), int(periods.size()));
        QCOMPARE(QList<int>(got.begin(), got.end()), expected);
    }

    // Marks judged on the fake market: limit days by day and by week, none
    // for an exempt issue or an index, and the year window's high and low as
    // the list takes them (this year's bars, the latest one left out, the
    // older of equal values).
    void marks_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("attribute");
        QTest::addColumn<int>("limitDays");
        QTest::newRow("day bars") << 1 << 1 << 2;
        QTest::newRow("week bars") << 2 << 1 << 2;
        QTest::newRow("exempt issue") << 1 << 9 << 0;
        QTest::newRow("index") << 1 << 0 << 0;
        QTest::newRow("index group") << 2 << 15 << 0;
    }
    void marks()
    {
        QFETCH(int, period);
        QFETCH(int, attribute);
        QFETCH(int, limitDays);
        Tables t = fakeTables();
        // Overrides the issue's attribute so that computeMarks judges it as this row's kind of
        // issue.
        t.attributes[fakemarket::kIssue] = int8_t(attribute);
        const std::vector<quor::BarRecord> days = fakemarket::dayBars(fakemarket::kIssue);
        // Sized for getWeek to fill; count says how many of these bars are real.
        std::vector<quor::BarRecord> bars(quor::kWeekBars);
        uint16_t count = 0;
        if (period == 2)
            fakemarket::getWeek(1, bars.data(), &count);
        else
            bars = days, count = uint16_t(days.size());
        quor::IndexRecord index{};
        fakemarket::getIndexData(fakemarket::kIssue, &index);
        const chart::ChartMarks marks =
            chart::computeMarks(fakemarket::kIssue, index, uint8_t(period), rows::BarSeries{bars.data(), count},
                                rows::BarSeries{days.data(), int(days.size())}, t.rowTables());
        QCOMPARE(marks.limit.size(), size_t(count));
        QCOMPARE(std::count_if(marks.limit.begin(), marks.limit.end(), [](uint8_t f) { return f != 0; }), limitDays);
        // Week bars take their dates from kWeekDatesStart in the same table; day bars read it from
        // its start.
        const int32_t* dates = period == 2 ? &t.dates.Dates[quor::kWeekDatesStart] : t.dates.Dates.data();
        if (limitDays > 0) {
            // The bar of the limit day: the newest bar not dated before it.
            const auto barOfDay = [&](int day) {
                int p = 0;
                // Walks older while the next bar is still dated on or after the day: with week
                // bars 0614, 0607, 0531 and day 0606, p stops at 1, the 0607 bar.
                while (p + 1 < count && dates[p + 1] >= t.dates.Dates[size_t(day)])
                    ++p;
                return p;
            };
            QCOMPARE(int(marks.limit[size_t(barOfDay(fakemarket::kLimitUpAt))]), 1);
            QCOMPARE(int(marks.limit[size_t(barOfDay(fakemarket::kLimitDownAt))]), 2);
        }
        // The 2024 bars except the latest: highest high and lowest low, the older one on ties.
        int n = 0;
        // Dates are yyyymmdd, so dividing by 10000 yields the year; the bars are newest first, so
        // the 2024 bars lead.
        while (n < count && dates[n] / 10000 == 2024)
            ++n;
        // Starting at the oldest 2024 bar and using strict comparisons keeps the older bar on
        // ties; if no bar is from 2024, both expected indices stay -1.
        int high = n - 1, low = n - 1;
        // The loop stops at 1 so the latest bar, index 0, is never chosen.
        for (int k = n - 1; k >= 1; --k) {
            if (bars[size_t(k)].High > bars[size_t(high)].High)
                high = k;
            if (bars[size_t(k)].Low < bars[size_t(low)].Low)
                low = k;
        }
        QCOMPARE(marks.yearHigh, high);
        QCOMPARE(marks.yearLow, low);
        // The fake market's extremes fall inside this year, so neither mark points to last year.
        QVERIFY(!marks.yearHighLastYear);
        QVERIFY(!marks.yearLowLastYear);
    }

    void chartBarsCarryTheLimitMarks()
    {
        // Bars newest first here, and marks.limit follows that order.
        chart::ChartIssue issue = issueOf({bar(1000), bar(990), bar(980)});
        issue.marks.limit = {1, 0, 2};
        const std::vector<chart::ChartBar> bars = chart::chartBars(issue, true);
        // chartBars reverses the bars, so the oldest bar's flag 2 comes first.
        QCOMPARE(int(bars[0].limit), 2);
        QCOMPARE(int(bars[1].limit), 0);
        QCOMPARE(int(bars[2].limit), 1);
    }

    void marketNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("attribute");
        QTest::addColumn<QString>("name");
        QTest::newRow("large") << 7203 << 1 << "東証１部";
        QTest::newRow("small, marked") << 7203 << -3 << "東証１部";
        QTest::newRow("second section") << 7203 << 4 << "東証２部";
        QTest::newRow("mothers, second mark") << 4751 << 25 << "東証マザーズ";
        QTest::newRow("osaka") << 8002 << 6 << "大証";
        QTest::newRow("hercules") << 8002 << 7 << "ヘラクレス";
        QTest::newRow("nagoya") << 8002 << 8 << "名証";
        QTest::newRow("jasdaq") << 8002 << 9 << "JASDAQ";
        QTest::newRow("foreign") << 8002 << 10 << "外国";
        // Attribute 0 names an index for code 1 but a user series for code 1281, so marketName
        // reads the code as well as the attribute.
        QTest::newRow("index") << 1 << 0 << "指数";
        QTest::newRow("index group") << 1 << 15 << "指数";
        QTest::newRow("user series") << 1281 << 0 << "ユーザー入力";
    }
    void marketNames()
    {
        QFETCH(int, code);
        QFETCH(int, attribute);
        QFETCH(QString, name);
        QCOMPARE(chart::marketName(code, int8_t(attribute)), name);
    }

    void titleAndTexts()
    {
        chart::ChartIssue issue;
        issue.code = 7204;
        issue.name = QStringLiteral("いすゞ自動車");
        issue.market = QStringLiteral("東証１部");
        issue.barPeriod = 2;
        QCOMPARE(chart::chartTitle(issue), QStringLiteral("7204 いすゞ自動車 東証１部 週足"));
        issue.code = 42;
        issue.name.clear();
        issue.market = QStringLiteral("指数");
        issue.barPeriod = 3;
        // The code is padded to four digits, and an empty name is left out together with its
        // space.
        QCOMPARE(chart::chartTitle(issue), QStringLiteral("0042 指数 月足"));
        issue.code = fakemarket::kLettered;
        issue.name = QStringLiteral("新規上場");
        issue.market = QStringLiteral("東証１部");
        issue.barPeriod = 1;
        QCOMPARE(chart::chartTitle(issue), QStringLiteral("130A 新規上場 東証１部 日足"));
        // Whole prices show no decimals; others keep at most two, with trailing zeros dropped, so
        // 2.999 rounds to 3.
        QCOMPARE(chart::priceText(1000), QStringLiteral("1000"));
        QCOMPARE(chart::priceText(500.5), QStringLiteral("500.5"));
        QCOMPARE(chart::priceText(1000.0 / 3), QStringLiteral("333.33"));
        QCOMPARE(chart::priceText(2.999), QStringLiteral("3"));
    }
};

// No application object is created, so these tests rely only on the data functions and no window.
QTEST_APPLESS_MAIN(TestChartData)
#include "tst_ChartData.moc"
