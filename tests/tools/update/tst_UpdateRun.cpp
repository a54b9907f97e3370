// The updater against a local stand-in of the data service: an empty folder
// fills with what an import of the same bars would store, a second run adds
// only the new day, and every fault of the service or the network either is
// overcome by a retry or leaves the folder exactly as it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

#include "ImportRun.h"
#include "MarketDatabase.h"
#include "UpdateFixture.h"
#include "tests/support/PostgresServer.h"

using namespace updatetest;
using testsupport::FakeJQuants;
using testsupport::FakeMarketOptions;

class TestUpdateRun : public QObject {
    Q_OBJECT
private slots:
    void emptyFolderFillsAsAnImportWould();
    void nextEveningAddsOnlyTheNewDay();
    void planWindow_data();
    void planWindow();
    void faults_data();
    void faults();
    void noServiceAtAll();
    void storeWithoutDaysFillsWhole_data();
    void storeWithoutDaysFillsWhole();
    void eveningsIntoAServer();

private:
    static FakeMarketOptions market()
    {
        FakeMarketOptions o;
        o.issues = 30;
        o.firstDay = QDate(2025, 1, 6);
        o.lastDay = QDate(2025, 2, 28);
        o.holidays = {QDate(2025, 1, 13), QDate(2025, 2, 11)};
        o.halfDays = {QDate(2025, 1, 31)};
        o.splitDay = QDate(2025, 2, 3);
        o.idleDay = QDate(2025, 1, 20);
        o.pageRows = 7; // every day comes in several pages
        return o;
    }
};

void TestUpdateRun::emptyFolderFillsAsAnImportWould()
{
    FakeMarketOptions o = market();
    o.numbersAsText = true;
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    server.delayEach(5); // answers overlap, so the requests in flight show
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";

    update::UpdateSummary summary;
    std::string error;
    update::UpdateOptions options = optionsFor(server, data, o.lastDay);
    std::vector<update::UpdateProgress> seen;
    options.progress = [&](const update::UpdateProgress& p) { seen.push_back(p); };
    QCOMPARE(run(options, summary, error), 0);
    QVERIFY2(error.empty(), error.c_str());
    const QList<QDate> days = server.tradingDays();
    QVERIFY(days.contains(QDate(2025, 1, 31)));  // the half day trades
    QVERIFY(!days.contains(QDate(2025, 1, 13))); // the holiday does not
    QCOMPARE(summary.newestDay, ymd(days.last()));
    QCOMPARE(summary.daysAdded, int(days.size()));
    QCOMPARE(summary.issues, o.issues);
    QVERIFY(summary.firstFill);
    QVERIFY(summary.unpublished.empty());
    QVERIFY(summary.log.skippedCodes().count("130A"));
    QCOMPARE(summary.log.total(), int64_t(0));
    QVERIFY(!seen.empty());
    QCOMPARE(seen.back().totalDays, int(days.size()));

    // The same bars imported from a file give the same store, bar for bar.
    const QString csv = dir.path() + "/served.csv";
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(servedBarsCsv(server, days.first(), days.last()));
    f.close();
    importer::ImportOptions importOptions;
    importOptions.dataFolder = (dir.path() + "/imported").toStdString();
    importOptions.paths = {csv.toStdString()};
    importer::ImportSummary importSummary;
    QCOMPARE(importer::runImport(importOptions, importSummary, error), 0);
    const auto updated = storeBars(data + "/market.db");
    QCOMPARE(updated.size(), o.issues + 1);
    const QString difference = storeDifference(updated, storeBars(dir.path() + "/imported/market.db"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Names, markets and margin marks come from the listed issues.
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data + "/market.db").toStdString(), db), 0);
    int named = 0, marked = 0;
    for (int code = 1301; code < 1301 + o.issues; ++code) {
        char name[21] = {};
        db->name(uint16_t(code), name);
        named += name[0] != 0;
        marked += db->attributes().Attributes[code] != 0;
    }
    QCOMPARE(named, o.issues);
    QCOMPARE(marked, o.issues);
    QVERIFY(QFile::exists(data + "/Data/TOSYO1A.DAT"));

    // The key travelled only in its header.
    QVERIFY(server.everyRequestHadKey());
    QVERIFY(!server.keyEverInUrl());
    QVERIFY2(server.maxConcurrent() > 1 && server.maxConcurrent() <= 3, qPrintable(QString::number(server.maxConcurrent())));
}

