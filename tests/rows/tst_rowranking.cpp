// Rankings over a list's cells: the rise and fall rate, the order of every
// sortable column in both directions with and without values, the header
// click's cycle, and every filter kind.
#include <QtTest>

#include <algorithm>

#include "quor/issuecode.h"
#include "rows/CellTexts.h"
#include "rows/RiseRate.h"
#include "rows/RowFilter.h"
#include "rows/RowSort.h"
#include "rows/RowStore.h"
#include "suite/Cp932.h"

using namespace rows;

namespace {

// One list row as cell texts in their printed widths. An empty string leaves the cell blank.
struct FixtureRow {
    const char* code;
    const char* mark;
    const char* name;
    const char* close;
    const char* change;
    const char* volume;
    const char* volumeChange;
    const char* highLow;
    const char* limit;
    const char* adjust;
};

// A small list as the row builder writes it: traded rows, a no-trade row of
// dashes, a row added but not yet filled, codes with letters among the digits.
const FixtureRow kRows[] = {
    {"1310", "大 ", "ALPHA", "   500", "    20", "  1000", "     500", "1", "0", ""},
    {"1309", "大 ", "BETA", "   200", "   -10", "   300", "    -100", "2", "2", ""},
    {"130A", "マ ", "GAMMA", "   800", "    80", "  5000", "    4000", "0", "1", ""},
    {"7203", "大 *", "TOYOTA", "    - ", "    - ", "    - ", "      - ", "0", "0", ""},
    {"6758", "大 ", "SONY", "  1000", "   100", "   200", "     100", "0", "0", "3"},
    {"0005", "指 ", "", "   300", "     0", "     0", "       0", "0", "0", ""},
    {"8001", "", "", "", "", "", "", "", "", ""},
    {"1A00", "JQ ", "DELTA", "   100", "   -10", "   900", "     600", "1", "0", ""},
};
constexpr int kFixtureRows = int(std::size(kRows));

// Rows go to 1..kFixtureRows, so the store is one row larger and row 0 is never visited by
// dataRows. The close is written to both cells 7 and 10. The unit cell 13 is blank exactly where
// the close is blank, as for row 8001.
RowStore fixture()
{
    RowStore store(kFixtureRows + 1);
    for (int i = 0; i < kFixtureRows; ++i) {
        const FixtureRow& f = kRows[i];
        const int r = i + 1;
        store.setCells(4, r, f.code);
        store.setCells(5, r, suite::cp932(f.mark));
        store.setCells(6, r, f.name);
        store.setCells(7, r, f.close);
        store.setCells(10, r, f.close);
        store.setCells(11, r, f.change);
        store.setCells(12, r, f.volume);
        store.setCells(13, r, suite::cp932(*f.close ? "　千株" : ""));
        store.setCells(14, r, f.volumeChange);
        store.setCells(15, r, f.highLow);
        store.setCells(16, r, f.limit);
        // Cell 17 stays unset unless the fixture gives an adjustment. "3" marks the ex-rights row
        // 6758, which the rate and the rise filters treat as having no value.
        if (*f.adjust)
            store.setCells(17, r, f.adjust);
    }
    return store;
}

// The lambda captures the store by reference, so the store must outlive every use of the returned
// reader.
CellReader reader(const RowStore& store)
{
    return [&store](int col, int row) { return store.Cells(col, row); };
}

std::vector<int> dataRows()
{
    std::vector<int> rows;
    for (int r = 1; r <= kFixtureRows; ++r)
        rows.push_back(r);
    return rows;
}

// The order written plainly: values read with Qt's own number parsing,
// rows without a value last, equal values in list order.
std::vector<int> plainOrder(const RowStore& store, int cell, SortDirection direction)
{
    struct Item {
        int row;
        bool has;
        double number;
        QByteArray text;
    };
    std::vector<Item> items;
    // Cells 5, 6 and 13 compare as byte text. Every other column compares as a number.
    const bool text = cell == 5 || cell == 6 || cell == 13;
    for (int r : dataRows()) {
        Item item{r, false, 0, {}};
        // The rate is in hundredths of a percent over the previous close, which is close minus
        // change. Row 1310 gives 20*10000/480 = 416.67, rounded to 417. A previous close of zero
        // or less, or the ex-rights mark, leaves no value.
        if (cell == kRateCell) {
            bool okClose = false, okChange = false;
            const double close = store.Cells(10, r).trimmed().toDouble(&okClose);
            const double change = store.Cells(11, r).trimmed().toDouble(&okChange);
            if (okClose && okChange && close - change > 0 && store.Cells(17, r) != "3") {
                item.has = true;
                item.number = std::round(change * 10000 / (close - change));
            }
        } else if (cell == 4) {
            const QByteArray c = store.Cells(4, r);
            item.has = c.size() == 4;
            item.number = item.has ? quor::codeOrderKey(quor::parseIssueCode(c.constData()).code) : 0;
        } else if (text) {
            item.text = store.Cells(cell, r).trimmed();
            item.has = !item.text.isEmpty();
        } else {
            item.number = store.Cells(cell, r).trimmed().toDouble(&item.has);
        }
        items.push_back(item);
    }
    // The comparison always sends rows without a value last, whatever the direction. stable_sort
    // keeps list order among equal values and among those rows.
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.has != b.has)
            return a.has;
        if (!a.has)
            return false;
        if (text)
            return direction == SortDirection::Descending ? a.text > b.text : a.text < b.text;
        return direction == SortDirection::Descending ? a.number > b.number : a.number < b.number;
    });
    std::vector<int> order;
    for (const Item& i : items)
        order.push_back(i.row);
    return order;
}

