// A list window's ranking over its grid: the view order over the stored rows,
// the current row kept on its issue, rows written while a ranking holds (as
// the row builder fills the list) landing in their places, filters, and the
// header click.
#include <QSignalSpy>
#include <QtTest>
#include <random>
#include <span>

#include "listwin/ListRanking.h"
#include "listwin/StringGrid.h"
#include "listwin/StringGridRows.h"
#include "rows/RankedRows.h"
#include "rows/RiseRate.h"

using namespace listwin;

namespace {

struct Issue {
    const char* code;
    const char* close;
    const char* change;
    const char* limit;
};

const Issue kIssues[] = {
    {"1309", "   200", "   -10", "2"}, {"130A", "   800", "    80", "1"}, {"1310", "   500", "    20", "0"},
    {"6758", "    - ", "    - ", "0"}, {"7203", "  1000", "    50", "0"}, {"8001", "   300", "     0", "1"},
};
constexpr int kIssueCount = int(std::size(kIssues));

// What the row builder does for one issue: the row is added with its code,
// then its cells are written.
void addIssue(rows::RowGrid& rowsOut, int rowNo, const Issue& issue)
{
    rowsOut.setCells(4, rowNo, issue.code);
    rowsOut.setRowCount(rowsOut.RowCount() + 1);
    rowsOut.setCells(10, rowNo, issue.close);
    rowsOut.setCells(11, rowNo, issue.change);
    rowsOut.setCells(15, rowNo, "0");
    rowsOut.setCells(16, rowNo, issue.limit);
}

void finish(rows::RowGrid& rowsOut, int rowCount)
{
    rowsOut.setRowCount(std::max(rowCount + 1, 2));
}

// A row of a bigger list, different on each `day`: prices, changes and
// volumes spread wide, some rows without trading (dashes), a few ex-rights.
void writeIssue(rows::RowGrid& rowsOut, int rowNo, int day)
{
    std::mt19937 random(uint32_t(rowNo * 7919 + day));
    const auto draw = [&random](int lo, int hi) { return lo + int(random() % uint32_t(hi - lo + 1)); };
    const bool noTrade = draw(0, 9) == 0;
    const int close = draw(50, 5000);
    const int change = close * draw(-1000, 1000) / 10000;
    const auto number = [noTrade](int value) {
        return noTrade ? QByteArray("    - ") : QByteArray::number(value).rightJustified(6, ' ');
    };
    rowsOut.setCells(4, rowNo, QByteArray::number(1300 + rowNo));
    rowsOut.setCells(6, rowNo, QByteArray("NAME") + char('A' + draw(0, 25)));
    rowsOut.setCells(10, rowNo, number(close));
    rowsOut.setCells(11, rowNo, number(change));
    rowsOut.setCells(12, rowNo, number(draw(0, 3) * 1000));
    rowsOut.setCells(14, rowNo, number(draw(-2000, 2000)));
    rowsOut.setCells(15, rowNo, QByteArray::number(draw(0, 2)));
    rowsOut.setCells(16, rowNo, QByteArray::number(draw(0, 2)));
    rowsOut.setCells(17, rowNo, draw(0, 19) == 0 ? QByteArray("3") : QByteArray());
}

// The view shows exactly the ranking of all stored rows, and the current
// row is still on the issue it showed (when the view still shows it).
void verifyRanked(const StringGrid& grid, const ListRanking& ranking, int currentStored)
{
    const rows::CellReader cells = [&grid](int c, int r) { return grid.StoredCells(c, r); };
    const std::vector<int> expected =
        rows::rankedRows(1, grid.StoredRowCount() - 1, cells, ranking.sort(), ranking.filter());
    const std::span<const int> shown = grid.viewOrder();
    QCOMPARE(std::vector<int>(shown.begin(), shown.end()), expected);
    if (grid.viewRow(currentStored) >= 1)
        QCOMPARE(grid.storedRow(grid.Row()), currentStored);
}

QByteArray shownCodes(const StringGrid& grid)
{
    QByteArray codes;
    for (int r = 1; r < grid.RowCount(); ++r)
        codes += grid.Cells(4, r) + ' ';
    return codes.trimmed();
}

} // namespace

