// Row values over small crafted bar series: the year window, its high and low,
// new highs and lows, price limits, changes on ex-rights days.
#include <QtTest>

#include "RowFixtures.h"
#include "rows/RowValues.h"

using namespace rows;
using rowfix::bar;

namespace {

// Two band sets of ascending upper bounds, each band with its own width, plus one special code
// with its own width. A previous close takes the width of the first band whose bound is above it:
// 100 gives width 5, while 200 is already outside band 0 and gives 80.
quor::PriceLimitTable limitTable()
{
    quor::PriceLimitTable t{};
    t.BandCount1 = 3;
    const int32_t bounds1[] = {200, 500, 1000000};
    const int32_t widths1[] = {5, 80, 150};
    std::copy(std::begin(bounds1), std::end(bounds1), t.BandBound1);
    std::copy(std::begin(widths1), std::end(widths1), t.BandWidth1);
    t.BandCount2 = 2;
    const int32_t bounds2[] = {300, 1000000};
    const int32_t widths2[] = {0, 40};
    std::copy(std::begin(bounds2), std::end(bounds2), t.BandBound2);
    std::copy(std::begin(widths2), std::end(widths2), t.BandWidth2);
    t.SpecialCount = 1;
    t.SpecialCode[0] = 1234;
    t.SpecialWidth[0] = 7;
    return t;
}

// Marked in the tentou CodeTable of the price-limit test, so its limits come from the second band
// set.
constexpr int kTentouCode = 8888;

} // namespace

class TestRowValues : public QObject {
    Q_OBJECT
private slots:
    void yearWindowReach_data();
    void yearWindowReach();
    void windowHighLow();
    void equalHighsKeepOlderDate();
    void highLowFromEarlierYear();
    void singleBarWindowIsTheLatestBar();
    void newHighLow_data();
    void newHighLow();
    void priceLimit_data();
    void priceLimit();
    void roundingHalvesToEven_data();
    void roundingHalvesToEven();
    void changes_data();
    void changes();
    void priceLimitExemptions_data();
    void priceLimitExemptions();
    void nameAndEmptySeries();
    void terminatedInsideScan();
};

// oldestInWindow is the date of the last entry inside the window. Early in the year the window
// reaches back to the first period of last year; by June it reaches only this year's first period.
// On 20050331 the scan limit is hit first, somewhere in 2004 after January.
void TestRowValues::yearWindowReach_data()
{
    QTest::addColumn<int>("lastDate");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("oldestInWindow"); // PD[n-1]; 0 = only check n == scan limit
    QTest::newRow("Feb: back to the first day of last year") << 20050215 << 1 << 20040105;
    QTest::newRow("Jun: back to the first day of this year") << 20050610 << 1 << 20050104;
    QTest::newRow("Mar 31: 300 days do not reach last January") << 20050331 << 1 << 0;
    QTest::newRow("week, Feb: first week of last year") << 20050215 << 2 << 20040109;
    QTest::newRow("month, Jun: January of this year") << 20050610 << 3 << 20050131;
    QTest::newRow("month, Jan: January of last year") << 20050120 << 3 << 20040130;
}

void TestRowValues::yearWindowReach()
{
    QFETCH(int, lastDate);
    QFETCH(int, period);
    QFETCH(int, oldestInWindow);
    const market::DateTable dates = rowfix::dateTable(lastDate);
    const int32_t* pd = periodDates(dates, uint8_t(period));
    const int n = yearWindowLength(pd, periodDateCount(uint8_t(period)), uint8_t(period));
    if (oldestInWindow == 0) {
        QCOMPARE(n, highLowScanLimit(uint8_t(period)));
        QCOMPARE(dateYear(pd[n - 1]), 2004);
        QVERIFY(dateMonth(pd[n - 1]) > 1);
    } else {
        QCOMPARE(pd[n - 1], oldestInWindow);
        // The entry just past the window must belong to an earlier year, which shows the window
        // stops exactly at a year's start.
        QVERIFY(dateYear(pd[n]) < dateYear(oldestInWindow)); // the next one is outside
    }
}

