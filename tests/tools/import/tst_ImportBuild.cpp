// What an import builds from what it read: the calendar and alignment, days
// without trading, splits from each source, week and month bars, the fitted
// records, attributes and membership.
#include <QtTest>

#include "MarketBuild.h"
#include "MarketMap.h"
#include "PeriodBars.h"
#include "RecordFit.h"

using namespace importer;

namespace {

// Builds a flat row with open equal to close. A zero high or low falls back to the close, so a
// zero cannot be passed for either.
DayRow day(int32_t date, double close, double volume = 1000, double high = 0, double low = 0)
{
    DayRow r;
    r.date = date;
    r.open = close;
    r.close = close;
    r.high = high ? high : close;
    r.low = low ? low : close;
    r.volume = volume;
    return r;
}

// Linear search by store code. An absent code yields one shared, default-constructed BuiltIssue
// instead of failing.
const BuiltIssue& issueOf(const BuiltMarket& m, uint16_t code)
{
    for (const BuiltIssue& i : m.issues)
        if (i.store.code == code)
            return i;
    static BuiltIssue none;
    return none;
}

// No listed issues unless passed in, and empty values for buildMarket's last two arguments.
BuiltMarket build(PriceTable prices, const std::map<uint16_t, ListedIssue>& listed = {})
{
    return buildMarket(prices, listed, {}, {});
}

} // namespace

class TestImportBuild : public QObject {
    Q_OBJECT
private slots:
    void laterListedIssueIsAligned();
    void dayWithoutTrading();
    void splits_data();
    void splits();
    void storedRowsAreNotRestoredAgain();
    void weeksAndMonthsAcrossHolidaysAndMonthEnd();
    void splitInsideAWeek();
    void scales_data();
    void scales();
    void nothingWraps();
    void attributesAndMembership();
    void windowKeepsTheNewest();
};

// One issue trades on all four days and the other only on the last two. The calendar is the union
// of dates, newest first, and the late issue's two bars sit at positions 0 and 1.
void TestImportBuild::laterListedIssueIsAligned()
{
    PriceTable p;
    p[7203].rows = {day(20260525, 100), day(20260526, 101), day(20260527, 102), day(20260528, 103)};
    p[9999].rows = {day(20260527, 50), day(20260528, 51)};
    const BuiltMarket m = build(p);
    QCOMPARE(m.dayDates, (std::vector<int32_t>{20260528, 20260527, 20260526, 20260525}));
    QCOMPARE(m.dataDate, 20260528);
    const BuiltIssue& late = issueOf(m, 9999);
    QCOMPARE(late.days.size(), size_t(2));
    QCOMPARE(late.days[0].Close, uint16_t(51)); // bar i on DayDates[i]
    QCOMPARE(late.days[1].Close, uint16_t(50));
    QCOMPARE(issueOf(m, 7203).days.size(), size_t(4));
    QVERIFY(late.store.dataNo > 0);
    // Each issue with prices gets its own nonzero dataNo.
    QVERIFY(late.store.dataNo != issueOf(m, 7203).store.dataNo);
}

void TestImportBuild::dayWithoutTrading()
{
    PriceTable p;
    p[7203].rows = {day(20260525, 100), day(20260526, 101), day(20260527, 102)};
    // 6758: no row on the 26th, and the 27th listed without prices.
    p[6758].rows = {day(20260525, 200, 500, 210, 190), day(20260527, 0, 0)};
    p[6758].rows[1].traded = false;
    const BuiltMarket m = build(p);
    const BuiltIssue& i = issueOf(m, 6758);
    // The row missing on the 26th and the untraded row on the 27th both become bars. That gives
    // three bars, newest first: the 27th, 26th and 25th.
    QCOMPARE(i.days.size(), size_t(3));
    for (int k : {0, 1}) {
        const quor::BarRecord& b = i.days[size_t(k)];
        QCOMPARE(b.Volume, uint16_t(0));
        // Both days without trading copy the 25th's close of 200 into all four prices with zero
        // volume, not the 25th's own high of 210 or low of 190.
        QCOMPARE(b.Open, uint16_t(200));
        QCOMPARE(b.High, uint16_t(200));
        QCOMPARE(b.Low, uint16_t(200));
        QCOMPARE(b.Close, uint16_t(200));
    }
    QCOMPARE(i.days[2].High, uint16_t(210));
    QVERIFY(i.days[2].Volume > 0);
}