void TestUpdateRun::nextEveningAddsOnlyTheNewDay()
{
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";

    // This evening's bars are not out yet: the day is left for the next run.
    server.setLastPublished(days[days.size() - 2]);
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QCOMPARE(summary.newestDay, ymd(days[days.size() - 2]));
    QCOMPARE(summary.unpublished, std::vector<int32_t>{ymd(days.last())});

    // The next evening: one day's bars, the listed issues, the calendar.
    server.setLastPublished(days.last());
    const int before = server.requestLog().size();
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QCOMPARE(summary.daysAdded, 1);
    QCOMPARE(summary.newestDay, ymd(days.last()));
    const QList<QByteArray> asked = server.requestLog().mid(before);
    int barDays = 0;
    for (const QByteArray& line : asked)
        if (line.contains("/equities/bars/daily") && !line.contains("pagination_key")) {
            ++barDays;
            QVERIFY2(line.contains(days.last().toString(Qt::ISODate).toLatin1()), line.constData());
        }
    QCOMPARE(barDays, 1);

    // Run again: nothing to add, nothing written.
    const QByteArray stored = folderBytes(data);
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QVERIFY(summary.upToDate);
    QCOMPARE(folderBytes(data), stored);

    // Two runs store what one run over all days stores: every day bar, and
    // the weeks and months but for the rounding of the stored days.
    const QString once = dir.path() + "/once";
    QCOMPARE(run(optionsFor(server, once, o.lastDay), summary, error), 0);
    const QString difference = storeDifference(storeBars(data + "/market.db"), storeBars(once + "/market.db"), 1);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestUpdateRun::planWindow_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("newest"); // the newest day stored
    QTest::addColumn<QString>("message");
    // The plan covers 2025-01-20 .. 2025-02-14.
    QTest::newRow("defaults: the plan's window") << QDate() << QDate() << 0 << QDate(2025, 2, 14) << "";
    QTest::newRow("from before the plan") << QDate(2025, 1, 6) << QDate() << 1 << QDate()
                                          << "your plan covers 2025-01-20 ~ 2025-02-14 and not the bars of 2025-01-06";
    QTest::newRow("to after the plan") << QDate(2025, 2, 3) << QDate(2025, 2, 20) << 1 << QDate()
                                       << "your plan covers 2025-01-20 ~ 2025-02-14 and not the bars of 2025-02-20";
}

void TestUpdateRun::planWindow()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, status);
    QFETCH(QDate, newest);
    QFETCH(QString, message);
    FakeMarketOptions o = market();
    o.planFrom = QDate(2025, 1, 20);
    o.planTo = QDate(2025, 2, 14);
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    QTemporaryDir dir;
    update::UpdateOptions options = optionsFor(server, dir.path(), o.lastDay);
    options.from = from.isValid() ? ymd(from) : 0;
    options.to = to.isValid() ? ymd(to) : 0;
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(options, summary, error), status);
    if (status) {
        QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
        QVERIFY(!QFile::exists(dir.path() + "/market.db"));
        return;
    }
    // The history starts at the plan's first day, the newest is its last.
    QCOMPARE(summary.planFrom, ymd(o.planFrom));
    QCOMPARE(summary.planTo, ymd(o.planTo));
    QCOMPARE(summary.newestDay, ymd(newest));
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((dir.path() + "/market.db").toStdString(), db), 0);
    int oldest = 0;
    for (int i = 0; i < quor::kDayBars; ++i)
        if (db->dates().Dates[i])
            oldest = db->dates().Dates[i];
    QCOMPARE(oldest, ymd(o.planFrom));
}

void TestUpdateRun::faults_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("429 with Retry-After, once") << QByteArray("429") << 1 << 0 << "";
    QTest::newRow("500, once") << QByteArray("500") << 1 << 0 << "";
    QTest::newRow("500, every time") << QByteArray("500") << 100 << 1 << "the service failed on the bars of";
    QTest::newRow("cut-off answer, once") << QByteArray("cut") << 1 << 0 << "";
    QTest::newRow("cut-off answer, every time") << QByteArray("cut") << 100 << 1
                                                << "the connection to the service failed on the bars of";
    QTest::newRow("invalid JSON, once") << QByteArray("garbage") << 1 << 0 << "";
    QTest::newRow("invalid JSON, every time") << QByteArray("garbage") << 100 << 1
                                              << "the service's answer for the bars of";
    QTest::newRow("a wrong key") << QByteArray("key") << 1 << 1
                                 << "the service refused the API key from JQUANTS_API_KEY (HTTP 403";
    QTest::newRow("429 asking for an hour") << QByteArray("429-hour") << 1 << 1
                                            << "the service refused more requests for the bars of";
    QTest::newRow("a listed-issues fault") << QByteArray("master-500") << 100 << 1
                                           << "the service failed on the listed issues of";
}

