// A ranked list filled by the real row builder on a small demo market: the
// sort (and filter) set before the load or while rows arrive, the rows the
// grid shows once the worker has ended are, row for row and cell for cell,
// what velkora-rows writes with the same --sort and --filter; the current
// row stays on its issue whenever the order changes.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "RowsCommand.h"
#include "listwin/GridColumns.h"
#include "listwin/ListRanking.h"
#include "listwin/StandaloneListHost.h"
#include "listwin/StringGrid.h"
#include "listwin/StringGridRows.h"
#include "market/MarketSnapshot.h"
#include "market/StartupTableLoad.h"
#include "quor/quorreg.h"
#include "rows/RiseRate.h"
#include "rows/TDispKabu.h"
#include "suite/Cp932.h"

using namespace listwin;

namespace {

// The grid as the row builder writes it, with a step of the test's own after
// every write (in the main thread, between the worker's steps).
class SteppedRows final : public rows::RowGrid {
public:
    explicit SteppedRows(StringGrid& grid) : rows_(grid) {}
    std::function<void(int col, int row, const QByteArray& text)> afterWrite;

    void setCells(int col, int row, const QByteArray& text) override
    {
        rows_.setCells(col, row, text);
        if (afterWrite)
            afterWrite(col, row, text);
    }
    int RowCount() const override { return rows_.RowCount(); }
    void setRowCount(int rows) override
    {
        rows_.setRowCount(rows);
        if (afterWrite)
            afterWrite(-1, -1, {});
    }

private:
    StringGridRows rows_;
};

} // namespace

class TestRankedFill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rankedFillEqualsRowsTool_data();
    void rankedFillEqualsRowsTool();

private:
    QByteArray runTool(const QStringList& args) const;

    QTemporaryDir dir_;
    QString data_;
    StandaloneListHost host_;
};

void TestRankedFill::initTestCase()
{
    QVERIFY(dir_.isValid());
    data_ = dir_.filePath(QStringLiteral("market"));
    demo::DemoOptions options;
    options.seed = 5;
    options.issues = 60;
    options.days = 320;
    std::string error;
    QVERIFY2(demo::generateDemoMarket(data_.toStdString(), options, nullptr, &error), error.c_str());
    QCOMPARE(SetQuorPathOverride(suite::toCp932(data_).constData()), 0);
    QCOMPARE(demo::openStoreFiles(), 0);
    market::loadStartupTables(host_.procedures, data_, *host_.tables);
}

void TestRankedFill::cleanupTestCase()
{
    demo::closeStoreFiles();
}

QByteArray TestRankedFill::runTool(const QStringList& args) const
{
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-rows"),
               QStringList{"--data", data_} + args);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "failed: " + tool.readAllStandardError();
    return tool.readAllStandardOutput();
}

void TestRankedFill::rankedFillEqualsRowsTool_data()
{
    QTest::addColumn<QStringList>("args"); // the tool's ranking arguments
    QTest::addColumn<int>("sortCell");     // the same ranking for the window; -1 no sort
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("filterKind");
    QTest::addColumn<int>("filterLimit"); // hundredths
    QTest::addColumn<int>("rankAt");      // 0: before the load; n: when stored row n gets its code
    QTest::addColumn<int>("currentAt");   // the current row is put on an issue when stored row n gets its code
    const int desc = int(rows::SortDirection::Descending);
    const int asc = int(rows::SortDirection::Ascending);
    const int none = int(rows::FilterKind::None);
    QTest::newRow("change desc before the load")
        << QStringList{"--sort", "change:desc"} << int(ColChange) << desc << none << 0 << 0 << 20;
    // Rows come in code order, each placed at the top.
    QTest::newRow("code desc before the load")
        << QStringList{"--sort", "code:desc"} << int(ColCode) << desc << none << 0 << 0 << 10;
    QTest::newRow("rate desc from row 25, current set before")
        << QStringList{"--sort", "rate:desc"} << int(rows::kRateCell) << desc << none << 0 << 25 << 12;
    QTest::newRow("close asc from row 15, current set after")
        << QStringList{"--sort", "close:asc"} << int(ColClose) << asc << none << 0 << 15 << 30;
    QTest::newRow("name from row 8") << QStringList{"--sort", "name"} << int(ColName) << asc << none << 0 << 8 << 40;
    QTest::newRow("rise 1% by rate before the load")
        << QStringList{"--sort", "rate:desc", "--filter", "rise:1"} << int(rows::kRateCell) << desc
        << int(rows::FilterKind::Rise) << 100 << 0 << 45;
    QTest::newRow("fall 1% from row 20")
        << QStringList{"--filter", "fall:1"} << -1 << desc << int(rows::FilterKind::Fall) << 100 << 20 << 50;
}