void TestImportBuild::splits_data()
{
    QTest::addColumn<int>("source"); // 0 factor column, 1 Stock Splits column (adjusted prices), 2 splits file
    QTest::newRow("factor column") << 0;
    QTest::newRow("stock splits column") << 1;
    QTest::newRow("splits file") << 2;
}

void TestImportBuild::splits()
{
    QFETCH(int, source);
    // Traded: 1000 before the 1:2 split, 500 from the ex-date on.
    IssueSeries s;
    // The adjusted source gives pre-split rows at half price and double volume, so the build has
    // to restore the traded 1000 and 1020 and the volume of 1000.
    const bool adjusted = source == 1;
    s.rows = {day(20260525, adjusted ? 500 : 1000, adjusted ? 2000 : 1000),
              day(20260526, adjusted ? 510 : 1020, adjusted ? 2000 : 1000), day(20260527, 505, 3000)};
    // For source 0 the factor sits on the ex-date row itself; for the other two sources it is a
    // split entry dated the 27th.
    if (source == 0)
        s.rows[2].factor = 0.5;
    else
        s.splits.push_back({20260527, 2.0});
    for (DayRow& row : s.rows)
        row.adjusted = adjusted;
    PriceTable p;
    p[7203] = s;
    const BuiltMarket m = build(p);
    const BuiltIssue& i = issueOf(m, 7203);
    QCOMPARE(i.days.size(), size_t(3));
    // Bar 0 is the ex-date of the 27th and carries ×0.5 as 50000; older bars carry none.
    QCOMPARE(i.days[0].AdjustRatio, 50000);
    QCOMPARE(i.days[1].AdjustRatio, 0);
    QCOMPARE(i.days[0].Close, uint16_t(505));
    QCOMPARE(i.days[1].Close, uint16_t(1020)); // the traded price, also from an adjusted source
    QCOMPARE(i.days[2].Close, uint16_t(1000));
    QCOMPARE(i.days[1].Volume, i.days[2].Volume);
    // The week holds the split: it carries the ratio, and its older days are
    // brought to the new share count.
    QCOMPARE(i.weeks.size(), size_t(1));
    QCOMPARE(i.weeks[0].AdjustRatio, 50000);
    // The 25th to the 27th form one week. The older days are halved, so 1000 becomes 500 and 1020
    // becomes 510, while the close of 505 is already post-split.
    QCOMPARE(i.weeks[0].Open, uint16_t(500));
    QCOMPARE(i.weeks[0].High, uint16_t(510));
    QCOMPARE(i.weeks[0].Close, uint16_t(505));
}

void TestImportBuild::storedRowsAreNotRestoredAgain()
{
    // The store holds traded prices up to the 22nd; a Yahoo file brings the
    // 25th to the 27th with a 1:2 split on the 27th, its older rows halved,
    // and no row on the 26th.
    IssueSeries s;
    // The 21st and 22nd are unadjusted, and the 25th and 27th are halved by the split.
    s.rows = {day(20260521, 1000), day(20260522, 1010)};
    DayRow a = day(20260525, 505), c = day(20260527, 520);
    a.adjusted = c.adjusted = true;
    s.rows.push_back(a);
    s.rows.push_back(c);
    s.splits.push_back({20260527, 2.0});
    PriceTable p;
    p[7203] = s;
    // 1301 supplies the 26th to the calendar, so 7203 gets a bar for a day it has no row for.
    p[1301].rows = {day(20260521, 100), day(20260522, 100), day(20260525, 100), day(20260526, 100), day(20260527, 100)};
    const BuiltMarket m = build(p);
    const BuiltIssue& i = issueOf(m, 7203);
    QCOMPARE(i.days.size(), size_t(5));
    // Newest first: 520 on the 27th; 1010 on the 26th, copied from the previous close; 505
    // restored to 1010 on the 25th; 1010 and 1000 left as read. The stored 1010 is not doubled to
    // 2020.
    const uint16_t closes[] = {520, 1010, 1010, 1010, 1000};
    for (size_t k = 0; k < 5; ++k)
        QCOMPARE(i.days[k].Close, closes[k]);
    QCOMPARE(i.days[1].Volume, uint16_t(0)); // the 26th: no trading, at the restored close
    QCOMPARE(i.days[0].AdjustRatio, 50000);
}