// Joins the code cells with single spaces and trims the trailing one, so an order compares as one
// readable string.
QByteArray codesOf(const RowStore& store, const std::vector<int>& order)
{
    QByteArray text;
    for (int r : order)
        text += store.Cells(4, r) + ' ';
    return text.trimmed();
}

} // namespace

class TestRowRanking : public QObject {
    Q_OBJECT
private slots:
    // Rows cover rounding to two decimals in a width of 7, and each case that gives a dash: a dash
    // or blank input, a previous close of zero (change equal to close), and the ex-rights mark
    // "3".
    void rate_data()
    {
        QTest::addColumn<QByteArray>("close");
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QByteArray>("adjust");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("rise") << QByteArray("   500") << QByteArray("    20") << QByteArray() << QByteArray("   4.17");
        QTest::newRow("fall") << QByteArray("   200") << QByteArray("   -10") << QByteArray() << QByteArray("  -4.76");
        QTest::newRow("unchanged") << QByteArray("   300") << QByteArray("     0") << QByteArray() << QByteArray("   0.00");
        // 8*10000/400000 = 0.2 hundredths, which shows as 0.00. The next row gives 20000/133334,
        // about 0.15.
        QTest::newRow("tiny rise") << QByteArray("400008") << QByteArray("     8") << QByteArray() << QByteArray("   0.00");
        QTest::newRow("tinier rise") << QByteArray("133336") << QByteArray("     2")  << QByteArray() << QByteArray("   0.00");
        QTest::newRow("small fall") << QByteArray("   999") << QByteArray("    -1") << QByteArray() << QByteArray("  -0.10");
        QTest::newRow("double") << QByteArray("   200") << QByteArray("   100") << QByteArray() << QByteArray(" 100.00");
        QTest::newRow("dash close") << QByteArray("    - ") << QByteArray("    - ") << QByteArray() << QByteArray("     - ");
        QTest::newRow("dash change") << QByteArray("   500") << QByteArray("    - ") << QByteArray() << QByteArray("     - ");
        QTest::newRow("blank") << QByteArray() << QByteArray() << QByteArray() << QByteArray("     - ");
        QTest::newRow("no previous close") << QByteArray("   500") << QByteArray("   500") << QByteArray() << QByteArray("     - ");
        QTest::newRow("ex-rights") << QByteArray("  1000") << QByteArray("   100") << QByteArray("3") << QByteArray("     - ");
    }
    void rate()
    {
        QFETCH(QByteArray, close);
        QFETCH(QByteArray, change);
        QFETCH(QByteArray, adjust);
        QFETCH(QByteArray, text);
        QCOMPARE(riseRateText(riseRateHundredths(close, change, adjust)), text);
    }