void TestRankedFill::rankedFillEqualsRowsTool()
{
    QFETCH(QStringList, args);
    QFETCH(int, sortCell);
    QFETCH(int, direction);
    QFETCH(int, filterKind);
    QFETCH(int, filterLimit);
    QFETCH(int, rankAt);
    QFETCH(int, currentAt);
    const rows::RowSort sort = sortCell >= 0 ? rows::RowSort(sortCell, rows::SortDirection(direction)) : rows::RowSort();
    const rows::RowFilter filter = filterKind != 0 ? rows::RowFilter(rows::FilterKind(filterKind), filterLimit)
                                                   : rows::RowFilter();

    // The window's request is the tool's: every code with data.
    QString error;
    const auto options = rowstool::parseArguments(QStringList{"--data", data_} + args, &error);
    QVERIFY2(options, qPrintable(error));
    QVERIFY(options->sort == sort);
    QCOMPARE(int(options->filter.kind()), filterKind);
    QCOMPARE(options->filter.limit(), filter.limit());
    const auto request = rowstool::buildRequest(*options, *host_.tables, &error);
    QVERIFY2(request, qPrintable(error));
    QVERIFY(request->CodeCount > 60);

    StringGrid grid;
    grid.setColCount(kGridColumns);
    grid.setRowCount(2);
    grid.resize(900, 300); // some rows in view, most below it
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    ListRanking ranking(grid);
    const auto rank = [&] {
        ranking.setFilter(filter);
        ranking.setSort(sort);
    };
    if (rankAt == 0)
        rank();

    SteppedRows rowsOut(grid);
    QByteArray currentCode;   // the issue the current row was put on
    QString currentLost;      // the first write after which the current row showed another issue
    QString currentUnplaced;  // why the current row could not be put
    int writes = 0;
    rowsOut.afterWrite = [&](int col, int row, const QByteArray& text) {
        ++writes;
        const bool added = col == ColCode && !text.isEmpty();
        if (added && row == rankAt)
            rank();
        if (added && row == currentAt) {
            // A shown row whose issue is whole (an earlier stored row), in the middle of them.
            std::vector<int> whole;
            for (int v = 1; v < grid.RowCount(); ++v)
                if (grid.storedRow(v) >= 1 && grid.storedRow(v) < row)
                    whole.push_back(v);
            if (whole.empty()) {
                currentUnplaced = QStringLiteral("no whole row shown at stored row %1").arg(row);
                return;
            }
            grid.setRow(whole[whole.size() / 2]);
            currentCode = grid.Cells(ColCode, grid.Row());
        }
        if (!currentCode.isEmpty() && currentLost.isEmpty() && grid.Cells(ColCode, grid.Row()) != currentCode)
            currentLost = QStringLiteral("write %1 (cell %2 of stored row %3): row %4 shows %5, not %6")
                              .arg(writes).arg(col).arg(row).arg(grid.Row())
                              .arg(QString::fromLatin1(grid.Cells(ColCode, grid.Row())), QString::fromLatin1(currentCode));
    };

    const market::MarketSnapshotRef market = market::holdForOneReader(host_.procedures, *host_.listMarket());
    rows::TDispKabu worker(&rowsOut, options->barPeriod, *request, host_.procedures, market);
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!worker.isRunning(), 60000);
    QCOMPARE(worker.StoreFault(), 0);
    QTRY_VERIFY(!ranking.pending()); // the last rows' placement
    QVERIFY2(currentUnplaced.isEmpty(), qPrintable(currentUnplaced));
    QVERIFY2(currentLost.isEmpty(), qPrintable(currentLost));
    QVERIFY(!currentCode.isEmpty());
    QCOMPARE(grid.Cells(ColCode, grid.Row()), currentCode);
    QVERIFY(grid.hasViewOrder());

    // Every view row shows a stored row with a code, each stored row once.
    QCOMPARE(grid.StoredRowCount() - 1, request->CodeCount);
    std::vector<bool> seen(size_t(grid.StoredRowCount()), false);
    int shown = 0;
    for (int v = 1; v < grid.RowCount(); ++v) {
        const int s = grid.storedRow(v);
        if (s < 0 && grid.RowCount() == 2)
            break; // a filter that keeps nothing leaves one empty row
        QVERIFY2(s >= 1 && s < grid.StoredRowCount() && !seen[size_t(s)], qPrintable(QString::number(v)));
        seen[size_t(s)] = true;
        QVERIFY(!grid.Cells(ColCode, v).isEmpty());
        ++shown;
    }

    // The view rows in the tool's CSV form, every cell (the 17 columns and the stored ones).
    rows::RowStore copy(grid.RowCount());
    for (int v = 1; v < grid.RowCount(); ++v)
        for (int c = 0; c < rows::kRowCells; ++c)
            copy.setCells(c, v, grid.Cells(c, v));
    const QList<QByteArray> fromWindow = rowstool::rowsCsv(copy).split('\n');
    const QList<QByteArray> fromTool = runTool(args).split('\n');
    QVERIFY2(!fromTool.front().startsWith("failed"), fromTool.front().constData());
    QCOMPARE(fromWindow.size() - 2, shown); // the header and the empty rest after the last CRLF
    if (filter.active())
        QVERIFY2(shown >= 3 && shown < request->CodeCount, qPrintable(QString::number(shown)));
    QCOMPARE(fromWindow.size(), fromTool.size());
    for (qsizetype i = 0; i < fromWindow.size(); ++i)
        QCOMPARE(fromWindow[i], fromTool[i]);
}

QTEST_MAIN(TestRankedFill)
#include "tst_rankedfill.moc"