void TestImportBuild::weeksAndMonthsAcrossHolidaysAndMonthEnd()
{
    // Week of 2026-04-27: the 29th is a holiday; Golden Week leaves 5/4-5/6
    // out, so the week of 5/4 has 5/7 and 5/8 only. March ends on Tuesday the
    // 31st inside the week that ends on Friday 4/3.
    const std::vector<int32_t> dates = {20260327, 20260330, 20260331, 20260401, 20260402, 20260403,
                                        20260427, 20260428, 20260430, 20260501, 20260507, 20260508};
    PriceTable p;
    double price = 100;
    for (int32_t d : dates) {
        p[7203].rows.push_back(day(d, price, 100, price + 5, price - 5));
        price += 1;
    }
    const BuiltMarket m = build(p);
    // A week's date is its last trading day, newest first. The week of 5/4 ends on 5/8 and the
    // week of 4/27 on 5/1.
    QCOMPARE(m.weekDates, (std::vector<int32_t>{20260508, 20260501, 20260403, 20260327}));
    // A month's date is its last trading day; the newest month ends on the newest day.
    QCOMPARE(m.monthDates, (std::vector<int32_t>{20260508, 20260430, 20260331}));
    const BuiltIssue& i = issueOf(m, 7203);
    QCOMPARE(i.weeks.size(), size_t(4));
    QCOMPARE(i.months.size(), size_t(3));
    // Week of 3/30: first open 101, highest high 105+5, lowest low 101-5, last close 105.
    const quor::BarRecord& w = i.weeks[1 + 1];
    QCOMPARE(w.Open, uint16_t(101));
    QCOMPARE(w.High, uint16_t(110));
    QCOMPARE(w.Low, uint16_t(96));
    QCOMPARE(w.Close, uint16_t(105));
    // Volumes of weeks and months count ten times the day unit.
    QCOMPARE(i.store.unitExponent, uint8_t(0));
    QCOMPARE(w.Volume, uint16_t(50)); // 5 days x 100 shares / 10
    // The holiday week: two days.
    QCOMPARE(i.weeks[0].Open, uint16_t(110));
    QCOMPARE(i.weeks[0].Close, uint16_t(111));
    QCOMPARE(i.weeks[0].Volume, uint16_t(20));
    // April: 4/1 .. 4/30.
    const quor::BarRecord& april = i.months[1];
    QCOMPARE(april.Open, uint16_t(103));
    QCOMPARE(april.Close, uint16_t(108));
    QCOMPARE(april.High, uint16_t(113));
    QCOMPARE(april.Low, uint16_t(98));
    QCOMPARE(april.Volume, uint16_t(60));
    QCOMPARE(i.months[2].Close, uint16_t(102)); // March ends on the 31st
}

void TestImportBuild::splitInsideAWeek()
{
    // The calendar's days run oldest first, so index 2 is the 27th.
    const Calendar c = Calendar::build({20260525, 20260526, 20260527, 20260528, 20260529});
    QCOMPARE(c.weeks, (std::vector<int32_t>{20260529}));
    std::vector<RawBar> days(5);
    const double closes[] = {1000, 1010, 500, 505, 510};
    for (size_t k = 0; k < 5; ++k) {
        days[k].date = c.days[k];
        days[k].open = days[k].high = days[k].low = days[k].close = closes[k];
        days[k].volume = 10;
    }
    days[2].factor = 0.5;
    // first starts at 9 so the check below shows that groupBars wrote it.
    size_t first = 9;
    const std::vector<RawBar> weeks = groupBars(days, 0, c.weekOfDay, c.weeks, first);
    QCOMPARE(first, size_t(0));
    QCOMPARE(weeks.size(), size_t(1));
    // The two days before the factor are halved, 1000 to 500 and 1010 to 505, which gives open
    // 500, low 500, high 510 and close 510.
    QCOMPARE(weeks[0].open, 500.0);
    QCOMPARE(weeks[0].high, 510.0);
    QCOMPARE(weeks[0].low, 500.0);
    QCOMPARE(weeks[0].close, 510.0);
    QCOMPARE(weeks[0].factor, 0.5);
    // The volume is the plain sum of five days of 10, not rescaled.
    QCOMPARE(weeks[0].volume, 50.0);
}

