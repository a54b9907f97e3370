// The chart's source over a real store: a request after a new store was
// renamed over market.db (an import, the daily update) reads the new store
// and its tables, as a chart program started afresh would.
#include <QFile>
#include <QtTest>
#include <cstring>
#include <cstdio>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "chart/ChartSource.h"
#include "quor/quorreg.h"
#include "quor/quorstd.h"
#include "suite/Cp932.h"

namespace {

// The two stores end on different dates, so the newest day bar shows which store a load read.
constexpr int32_t kOldDate = 20240614;
constexpr int32_t kNewDate = 20240621;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that fails to open yields an empty array, which initTestCase rejects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool sameBars(const std::vector<quor::BarRecord>& a, const std::vector<quor::BarRecord>& b)
{
    // The sizes are compared first, so memcmp never reads past the shorter vector.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(quor::BarRecord)) == 0;
}

// The first index code with data (every demo market has the same index codes).
uint16_t firstIndexCode()
{
    // Codes 1 to 1280 are scanned, and 0 is returned when none has data, which the test then
    // rejects.
    for (uint16_t code = 1; code < 1281; ++code) {
        quor::IndexRecord index{};
        // A return of 0 from GetIndexData counts as found, and DataNo must show at least one
        // record.
        if (GetIndexData(code, &index) == 0 && index.DataNo >= 1)
            return code;
    }
    return 0;
}

} // namespace

class TestChartSource : public QObject {
    Q_OBJECT

    QString root_;
    QByteArray oldStore_;
    QByteArray newStore_;

    QString storeFile() const { return root_ + QStringLiteral("/market.db"); }

private slots:
    void initTestCase()
    {
        // This environment variable supplies the scratch directory, and without it the whole suite
        // stops here.
        const QString tmp = qEnvironmentVariable("VELKORA_TEST_TMP");
        QVERIFY2(!tmp.isEmpty(), "run through run-isolated.sh");
        root_ = tmp + QStringLiteral("/market");
        demo::DemoOptions options;
        options.issues = 8;
        options.days = 320;
        options.lastDate = kOldDate;
        QVERIFY(demo::generateDemoMarket(root_.toStdString(), options));
        // A different seed and a later last date make the second store's bars differ from the
        // first's.
        options.seed = 2;
        options.lastDate = kNewDate;
        const QString other = tmp + QStringLiteral("/other");
        QVERIFY(demo::generateDemoMarket(other.toStdString(), options));
        oldStore_ = readAll(storeFile());
        newStore_ = readAll(other + QStringLiteral("/market.db"));
        QVERIFY(!oldStore_.isEmpty() && !newStore_.isEmpty());
        // This points the store library at root_, with the path converted to CP932.
        QCOMPARE(SetQuorPathOverride(suite::toCp932(root_).constData()), 0);
    }
    void init()
    {
        // Each test row starts again from the old store, so an earlier row's swap does not carry
        // over; the old file is removed before it is rewritten.
        QFile::remove(storeFile());
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(oldStore_) == oldStore_.size());
        file.close();
        QCOMPARE(demo::openStoreFiles(), 0);
    }
    // The store files are closed after each row, so the next init can remove and rewrite
    // market.db.
    void cleanup() { demo::closeStoreFiles(); }

    void aRequestAfterASwapReadsTheNewStore_data()
    {
        QTest::addColumn<int>("period");
        QTest::newRow("day") << 1;
        QTest::newRow("week") << 2;
    }
    void aRequestAfterASwapReadsTheNewStore()
    {
        QFETCH(int, period);
        const uint16_t code = firstIndexCode();
        QVERIFY(code != 0);
        chart::ChartSource source(suite::linkedProcedures().market, root_);
        // This first load reads the old store, opened in init.
        const chart::LoadResult before = source.load(code, uint8_t(period));
        QCOMPARE(before.status, chart::LoadStatus::Loaded);

        // The new store is written beside market.db and then renamed over it, so market.db changes
        // in a single step, as an import does.
        const QString beside = storeFile() + QStringLiteral(".new");
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(newStore_) == newStore_.size());
        file.close();
        QCOMPARE(std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(storeFile()).constData()), 0);

        const chart::LoadResult after = source.load(code, uint8_t(period));
        QCOMPARE(after.status, chart::LoadStatus::Loaded);
        // The same source, loaded again, must return the new store's bars, not the old ones it
        // read before.
        QVERIFY(!sameBars(after.issue.bars, before.issue.bars));
        // Only day bars are checked by date, where the newest bar's date is the store's last date.
        if (period == 1) {
            QCOMPARE(before.issue.dates.front(), kOldDate);
            QCOMPARE(after.issue.dates.front(), kNewDate);
        }

        // What a chart program started now shows.
        demo::closeStoreFiles();
        QCOMPARE(demo::openStoreFiles(), 0);
        chart::ChartSource fresh(suite::linkedProcedures().market, root_);
        const chart::LoadResult expected = fresh.load(code, uint8_t(period));
        QCOMPARE(expected.status, chart::LoadStatus::Loaded);
        QVERIFY(sameBars(after.issue.bars, expected.issue.bars));
        QCOMPARE(after.issue.dates, expected.issue.dates);
        QCOMPARE(after.issue.name, expected.issue.name);
        QCOMPARE(after.issue.market, expected.issue.market);
        QCOMPARE(after.issue.marks.limit, expected.issue.marks.limit);
        QCOMPARE(after.issue.marks.yearHigh, expected.issue.marks.yearHigh);
        QCOMPARE(after.issue.marks.yearLow, expected.issue.marks.yearLow);
    }
};

QTEST_MAIN(TestChartSource)
#include "tst_ChartSource.moc"