class TestListRanking : public QObject {
    Q_OBJECT
private slots:
    void unrankedGridHasNoViewOrder()
    {
        StringGrid grid;
        StringGridRows out(grid);
        ListRanking ranking(grid);
        for (int i = 0; i < kIssueCount; ++i)
            addIssue(out, i + 1, kIssues[i]);
        finish(out, kIssueCount);
        QVERIFY(!grid.hasViewOrder());
        QCOMPARE(shownCodes(grid), QByteArray("1309 130A 1310 6758 7203 8001"));
        // Three clicks on a number column come back to the list's order, and to no view order.
        ranking.clickHeader(10);
        QVERIFY(grid.hasViewOrder());
        ranking.clickHeader(10);
        ranking.clickHeader(10);
        QVERIFY(!ranking.sort().active());
        QVERIFY(!grid.hasViewOrder());
        QCOMPARE(shownCodes(grid), QByteArray("1309 130A 1310 6758 7203 8001"));
    }

    void sortKeepsCurrentIssue_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("close desc") << 10 << 0 << QByteArray("7203 130A 1310 8001 1309 6758");
        QTest::newRow("close asc") << 10 << 1 << QByteArray("1309 8001 1310 130A 7203 6758");
        QTest::newRow("rate desc") << int(rows::kRateCell) << 0 << QByteArray("130A 7203 1310 8001 1309 6758");
        QTest::newRow("code desc") << 4 << 0 << QByteArray("8001 7203 6758 1310 130A 1309");
    }
    void sortKeepsCurrentIssue()
    {
        QFETCH(int, cell);
        QFETCH(int, direction);
        QFETCH(QByteArray, codes);
        StringGrid grid;
        StringGridRows out(grid);
        ListRanking ranking(grid);
        for (int i = 0; i < kIssueCount; ++i)
            addIssue(out, i + 1, kIssues[i]);
        finish(out, kIssueCount);
        grid.setRow(3); // 1310
        QCOMPARE(grid.Cells(4, grid.Row()), QByteArray("1310"));
        ranking.setSort(rows::RowSort(cell, rows::SortDirection(direction)));
        QCOMPARE(shownCodes(grid), codes);
        QCOMPARE(grid.Cells(4, grid.Row()), QByteArray("1310"));
        // The stored rows are untouched: the row builder's row 3 is still 1310.
        QCOMPARE(grid.StoredCells(4, 3), QByteArray("1310"));
        ranking.setSort(rows::RowSort());
        QCOMPARE(grid.Row(), 3);
    }

    // The row builder fills a sorted list: after each placement the rows there
    // are in their order; in the end the order is the ranking of all rows.
    void fillWhileSorted()
    {
        StringGrid grid;
        StringGridRows out(grid);
        ListRanking ranking(grid);
        ranking.setSort(rows::RowSort(rows::kRateCell, rows::SortDirection::Descending));
        for (int i = 0; i < kIssueCount; ++i) {
            addIssue(out, i + 1, kIssues[i]);
            QVERIFY(ranking.pending());
            QTRY_VERIFY(!ranking.pending());
            const rows::CellReader cells = [&grid](int c, int r) { return grid.StoredCells(c, r); };
            std::vector<int> expected = rows::rankedRows(1, grid.StoredRowCount() - 1, cells, ranking.sort(), {});
            for (int v = 1; v < grid.RowCount(); ++v)
                QCOMPARE(grid.storedRow(v), expected[size_t(v - 1)]);
        }
        finish(out, kIssueCount);
        QTRY_VERIFY(!ranking.pending());
        QCOMPARE(shownCodes(grid), QByteArray("130A 7203 1310 8001 1309 6758"));
        QCOMPARE(grid.RowCount(), kIssueCount + 1);
    }

    // Rows written while a ranking holds, a few at a time (each placed among
    // the others) and many at a time (all ranked anew), rows cut off and
    // added: after every placement the view is the ranking of all rows.
    void placementsMatchRanking_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("filter");
        QTest::newRow("close desc") << 10 << 0 << 0;
        QTest::newRow("rate desc") << int(rows::kRateCell) << 0 << 0;
        QTest::newRow("volume asc") << 12 << 1 << 0;
        QTest::newRow("name asc") << 6 << 1 << 0;
        QTest::newRow("code desc") << 4 << 0 << 0;
        QTest::newRow("change desc, limit up") << 11 << 0 << int(rows::FilterKind::LimitUp);
        QTest::newRow("rate asc, rise") << int(rows::kRateCell) << 1 << int(rows::FilterKind::Rise);
        QTest::newRow("no sort, new high") << -1 << 0 << int(rows::FilterKind::NewHigh);
    }
    void placementsMatchRanking()
    {
        QFETCH(int, cell);
        QFETCH(int, direction);
        QFETCH(int, filter);
        StringGrid grid;
        StringGridRows out(grid);
        ListRanking ranking(grid);
        if (cell >= 0)
            ranking.setSort(rows::RowSort(cell, rows::SortDirection(direction)));
        ranking.setFilter(filter ? rows::RowFilter(rows::FilterKind(filter), 100) : rows::RowFilter());
        std::mt19937 random(7);
        const auto draw = [&random](int lo, int hi) { return lo + int(random() % uint32_t(hi - lo + 1)); };
        const auto place = [&] {
            const int current = draw(1, grid.RowCount() - 1);
            grid.setRow(current);
            const int currentStored = grid.storedRow(current);
            ranking.apply(); // what the placement timer runs
            QVERIFY(!ranking.pending());
            verifyRanked(grid, ranking, currentStored);
        };
        // The list fills: one row, a few, then forty before a placement.
        constexpr int kRows = 160;
        for (int row = 1, batch = 0; row <= kRows; ++batch) {
            for (int n = 0; n < (batch % 3 == 2 ? 40 : batch % 3 + 1) && row <= kRows; ++n, ++row) {
                out.setRowCount(row + 1);
                writeIssue(out, row, 0);
            }
            place();
            if (QTest::currentTestFailed())
                return;
        }
        // Another day's values for one row, a few, many.
        for (int round = 0, day = 1; round < 12; ++round) {
            const int count = round % 4 == 3 ? 60 : round % 4 + 1;
            for (int n = 0; n < count; ++n)
                writeIssue(out, draw(1, kRows), day++);
            place();
            if (QTest::currentTestFailed())
                return;
        }
        // Rows cut off, and added again with new values.
        out.setRowCount(kRows - 30 + 1);
        writeIssue(out, 5, 99);
        place();
        out.setRowCount(kRows - 20 + 1);
        for (int row = kRows - 29; row <= kRows - 20; ++row)
            writeIssue(out, row, 100);
        place();
    }

    // A row placed among rows below the view leaves the drawings of the rows
    // in view as they are; a row placed into the view drops those it moved.
    void placementBelowViewKeepsDrawings()
    {
        StringGrid grid;
        StringGridRows out(grid);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ListRanking ranking(grid);
        ranking.setSort(rows::RowSort(10, rows::SortDirection::Descending));
        constexpr int kRows = 200;
        out.setRowCount(kRows + 1);
        for (int row = 1; row <= kRows; ++row) {
            out.setCells(4, row, QByteArray::number(1300 + row));
            out.setCells(10, row, QByteArray::number(10 * row).rightJustified(6, ' ')); // last row first
        }
        ranking.apply();
        grid.setRow(1);
        QCOMPARE(grid.TopRow(), 1);
        QCOMPARE(grid.Cells(4, 1), QByteArray("1500"));
        QVERIFY(grid.VisibleRowCount() < 50);
        grid.viewport()->repaint();
        const int drawn = grid.drawnRowCount();
        QVERIFY(drawn > grid.VisibleRowCount()); // the header and the rows in view
        // Row 20 (close 200, view row 181) goes to close 1005 (view row 101).
        QCOMPARE(grid.viewRow(20), 181);
        out.setCells(10, 20, "  1005");
        ranking.apply();
        QCOMPARE(grid.viewRow(20), 101);
        QCOMPARE(grid.drawnRowCount(), drawn);
        // Row 30 goes to the top: every row in view moves down by one.
        out.setCells(10, 30, "  9999");
        ranking.apply();
        QCOMPARE(grid.viewRow(30), 1);
        QCOMPARE(grid.drawnRowCount(), 1); // the header alone
    }

    void filterShowsItsRows()
    {
        StringGrid grid;
        StringGridRows out(grid);
        ListRanking ranking(grid);
        for (int i = 0; i < kIssueCount; ++i)
            addIssue(out, i + 1, kIssues[i]);
        finish(out, kIssueCount);
        grid.setRow(6); // 8001, limit up
        ranking.setFilter(rows::RowFilter(rows::FilterKind::LimitUp));
        QCOMPARE(shownCodes(grid), QByteArray("130A 8001"));
        QCOMPARE(grid.Cells(4, grid.Row()), QByteArray("8001"));
        ranking.setSort(rows::RowSort(10, rows::SortDirection::Ascending));
        QCOMPARE(shownCodes(grid), QByteArray("8001 130A"));
        // A filter nothing passes leaves the header and one empty row.
        ranking.setFilter(rows::RowFilter(rows::FilterKind::ExRights));
        QCOMPARE(grid.RowCount(), 2);
        QCOMPARE(grid.Cells(4, 1), QByteArray());
        ranking.setFilter(rows::RowFilter());
        ranking.setSort(rows::RowSort());
        QCOMPARE(shownCodes(grid), QByteArray("1309 130A 1310 6758 7203 8001"));
    }

    // While the rate column is shown, a row's rate follows the row builder's
    // writes of its close, change and ex-rights cells; while it is not, no
    // rate cell is written at all.
    void rateFollowsTheRowsCells()
    {
        StringGrid grid;
        StringGridRows out(grid);
        addIssue(out, 1, kIssues[4]); // 7203: 1000, +50
        QCOMPARE(grid.StoredCells(rows::kRateCell, 1), QByteArray());
        out.setRiseRateShown(true);
        QCOMPARE(grid.StoredCells(rows::kRateCell, 1), QByteArray("   5.26")); // 50 over 950
        addIssue(out, 2, kIssues[3]); // 6758: no trade
        QCOMPARE(grid.StoredCells(rows::kRateCell, 2), QByteArray("     - "));
        out.setCells(11, 1, "   -50");
        QCOMPARE(grid.StoredCells(rows::kRateCell, 1), QByteArray("  -4.76")); // -50 over 1050
        out.setCells(17, 1, "3"); // ex-rights: the change is against an adjusted close
        QCOMPARE(grid.StoredCells(rows::kRateCell, 1), QByteArray("     - "));
        out.setRiseRateShown(false);
        out.setCells(17, 1, "0");
        QCOMPARE(grid.StoredCells(rows::kRateCell, 1), QByteArray("     - ")); // left as it was
    }

    void headerClickNamesTheColumn()
    {
        StringGrid grid;
        grid.setColCount(17);
        grid.resize(1400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicked(&grid, &StringGrid::headerClicked);
        const QRect cell = grid.CellRect(10, 0);
        QVERIFY(!cell.isEmpty());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.front().front().toInt(), 10);
        const int row = grid.Row();
        QCOMPARE(row, 1); // a header click moves no row
    }
};

QTEST_MAIN(TestListRanking)
#include "tst_listranking.moc"