void TestImportBuild::scales_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("priceScale");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("storedClose");
    QTest::addColumn<int>("storedVolume");
    QTest::newRow("ordinary") << 3110.0 << 12000.0 << 255 << 0 << 3110 << 12000;
    // 100.5 stays 100 and 101.5 becomes 102.
    QTest::newRow("half rounds to even") << 100.5 << 100.0 << 255 << 0 << 100 << 100;
    QTest::newRow("other half to even") << 101.5 << 100.0 << 255 << 0 << 102 << 100;
    // 123456 is stored as 12346 under priceScale 1, and 7654321 as 7654 under priceScale 3.
    QTest::newRow("high priced") << 123456.0 << 300.0 << 1 << 0 << 12346 << 300;
    QTest::newRow("very high priced") << 7654321.0 << 10.0 << 3 << 0 << 7654 << 10;
    QTest::newRow("limit of no scale") << 65535.0 << 10.0 << 255 << 0 << 65535 << 10;
    // 65 million a day: 65,000 in thousands, but its month needs the next unit.
    QTest::newRow("high volume") << 500.0 << 65000000.0 << 255 << 4 << 500 << 6500;
    // Month: 60,000,000 + 19 × 30,000,000 = 630,000,000. That is 63,000 at unit 4, which fits, so
    // unit 3 is kept.
    QTest::newRow("high volume, month fits") << 500.0 << 60000000.0 << 255 << 3 << 500 << 60000;
    QTest::newRow("small volume rounds up to 1") << 500.0 << 4.0 << 255 << 0 << 500 << 4;
}

void TestImportBuild::scales()
{
    QFETCH(double, price);
    QFETCH(double, volume);
    PriceTable p;
    // Twenty trading days of one month, the last carrying the values.
    for (int d = 1; d <= 20; ++d)
        p[8035].rows.push_back(day(20260500 + d, d == 20 ? price : 100, d == 20 ? volume : volume / 2));
    const BuiltMarket m = build(p);
    const BuiltIssue& i = issueOf(m, 8035);
    QTEST(int(i.store.priceScale), "priceScale");
    QTEST(int(i.store.unitExponent), "unit");
    QTEST(int(i.days[0].Close), "storedClose");
    QTEST(int(i.days[0].Volume), "storedVolume");
    QCOMPARE(m.saturatedIssues, 0);
    // The month of 20 days fits its unit too, and reads back within rounding.
    const int k = i.store.unitExponent + 1;
    const double month = (volume + 19 * (volume / 2)) / std::pow(10.0, k);
    QVERIFY(month <= 65535.5);
    // A traded month stores at least 1.
    QCOMPARE(int(i.months[0].Volume), std::max(1, int(std::nearbyint(month))));
    // A traded day never reads as a day without volume.
    QVERIFY(i.days[0].Volume > 0);
}

void TestImportBuild::nothingWraps()
{
    bool saturated = false;
    // Values beyond any fit push both the digits and the exponent to their maximum, and the record
    // then saturates at 65535 with the flag set.
    RecordFit fit = chooseFit(1e15, 1e13, 1e14);
    QCOMPARE(fit.priceDigits, kMaxPriceDigits);
    QCOMPARE(fit.unitExponent, kMaxUnitExponent);
    RawBar bar;
    bar.open = bar.high = bar.low = bar.close = 1e15;
    bar.volume = 1e13;
    const quor::BarRecord r = toRecord(bar, fit, false, saturated);
    QVERIFY(saturated);
    QCOMPARE(r.High, uint16_t(65535));
    QCOMPARE(r.Volume, uint16_t(65535));
    saturated = false;
    // Just over 16 bits needs one step of each: 65536 / 10 = 6553.6 is stored as 6554 without
    // saturation.
    fit = chooseFit(65536, 65536, 0);
    QCOMPARE(fit.priceScale(), uint8_t(1));
    QCOMPARE(fit.unitExponent, 1);
    bar.open = bar.high = bar.low = bar.close = 65536;
    bar.volume = 65536;
    const quor::BarRecord s = toRecord(bar, fit, false, saturated);
    QVERIFY(!saturated);
    QCOMPARE(s.Close, uint16_t(6554));
    QCOMPARE(s.Volume, uint16_t(6554));
    // The ratio is the factor times 100000; 10 gives 1000000 and 1/3 gives 33333.
    QCOMPARE(adjustRatio(0.5), 50000);
    QCOMPARE(adjustRatio(10), 1000000);
    QCOMPARE(adjustRatio(1.0 / 3), 33333);
}