void TestRowValues::windowHighLow()
{
    // 120 bars inside this year's window; an adjustment on Bars[40] hides
    // everything older.
    const market::DateTable dates = rowfix::dateTable(20051215);
    std::vector<quor::BarRecord> bars(120, bar(950, 1000, 900, 950, 100));
    bars[60].High = 5000;
    bars[60].Low = 10;
    bars[40] = bar(1000, 1200, 850, 1000, 100, 50000);
    bars[10].High = 1500;
    bars[20].Low = 800;
    YearWindow w;
    QVERIFY(scanYearWindow(BarSeries{bars.data(), 120}, dates.Dates.data(), 1000, 1, nullptr, w));
    QCOMPARE(w.PeriodHigh, 1500);
    QCOMPARE(w.PeriodHighDate, dates.dayDate(10));
    QCOMPARE(w.PeriodLow, 800);
    QCOMPARE(w.PeriodLowDate, dates.dayDate(20));
    // HighLastYear and LowLastYear are 2 when the extreme lies in this year.
    // highLowFromEarlierYear expects 1 for one in the previous December.
    QCOMPARE(w.HighLastYear, uint8_t(2));
    QCOMPARE(w.LowLastYear, uint8_t(2));

    // Without the inner high and low, the adjusted bar itself holds both.
    bars[10].High = 1000;
    bars[20].Low = 900;
    QVERIFY(scanYearWindow(BarSeries{bars.data(), 120}, dates.Dates.data(), 1000, 1, nullptr, w));
    QCOMPARE(w.PeriodHigh, 1200);
    QCOMPARE(w.PeriodHighDate, dates.dayDate(40));
    QCOMPARE(w.PeriodLow, 850);
    QCOMPARE(w.PeriodLowDate, dates.dayDate(40));
}

// Bars count back from the latest at index 0. With equal highs at 5 and 30, the older bar 30 keeps
// the date; likewise bar 50 for the equal lows.
void TestRowValues::equalHighsKeepOlderDate()
{
    const market::DateTable dates = rowfix::dateTable(20051215);
    std::vector<quor::BarRecord> bars(100, bar(950, 1000, 900, 950, 100));
    bars[5].High = 2000;
    bars[30].High = 2000;
    bars[7].Low = 100;
    bars[50].Low = 100;
    YearWindow w;
    QVERIFY(scanYearWindow(BarSeries{bars.data(), 100}, dates.Dates.data(), 1000, 1, nullptr, w));
    QCOMPARE(w.PeriodHighDate, dates.dayDate(30));
    QCOMPARE(w.PeriodLowDate, dates.dayDate(50));
}

void TestRowValues::highLowFromEarlierYear()
{
    // On 20050215 the window reaches into 2004, so the high placed on 20041215 wins and is flagged
    // as last year's.
    const market::DateTable dates = rowfix::dateTable(20050215);
    std::vector<quor::BarRecord> bars(400, bar(950, 1000, 900, 950, 100));
    const int inDecember = rowfix::positionOf(dates.Dates.data(), 1000, 20041215);
    QVERIFY(inDecember > 0);
    bars[size_t(inDecember)].High = 3000;
    YearWindow w;
    QVERIFY(scanYearWindow(BarSeries{bars.data(), 400}, dates.Dates.data(), 1000, 1, nullptr, w));
    QCOMPARE(w.PeriodHighDate, 20041215);
    QCOMPARE(w.HighLastYear, uint8_t(1));
    // Equal lows everywhere: the oldest bar of the window (January 2004) keeps it.
    QCOMPARE(w.PeriodLowDate, 20040105);
    QCOMPARE(w.LowLastYear, uint8_t(1));
}

// A one-bar series is still a valid window. The latest bar gives both extremes and its own date,
// counted in this year.
void TestRowValues::singleBarWindowIsTheLatestBar()
{
    const market::DateTable dates = rowfix::dateTable(20051215);
    const quor::BarRecord only = bar(100, 120, 90, 110, 5);
    YearWindow w;
    QVERIFY(scanYearWindow(BarSeries{&only, 1}, dates.Dates.data(), 1000, 1, nullptr, w));
    QCOMPARE(w.PeriodHigh, 120);
    QCOMPARE(w.PeriodLow, 90);
    QCOMPARE(w.PeriodHighDate, dates.dayDate(0));
    QCOMPARE(w.HighLastYear, uint8_t(2));
}