    void halfToEven()
    {
        // 1 / 80000 * 10000 = 0.125 hundredths: rounds to 0; 3 / 80000 -> 0.375 -> 0;
        // 5 * 10000 / 20000 = 2.5 -> 2; 7 * 10000 / 20000 = 3.5 -> 4.
        QCOMPARE(riseRateHundredths("20005", "5", ""), std::optional<int64_t>(2));
        QCOMPARE(riseRateHundredths("20007", "7", ""), std::optional<int64_t>(4));
        QCOMPARE(riseRateHundredths("19995", "-5", ""), std::optional<int64_t>(-2));
        QCOMPARE(riseRateHundredths("19993", "-7", ""), std::optional<int64_t>(-4));
    }

    // Builds two rows for every rank column, direction 0 descending and 1 ascending, so any column
    // in rankColumns is covered without editing this list.
    void sortMatchesPlainSort_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("direction");
        for (const RankColumn& c : rankColumns())
            for (int d = 0; d < 2; ++d)
                QTest::addRow("%s %s", c.name, d == 0 ? "desc" : "asc") << c.cell << d;
    }
    // Compares the sort with the plain reference order by codes. It then checks separately that no
    // row with a value follows a row without one.
    void sortMatchesPlainSort()
    {
        QFETCH(int, cell);
        QFETCH(int, direction);
        const RowStore store = fixture();
        const RowSort sort(cell, SortDirection(direction));
        QVERIFY(sort.active());
        const std::vector<int> order = sort.viewOrder(dataRows(), reader(store));
        QCOMPARE(codesOf(store, order), codesOf(store, plainOrder(store, cell, SortDirection(direction))));
        // Rows without a value come last in either direction.
        bool seenNone = false;
        for (int r : order) {
            const bool has = rankKey(*rankColumn(cell), reader(store), r).has;
            QVERIFY2(!(seenNone && has), qPrintable(QStringLiteral("row %1 after a row without value").arg(r)));
            seenNone = seenNone || !has;
        }
    }

    // Each row taken out of the sorted list and placed back by insertPosition
    // lands where the sort put it; so does a row placed into the list's own order.
    void insertPositionMatchesSort_data() { sortMatchesPlainSort_data(); }
    // The second pass uses RowSort(), where insertPosition must reproduce plain list order.
    void insertPositionMatchesSort()
    {
        QFETCH(int, cell);
        QFETCH(int, direction);
        const RowStore store = fixture();
        for (const RowSort& sort : {RowSort(cell, SortDirection(direction)), RowSort()}) {
            const std::vector<int> order = sort.viewOrder(dataRows(), reader(store));
            for (size_t i = 0; i < order.size(); ++i) {
                std::vector<int> without = order;
                without.erase(without.begin() + std::ptrdiff_t(i));
                QCOMPARE(sort.insertPosition(without, order[i], reader(store)), i);
            }
            // An empty list takes any row at position 0.
            QCOMPARE(sort.insertPosition({}, order.front(), reader(store)), size_t(0));
        }
    }

    // Orders worked by hand from kRows. For rate desc: 130A is 80/720 = 11.11%, 1310 4.17%, 0005
    // 0%, 1309 -4.76% and 1A00 -9.09%. Then come 7203 (dashes), 6758 (ex-rights) and 8001 (empty),
    // in list order.
    void knownOrders_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("rate desc") << kRateCell << 0 << QByteArray("130A 1310 0005 1309 1A00 7203 6758 8001");
        QTest::newRow("rate asc") << kRateCell << 1 << QByteArray("1A00 1309 0005 1310 130A 7203 6758 8001");
        QTest::newRow("code asc") << 4 << 1 << QByteArray("0005 1309 130A 1310 1A00 6758 7203 8001");
        QTest::newRow("code desc") << 4 << 0 << QByteArray("8001 7203 6758 1A00 1310 130A 1309 0005");
        QTest::newRow("close desc") << 10 << 0 << QByteArray("6758 130A 1310 0005 1309 1A00 7203 8001");
        // Names sort by bytes. 0005 and 8001 have empty names and come last.
        QTest::newRow("name asc") << 6 << 1 << QByteArray("1310 1309 1A00 130A 6758 7203 0005 8001");
    }
    void knownOrders()
    {
        QFETCH(int, cell);
        QFETCH(int, direction);
        QFETCH(QByteArray, codes);
        const RowStore store = fixture();
        QCOMPARE(codesOf(store, RowSort(cell, SortDirection(direction)).viewOrder(dataRows(), reader(store))), codes);
    }

    void noSortKeepsListOrder()
    {
        const RowStore store = fixture();
        QCOMPARE(RowSort().viewOrder(dataRows(), reader(store)), dataRows());
        // Column 15 holds the high/low flag, which has no rank column, so the sort built on it is
        // inactive.
        QVERIFY(!RowSort(15, SortDirection::Descending).active()); // a flag column is no ranking
    }

    // first is the direction of the first click: 0 (descending) for numbers and the rate, 1
    // (ascending) for code and name. The second click flips it, and the third ends the sort.
    void headerClickCycle_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("first");
        QTest::newRow("number") << 10 << 0;
        QTest::newRow("rate") << kRateCell << 0;
        QTest::newRow("code") << 4 << 1;
        QTest::newRow("name") << 6 << 1;
    }
    void headerClickCycle()
    {
        QFETCH(int, cell);
        QFETCH(int, first);
        const RowSort one = RowSort().afterClick(cell);
        QCOMPARE(one.cell(), cell);
        QCOMPARE(int(one.direction()), first);
        const RowSort two = one.afterClick(cell);
        QCOMPARE(two.cell(), cell);
        QCOMPARE(int(two.direction()), 1 - first);
        const RowSort three = two.afterClick(cell);
        QVERIFY(!three.active());
        // Another column starts afresh.
        const RowSort other = two.afterClick(cell == 7 ? 8 : 7);
        QCOMPARE(int(other.direction()), 0);
        QVERIFY(!one.headerMark(cell).isEmpty());
        QVERIFY(one.headerMark(cell) != two.headerMark(cell));
        QVERIFY(one.headerMark(cell == 7 ? 8 : 7).isEmpty());
        // A column that cannot be sorted changes nothing.
        QCOMPARE(one.afterClick(16), one);
    }

    // Flag kinds read cells 15 to 17. The volume ratio is volume over (volume minus volume
    // change): 1310 is 1000/500 = 2, 130A 5000/1000 = 5, 6758 200/100 = 2, 1A00 900/300 = 3 and
    // 1309 300/400. Thresholds include equality, so volume:3 keeps 1A00, volume:3.01 drops it, and
    // rise:4.17 keeps 1310. The rise filters never keep 6758, even though 100/900 is 11.11%,
    // because it is ex-rights.
    void filter_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("high") << "high" << QByteArray("1310 1A00");
        QTest::newRow("low") << "low" << QByteArray("1309");
        QTest::newRow("limit up") << "limit-up" << QByteArray("130A");
        QTest::newRow("limit down") << "limit-down" << QByteArray("1309");
        QTest::newRow("ex-rights") << "ex-rights" << QByteArray("6758");
        QTest::newRow("volume default 2x") << "volume" << QByteArray("1310 130A 6758 1A00");
        QTest::newRow("volume 3x") << "volume:3" << QByteArray("130A 1A00");
        QTest::newRow("volume 3.01x") << "volume:3.01" << QByteArray("130A");
        QTest::newRow("volume 2.5x") << "volume:2.5" << QByteArray("130A 1A00");
        QTest::newRow("rise default 5%") << "rise" << QByteArray("130A");
        QTest::newRow("rise 4.17%") << "rise:4.17" << QByteArray("1310 130A");
        QTest::newRow("rise 4.18%") << "rise:4.18" << QByteArray("130A");
        QTest::newRow("fall 4.76%") << "fall:4.76" << QByteArray("1309 1A00");
        QTest::newRow("fall 5%") << "fall" << QByteArray("1A00");
        QTest::newRow("rise 0 keeps unchanged") << "rise:0" << QByteArray("1310 130A 0005");
    }
    void filter()
    {
        QFETCH(QString, spec);
        QFETCH(QByteArray, codes);
        QString error;
        const auto f = RowFilter::parse(spec, &error);
        QVERIFY2(f.has_value(), qPrintable(error));
        QVERIFY(f->active());
        const RowStore store = fixture();
        std::vector<int> kept;
        for (int r : dataRows())
            if (f->admits(reader(store), r))
                kept.push_back(r);
        QCOMPARE(codesOf(store, kept), codes);
        QVERIFY(!f->describe().isEmpty());
    }

    // Rejected specs: an unknown kind, a threshold on a flag kind, a negative threshold, more than
    // two decimals, and an empty or non-numeric threshold. Each must also fill in the error text.
    void filterParseErrors_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::newRow("unknown") << "up";
        QTest::newRow("threshold on a kind") << "high:3";
        QTest::newRow("negative") << "rise:-3";
        QTest::newRow("three decimals") << "rise:1.234";
        QTest::newRow("empty threshold") << "volume:";
        QTest::newRow("letters") << "volume:2x";
    }
    void filterParseErrors()
    {
        QFETCH(QString, spec);
        QString error;
        QVERIFY(!RowFilter::parse(spec, &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    // rankKey trims both half-width and full-width blanks from text cells. A cell of only blanks
    // has no value. A dash also has no value, though its text is "-".
    void textKeyBlanks_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("full-width blank mark") << suite::cp932("　 ") << false << QByteArray();
        QTest::newRow("padded unit") << suite::cp932("　千株") << true << suite::cp932("千株");
        QTest::newRow("half-width blanks") << (" " + suite::cp932("大 *") + " ") << true << suite::cp932("大 *");
        QTest::newRow("dash") << QByteArray("    - ") << false << QByteArray("-");
        // 88 81 is one character; the 40 after it is "@", not half of a blank.
        QTest::newRow("trail byte 81") << QByteArray("\x88\x81\x40") << true << QByteArray("\x88\x81\x40");
    }
    void textKeyBlanks()
    {
        QFETCH(QByteArray, cell);
        QFETCH(bool, has);
        QFETCH(QByteArray, text);
        RowStore store(2);
        store.setCells(6, 1, cell);
        const RankKey key = rankKey(*rankColumn(6), reader(store), 1);
        QCOMPARE(key.has, has);
        if (has)
            QCOMPARE(key.text, text);
    }

    void exRightsMarkedClose()
    {
        // Once painted, an ex-rights row's close carries "[ｹ]"; it still sorts by its number.
        RowStore store(2);
        store.setCells(10, 1, QByteArrayLiteral("  1000[\xB9]"));
        const RankKey key = rankKey(*rankColumn(10), reader(store), 1);
        QVERIFY(key.has);
        QCOMPARE(key.number, int64_t(1000));
    }

    // A store with no cells set. A default filter still admits none of its rows, because an empty
    // row is never kept.
    void emptyRowNeverKept()
    {
        RowStore store(3);
        QVERIFY(!RowFilter().admits([&store](int c, int r) { return store.Cells(c, r); }, 1));
    }
};

QTEST_GUILESS_MAIN(TestRowRanking)
#include "tst_rowranking.moc"