// Each fault on the second evening's run: the folder is either updated or
// byte for byte what the first evening left.
void TestUpdateRun::faults()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, times);
    QFETCH(int, status);
    QFETCH(QString, message);
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    QTemporaryDir dir;
    server.setLastPublished(days[days.size() - 3]);
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(optionsFor(server, dir.path(), o.lastDay), summary, error), 0);
    const QByteArray before = folderBytes(dir.path());
    server.setLastPublished(days.last());

    const QByteArray bars = "/equities/bars/daily?date=" + days.last().toString(Qt::ISODate).toLatin1();
    update::UpdateOptions options = optionsFor(server, dir.path(), o.lastDay);
    if (kind == "429")
        server.failNext(bars, 429, times, 1);
    else if (kind == "429-hour")
        server.failNext(bars, 429, times, 3600);
    else if (kind == "500")
        server.failNext(bars, 500, times);
    else if (kind == "master-500")
        server.failNext("/equities/master", 503, times);
    else if (kind == "cut")
        server.cutNext(bars, times);
    else if (kind == "garbage")
        server.garbageNext(bars, times);
    else if (kind == "key")
        options.client.key = "not-the-key";
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(run(options, summary, error), status);
    if (status == 0) {
        QCOMPARE(summary.daysAdded, 2);
        QCOMPARE(summary.newestDay, ymd(days.last()));
        if (kind == "429")
            QVERIFY(clock.elapsed() >= 1000); // the service's Retry-After was honoured
    } else {
        QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
        QVERIFY2(folderBytes(dir.path()) == before, "a failed run changed the folder");
        QVERIFY(!QString::fromStdString(error).contains("test-key"));
    }
}

void TestUpdateRun::noServiceAtAll()
{
    QTemporaryDir dir;
    // A port nothing listens on: take one, then let it go.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey); // for its options only; not started
    update::UpdateOptions options;
    options.dataFolder = dir.path().toStdString();
    options.client.baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/v2";
    options.client.key = kKey;
    options.client.backoffMs = 10;
    options.client.attempts = 2;
    options.keyPlace = "JQUANTS_API_KEY";
    options.today = ymd(o.lastDay);
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(options, summary, error), 1);
    QVERIFY2(QString::fromStdString(error).startsWith("no connection to the service at http://127.0.0.1:"), error.c_str());
    QVERIFY(!QFile::exists(dir.path() + "/market.db"));
}

// A store the updater cannot add days to gets the whole history: one it did
// not write (the demo market), or one of ours without days (the listed issues
// imported alone).
void TestUpdateRun::storeWithoutDaysFillsWhole_data()
{
    QTest::addColumn<bool>("ours");
    QTest::newRow("a store of another writer") << false;
    QTest::newRow("a store of ours without days") << true;
}

void TestUpdateRun::storeWithoutDaysFillsWhole()
{
    QFETCH(bool, ours);
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    QTemporaryDir dir;
    std::string error;
    if (ours) {
        const QString csv = dir.path() + "/data_j.csv";
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分\n"
                "20250106,1301,極洋,プライム（内国株式）,50,水産・農林業,1,食品,7,TOPIX Small 2\n");
        f.close();
        importer::ImportOptions importOptions;
        importOptions.dataFolder = dir.path().toStdString();
        importOptions.paths = {csv.toStdString()};
        importer::ImportSummary importSummary;
        QCOMPARE(importer::runImport(importOptions, importSummary, error), 0);
        QCOMPARE(importSummary.days, 0);
    } else {
        QFile other(dir.path() + "/market.db");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a store of ours");
        other.close();
    }
    update::UpdateSummary summary;
    QCOMPARE(run(optionsFor(server, dir.path(), o.lastDay), summary, error), 0);
    QVERIFY2(error.empty(), error.c_str());
    QCOMPARE(summary.replacedOtherStore, !ours);
    QVERIFY(summary.firstFill);
    QCOMPARE(summary.daysAdded, int(server.tradingDays().size()));
}

// The update writes a server store as it writes market.db: two evenings into
// an office's server leave the bars two evenings leave in a file.
void TestUpdateRun::eveningsIntoAServer()
{
    FakeMarketOptions o = market();
    FakeJQuants service(o, kKey);
    QVERIFY(service.start());
    testsupport::PostgresServer postgres;
    QString why;
    QVERIFY2(postgres.start(&why), qPrintable(why));
    const std::string database = postgres.createDatabase(&why);
    QVERIFY2(!database.empty(), qPrintable(why));
    QTemporaryDir dir;
    const QString file = dir.path() + "/file";
    const QString office = dir.path() + "/office";
    QVERIFY(QDir().mkpath(office));
    QFile conf(office + "/store.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QByteArray::fromStdString(postgres.conninfo(database) + "\n"));
    conf.close();

    const QList<QDate> days = service.tradingDays();
    for (const QDate& last : {days[days.size() - 2], days.last()}) {
        service.setLastPublished(last);
        for (const QString& folder : {file, office}) {
            update::UpdateSummary summary;
            std::string error;
            QVERIFY2(run(optionsFor(service, folder, o.lastDay), summary, error) == 0, error.c_str());
            QCOMPARE(summary.newestDay, ymd(last));
        }
    }
    QVERIFY(!QFile::exists(office + "/market.db"));
    const auto onServer = folderStoreBars(office);
    QCOMPARE(onServer.size(), o.issues + 1);
    const QString difference = storeDifference(onServer, storeBars(file + "/market.db"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestUpdateRun)
#include "tst_UpdateRun.moc"