// All bars start as bar(1000). bars[0] is the latest and sets today's high, low and close. The
// flag is 1 for a new high, 2 for a new low, 0 otherwise, and the low wins when both happen. An
// adjustment inside the window hides older bars: at bar 20 it hides the higher bar at 30, so the
// new high stands. At bar 2 no new high is reported.
void TestRowValues::newHighLow_data()
{
    QTest::addColumn<int>("lastDate");
    QTest::addColumn<int>("latestHigh");
    QTest::addColumn<int>("latestLow");
    QTest::addColumn<int>("adjustAt");   // -1 none
    QTest::addColumn<int>("farHighAt");  // a high of 5000 there; -1 none
    QTest::addColumn<int>("latestClose");
    QTest::addColumn<int>("expected");
    QTest::newRow("new high") << 20050610 << 1100 << 1000 << -1 << -1 << 1050 << 1;
    QTest::newRow("new low") << 20050610 << 1000 << 900 << -1 << -1 << 950 << 2;
    QTest::newRow("both: low wins") << 20050610 << 1100 << 900 << -1 << -1 << 950 << 2;
    QTest::newRow("equal high is no new high") << 20050610 << 1000 << 1000 << -1 << -1 << 1000 << 0;
    QTest::newRow("higher earlier in the window") << 20050610 << 1100 << 1000 << -1 << 30 << 1050 << 0;
    QTest::newRow("adjustment this week") << 20050610 << 1100 << 1000 << 2 << -1 << 1050 << 0;
    QTest::newRow("adjustment cuts the window") << 20050610 << 1100 << 1000 << 20 << 30 << 1050 << 1;
    QTest::newRow("no December within 300 days") << 20050331 << 1100 << 1000 << -1 << -1 << 1050 << 0;
    QTest::newRow("zero close") << 20050610 << 1100 << 1000 << -1 << -1 << 0 << 0;
}

void TestRowValues::newHighLow()
{
    QFETCH(int, lastDate);
    QFETCH(int, latestHigh);
    QFETCH(int, latestLow);
    QFETCH(int, adjustAt);
    QFETCH(int, farHighAt);
    QFETCH(int, latestClose);
    QFETCH(int, expected);
    const market::DateTable dates = rowfix::dateTable(lastDate);
    std::vector<quor::BarRecord> bars(500, bar(1000));
    bars[0] = bar(1000, uint16_t(latestHigh), uint16_t(latestLow), uint16_t(latestClose), 100);
    if (adjustAt >= 0)
        bars[size_t(adjustAt)].AdjustRatio = 50000;
    if (farHighAt >= 0)
        bars[size_t(farHighAt)].High = 5000;
    QCOMPARE(int(NewHighLowFlag(BarSeries{bars.data(), 500}, dates)), expected);
}

// Worked cases. Close 105 over 100 reaches the band-0 width of 5. Previous 200 is not below bound
// 200, so width 80 makes 280 the limit. The special code 1234 uses width 7, and tentou code 8888
// skips the second set's zero width for 40. With ratio 50000, a previous 1000 counts as 500, which
// is not below 500, so width 150 makes 650 the limit.
void TestRowValues::priceLimit_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("bandCount1");
    QTest::addColumn<int>("bandCount2");
    QTest::addColumn<int>("expected");
    QTest::newRow("limit up") << 7203 << 105 << 100 << 0 << 255 << 3 << 2 << 1;
    QTest::newRow("limit down") << 7203 << 95 << 100 << 0 << 255 << 3 << 2 << 2;
    QTest::newRow("inside") << 7203 << 104 << 100 << 0 << 255 << 3 << 2 << 0;
    QTest::newRow("bound equal to the close is not above it") << 7203 << 280 << 200 << 0 << 255 << 3 << 2 << 1;
    QTest::newRow("next band's width") << 7203 << 279 << 200 << 0 << 255 << 3 << 2 << 0;
    QTest::newRow("scale 1: 4800 and 200") << 7203 << 500 << 480 << 0 << 1 << 3 << 2 << 1;
    QTest::newRow("scale 1 inside") << 7203 << 500 << 486 << 0 << 1 << 3 << 2 << 0;
    QTest::newRow("beyond every bound: last width") << 7203 << 61000 << 60000 << 0 << 2 << 3 << 2 << 1;
    QTest::newRow("special code") << 1234 << 107 << 100 << 0 << 255 << 3 << 2 << 1;
    QTest::newRow("special code inside") << 1234 << 106 << 100 << 0 << 255 << 3 << 2 << 0;
    QTest::newRow("second set skips a zero width") << kTentouCode << 140 << 100 << 0 << 255 << 3 << 2 << 1;
    QTest::newRow("second set inside") << kTentouCode << 139 << 100 << 0 << 255 << 3 << 2 << 0;
    QTest::newRow("second set absent: first set") << kTentouCode << 105 << 100 << 0 << 255 << 3 << 0 << 1;
    QTest::newRow("ex-rights previous close") << 7203 << 650 << 1000 << 50000 << 255 << 3 << 2 << 1;
    QTest::newRow("ex-rights inside") << 7203 << 649 << 1000 << 50000 << 255 << 3 << 2 << 0;
    QTest::newRow("zero close") << 7203 << 0 << 100 << 0 << 255 << 3 << 2 << 0;
    QTest::newRow("zero previous close") << 7203 << 105 << 0 << 0 << 255 << 3 << 2 << 0;
    // Only a damaged series gives these: the rules still apply as they stand,
    // and a huge scale meeting a negative adjusted close does not overflow.
    QTest::newRow("negative ratio, huge scale") << 7203 << 65535 << 1000 << -100000 << 200 << 3 << 2 << 1;
    QTest::newRow("negative ratio") << 7203 << 105 << 100 << -50000 << 255 << 3 << 2 << 1;
    QTest::newRow("ratio rounds the previous close to zero") << 7203 << 105 << 1 << 1 << 255 << 3 << 2 << 1;
    QTest::newRow("empty set still scans entry 0") << 7203 << 105 << 100 << 0 << 255 << 0 << 2 << 1;
    QTest::newRow("empty set, nothing found") << 7203 << 900 << 600 << 0 << 255 << 0 << 2 << 0;
}