void TestImportBuild::attributesAndMembership()
{
    PriceTable p;
    p[7203].rows = {day(20260527, 3000)};
    p[4385].rows = {day(20260527, 2000)};
    p[1234].rows = {day(20260527, 100)}; // no listed-issues row
    std::map<uint16_t, ListedIssue> listed;
    listed[7203] = {7203, "トヨタ自動車", "プライム（内国株式）", "TOPIX Core30", MarginLending};
    listed[4385] = {4385, "メルカリ", "グロース（内国株式）", "-", MarginTrading};
    listed[3000] = {3000, "上場のみ", "スタンダード（内国株式）", "-", NoMargin};
    KnownStore known;
    // A code known only from the store keeps its name and attribute.
    known.issues[5000] = {"old", attributeOf(Jasdaq, NoMargin), {}, {}};
    const BuiltMarket m = buildMarket(p, listed, {}, known);
    // The sign marks margin issues: -21 and -5 for the two margin issues, 4 for the one without,
    // and 3 for an issue with prices but no listed row.
    QCOMPARE(issueOf(m, 7203).store.attribute, int8_t(-21));
    QCOMPARE(issueOf(m, 4385).store.attribute, int8_t(-5));
    QCOMPARE(issueOf(m, 3000).store.attribute, int8_t(4));
    // A listed issue without price rows still gets a record, with dataNo 0.
    QCOMPARE(issueOf(m, 3000).store.dataNo, int16_t(0)); // listed, no prices
    QCOMPARE(issueOf(m, 1234).store.attribute, int8_t(3));
    QCOMPARE(issueOf(m, 5000).store.attribute, int8_t(9));
    QCOMPARE(issueOf(m, 5000).store.name, std::string("old"));
    // All eleven membership files are present, even empty ones.
    QCOMPARE(m.membership.size(), size_t(11));
    QCOMPARE(m.membership.at("TOSYO1A.DAT"), (std::vector<uint16_t>{7203}));
    QCOMPARE(m.membership.at("MOTHERS.DAT"), (std::vector<uint16_t>{4385}));
    QCOMPARE(m.membership.at("TOSYO2.DAT"), (std::vector<uint16_t>{3000}));
    QCOMPARE(m.membership.at("TOSYO1C.DAT"), (std::vector<uint16_t>{1234}));
    QCOMPARE(m.membership.at("TENTOU.DAT"), (std::vector<uint16_t>{5000}));
    // TOSHIN.DAT holds both margin issues in ascending code order.
    QCOMPARE(m.membership.at("TOSHIN.DAT"), (std::vector<uint16_t>{4385, 7203}));
    QVERIFY(m.membership.at("DAISYO.DAT").empty());
}

void TestImportBuild::windowKeepsTheNewest()
{
    PriceTable p;
    // Six years of 28 days a month gives 2016 days, oldest first, which is more than the window
    // holds.
    const Calendar c = [] {
        std::vector<int32_t> d;
        for (int y = 2021; y <= 2026; ++y)
            for (int mo = 1; mo <= 12; ++mo)
                for (int dd = 1; dd <= 28; ++dd)
                    d.push_back(y * 10000 + mo * 100 + dd);
        return Calendar::build(d);
    }();
    for (size_t k = 0; k < c.days.size(); ++k)
        p[7203].rows.push_back(day(c.days[k], 100 + double(k % 50)));
    const BuiltMarket m = build(p);
    // Days and weeks are cut to the newest kDayBars and kWeekBars; all 72 months are kept.
    QCOMPARE(m.dayDates.size(), size_t(quor::kDayBars));
    QCOMPARE(m.dayDates.front(), c.days.back());
    QCOMPARE(m.weekDates.size(), size_t(quor::kWeekBars));
    QCOMPARE(m.monthDates.size(), size_t(72));
    const BuiltIssue& i = issueOf(m, 7203);
    QCOMPARE(i.days.size(), size_t(quor::kDayBars));
    QCOMPARE(i.weeks.size(), size_t(quor::kWeekBars));
    QCOMPARE(i.months.size(), size_t(72));
    // The newest close is 100 + (2016 - 1) % 50 = 115.
    QCOMPARE(int(i.days[0].Close), 100 + int((c.days.size() - 1) % 50));
}

QTEST_GUILESS_MAIN(TestImportBuild)
#include "tst_ImportBuild.moc"