void TestRowValues::priceLimit()
{
    QFETCH(int, code);
    QFETCH(int, close);
    QFETCH(int, previous);
    QFETCH(int, ratio);
    QFETCH(int, scale);
    QFETCH(int, bandCount1);
    QFETCH(int, bandCount2);
    QFETCH(int, expected);
    quor::PriceLimitTable limits = limitTable();
    limits.BandCount1 = uint8_t(bandCount1);
    limits.BandCount2 = uint8_t(bandCount2);
    market::CodeTable tentou{};
    tentou[kTentouCode] = 1;
    // bars[0] is today's bar with volume 100 and the adjustment ratio. bars[1] gives the previous
    // close.
    const quor::BarRecord bars[] = {bar(uint16_t(close), 100, ratio), bar(uint16_t(previous))};
    QCOMPARE(int(PriceLimitFlag(code, BarSeries{bars, 2}, uint8_t(scale), limits, tentou)), expected);
    // With a single bar there is no previous close, so the flag must be 0 for every row.
    QCOMPARE(int(PriceLimitFlag(code, BarSeries{bars, 1}, uint8_t(scale), limits, tentou)), 0);
}

// roundHalfEven sends exact halves to the even neighbour, so -0.5 goes to 0 and -1.5 to -2. Other
// fractions round to the nearest integer.
void TestRowValues::roundingHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("500.5") << 500.5 << qint64(500);
    QTest::newRow("501.5") << 501.5 << qint64(502);
    QTest::newRow("500.4") << 500.4 << qint64(500);
    QTest::newRow("500.6") << 500.6 << qint64(501);
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
}

void TestRowValues::roundingHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(roundHalfEven(value), expected);
}

// The expected changes match a previous close halved by ratio 50000 and rounded half to even: 1000
// gives 500 and a change of 10, 1001 gives 500.5 to 500 and 10, and 1003 gives 501.5 to 502 and 8.
// PrevClose keeps the unadjusted value. A single bar gives kNoChange for both changes and
// PrevClose 0, while ExRights still follows today's ratio.
void TestRowValues::changes_data()
{
    QTest::addColumn<int>("previousClose");
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("volumeChange");
    QTest::addColumn<int>("exRights");
    QTest::addColumn<int>("prevClose");
    QTest::newRow("plain") << 1000 << 1010 << 0 << 2 << 10 << -20 << 0 << 1000;
    QTest::newRow("ex-rights 50000") << 1000 << 510 << 50000 << 2 << 10 << -20 << 1 << 1000;
    QTest::newRow("ex-rights half to even down") << 1001 << 510 << 50000 << 2 << 10 << -20 << 1 << 1001;
    QTest::newRow("ex-rights half to even up") << 1003 << 510 << 50000 << 2 << 8 << -20 << 1 << 1003;
    QTest::newRow("one bar") << 1000 << 1010 << 0 << 1 << int(kNoChange) << int(kNoChange) << 0 << 0;
    QTest::newRow("one bar, ex-rights") << 1000 << 510 << 50000 << 1 << int(kNoChange) << int(kNoChange) << 1 << 0;
}

void TestRowValues::changes()
{
    QFETCH(int, previousClose);
    QFETCH(int, close);
    QFETCH(int, ratio);
    QFETCH(int, count);
    QFETCH(int, change);
    QFETCH(int, volumeChange);
    QFETCH(int, exRights);
    QFETCH(int, prevClose);
    rowfix::Tables t(20051215, limitTable());
    t.attributes[7203] = 1;
    const RowTables tables = t.view();
    // Volume 80 against 100 gives the volume change of -20 that every two-bar row expects.
    const quor::BarRecord bars[] = {bar(uint16_t(close), 80, ratio), bar(uint16_t(previousClose), 100)};
    const quor::IndexRecord index{1, '0', 0, 3, 255, {0, 0}};
    RowValues row;
    // Both series arguments get the same bars. The empty name function leaves the name unset, and
    // nullptr passes no terminate flag.
    QCOMPARE(computeRowValues(7203, index, 1, BarSeries{bars, count}, BarSeries{bars, count}, tables, {}, nullptr,
                              row),
             RowResult::Computed);
    QCOMPARE(row.Change, change);
    QCOMPARE(row.VolumeChange, volumeChange);
    QCOMPARE(int(row.ExRights), exRights);
    QCOMPARE(row.PrevClose, prevClose);
    QCOMPARE(row.LastClose, close);
    QCOMPARE(row.LastVolume, 80);
}

// With 105 over 100, every row that is not exempt sits at its limit. Attributes 9, 0 and 15 and
// the user series 1285 are exempt; -9 and 21 are not.
void TestRowValues::priceLimitExemptions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("attribute");
    QTest::addColumn<int>("expected");
    QTest::newRow("first section") << 7203 << 1 << 1;
    QTest::newRow("margin mark, first section") << 7203 << 21 << 1;
    QTest::newRow("attribute +9 is exempt") << 7203 << 9 << 0;
    QTest::newRow("attribute -9 is not") << 7203 << -9 << 1;
    QTest::newRow("index sign") << 7203 << 0 << 0;
    QTest::newRow("index sign with mark") << 7203 << 15 << 0;
    QTest::newRow("user series") << 1285 << 0 << 0;
}

void TestRowValues::priceLimitExemptions()
{
    QFETCH(int, code);
    QFETCH(int, attribute);
    QFETCH(int, expected);
    rowfix::Tables t(20051215, limitTable());
    t.attributes[size_t(code)] = int8_t(attribute);
    const RowTables tables = t.view();
    const quor::BarRecord bars[] = {bar(105), bar(100)};
    const quor::IndexRecord index{1, '0', 0, 3, 255, {0, 0}};
    RowValues row;
    computeRowValues(code, index, 1, BarSeries{bars, 2}, BarSeries{bars, 2}, tables, {}, nullptr, row);
    QCOMPARE(int(row.PriceLimit), expected);
}

void TestRowValues::nameAndEmptySeries()
{
    const rowfix::Tables t(20051215, limitTable());
    const RowTables tables = t.view();
    const quor::BarRecord bars[] = {bar(105), bar(100)};
    const quor::IndexRecord index{1, '0', 0, 3, 255, {0, 0}};
    RowValues row;
    // The callback writes up to 20 bytes into the row's name. Any code other than 7203 gets an
    // empty name.
    const IssueNameFn named = [](uint16_t code, char* name) { qstrncpy(name, code == 7203 ? "TOYOTA" : "", 20); };
    computeRowValues(7203, index, 1, BarSeries{bars, 2}, BarSeries{bars, 2}, tables, named, nullptr, row);
    QCOMPARE(QByteArray(row.IssueName), QByteArray("TOYOTA"));
    // A name call that writes nothing leaves no earlier name behind.
    computeRowValues(6758, index, 1, BarSeries{bars, 2}, BarSeries{bars, 2}, tables, [](uint16_t, char*) {},
                     nullptr, row);
    QCOMPARE(QByteArray(row.IssueName), QByteArray());
    // A series with no bars returns NoBars instead of Computed.
    QCOMPARE(computeRowValues(6758, index, 1, BarSeries{bars, 0}, BarSeries{bars, 0}, tables, {}, nullptr, row),
             RowResult::NoBars);
}

// The terminate flag is already set before the call, so computing over a flat 50-bar series must
// report Terminated rather than finish.
void TestRowValues::terminatedInsideScan()
{
    const rowfix::Tables t(20051215, limitTable());
    const RowTables tables = t.view();
    const std::vector<quor::BarRecord> bars = rowfix::flat(50, 100);
    const quor::IndexRecord index{1, '0', 0, 3, 255, {0, 0}};
    std::atomic<bool> terminated{true};
    RowValues row;
    QCOMPARE(computeRowValues(7203, index, 1, BarSeries{bars.data(), 50}, BarSeries{bars.data(), 50}, tables, {},
                              &terminated, row),
             RowResult::Terminated);
}

QTEST_GUILESS_MAIN(TestRowValues)
#include "tst_rowvalues.moc"
