// The updater against a local stand-in of the data service: an empty folder
// fills with what an import of the same bars would store, a second run adds
// only the new day, and every fault of the service or the network either is
// overcome by a retry or leaves the folder exactly as it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

#include "ImportRun.h"
#include "MarketDatabase.h"
#include "UpdateCommand.h"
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
    void planAndStart_data();
    void planAndStart();
    void faults_data();
    void faults();
    void noServiceAtAll();
    void storeWithoutDaysFillsWhole_data();
    void storeWithoutDaysFillsWhole();
    void eveningsIntoAServer();
    void interruptedFillContinues_data();
    void interruptedFillContinues();
    void refusedRows_data();
    void refusedRows();
    void refusedExDateRowKeepsItsSplit();
    void foreignAndRepeatedListing();
    void linkedStoreIsWrittenThrough_data();
    void linkedStoreIsWrittenThrough();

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
    // The issues with letter codes (130A0, 285A0) are kept as the others.
    QCOMPARE(summary.issues, o.issues + 2);
    QVERIFY(summary.firstFill);
    QVERIFY(summary.unpublished.empty());
    QVERIFY(summary.log.skippedCodes().empty());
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
    QCOMPARE(updated.size(), o.issues + 2 + 1);
    const QString difference = storeDifference(updated, storeBars(dir.path() + "/imported/market.db"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Names, markets and margin marks come from the listed issues.
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data + "/market.db").toStdString(), db), 0);
    std::vector<int> codes;
    for (int code = 1301; code < 1301 + o.issues; ++code)
        codes.push_back(code);
    codes.push_back(10001 + 1 * 3800 + 30 * 19); // 130A as held
    codes.push_back(10001 + 2 * 3800 + 85 * 19); // 285A
    int named = 0, marked = 0;
    for (const int code : codes) {
        char name[21] = {};
        db->name(uint16_t(code), name);
        named += name[0] != 0;
        marked += db->attributes().Attributes[code] != 0;
    }
    QCOMPARE(named, o.issues + 2);
    QCOMPARE(marked, o.issues + 2);
    QVERIFY(updated.contains(codes.back()));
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
    QTest::newRow("to after the plan: ends at the plan's last day")
        << QDate(2025, 2, 3) << QDate(2025, 2, 20) << 0 << QDate(2025, 2, 14) << "";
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
    QVERIFY2(error.empty(), error.c_str());
    QCOMPARE(summary.planTo, ymd(o.planTo));
    QCOMPARE(summary.newestDay, ymd(newest));
    if (from.isValid())
        return;
    // The history starts at the plan's first day, the newest is its last.
    QCOMPARE(summary.planFrom, ymd(o.planFrom));
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((dir.path() + "/market.db").toStdString(), db), 0);
    int oldest = 0;
    for (int i = 0; i < quor::kDayBars; ++i)
        if (db->dates().Dates[i])
            oldest = db->dates().Dates[i];
    QCOMPARE(oldest, ymd(o.planFrom));
}

// Which plan the user named (none, or the one the key has or not) against
// where the folder starts: the run asks the calendar only inside the plan's
// window once it knows it, fills to the plan's last day and says how old
// that day is.
void TestUpdateRun::planAndStart_data()
{
    QTest::addColumn<QString>("plan");     // "": none named
    QTest::addColumn<bool>("freeKey");     // the service holds the key to the Free plan's window
    QTest::addColumn<QDate>("storeUntil"); // an earlier run filled to this day; invalid: an empty folder
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("newest");
    QTest::addColumn<QString>("said"); // in the summary (status 0) or the error (status 1)
    // Today 2025-05-23: the Free plan covers 2023-02-28 .. 2025-02-28.
    const QDate none;
    const QString freeEnd = "the Free plan's data ends 12 weeks back, at 2025-02-28";
    const QString keyEnd = "your plan's data ends 12 weeks back, at 2025-02-28";
    const QString before = "your plan covers 2023-02-28 ~ 2025-02-28 and not the bars of 2023-01-05";
    QTest::newRow("free, empty folder") << "free" << true << none << none << none << 0 << QDate(2025, 2, 28) << freeEnd;
    QTest::newRow("no plan named, free key, empty folder")
        << "" << true << none << none << none << 0 << QDate(2025, 2, 28) << keyEnd;
    QTest::newRow("free, a store some days behind")
        << "free" << true << QDate(2025, 2, 14) << none << none << 0 << QDate(2025, 2, 28) << freeEnd;
    QTest::newRow("no plan named, a store some days behind")
        << "" << true << QDate(2025, 2, 14) << none << none << 0 << QDate(2025, 2, 28) << keyEnd;
    QTest::newRow("free, a store at the window's end")
        << "free" << true << QDate(2025, 2, 28) << none << none << 0 << QDate(2025, 2, 28) << freeEnd;
    QTest::newRow("free, --to past the window")
        << "free" << true << none << none << QDate(2025, 4, 30) << 0 << QDate(2025, 2, 28) << freeEnd;
    QTest::newRow("no plan named, --to past the window")
        << "" << true << none << QDate(2025, 2, 3) << QDate(2025, 4, 30) << 0 << QDate(2025, 2, 28) << keyEnd;
    QTest::newRow("free, --from before the window")
        << "free" << true << none << QDate(2023, 1, 5) << none << 1 << none << before;
    QTest::newRow("no plan named, --from before the window")
        << "" << true << none << QDate(2023, 1, 5) << none << 1 << none << before;
    QTest::newRow("free, --from after the window")
        << "free" << true << none << QDate(2025, 4, 1) << none << 1 << none
        << "--from 2025-04-01 is after the last day 2025-02-28 your plan covers";
    QTest::newRow("light, to today") << "light" << false << none << none << none << 0 << QDate(2025, 5, 23) << "";
    QTest::newRow("no plan named, no window") << "" << false << none << none << none << 0 << QDate(2025, 5, 23) << "";
}

void TestUpdateRun::planAndStart()
{
    QFETCH(QString, plan);
    QFETCH(bool, freeKey);
    QFETCH(QDate, storeUntil);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, status);
    QFETCH(QDate, newest);
    QFETCH(QString, said);
    FakeMarketOptions o;
    o.issues = 6;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 5, 23);
    o.letterCodes = false;
    if (freeKey) {
        o.planFrom = QDate(2023, 2, 28);
        o.planTo = QDate(2025, 2, 28);
    }
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const auto optionsOf = [&] {
        update::UpdateOptions options = optionsFor(server, dir.path(), o.lastDay);
        options.planKnown = !plan.isEmpty();
        options.planKnown = options.planKnown && update::parsePlan(plan.toStdString(), options.plan);
        return options;
    };
    update::UpdateSummary summary;
    std::string error;
    if (storeUntil.isValid()) {
        server.setLastPublished(storeUntil);
        QVERIFY2(run(optionsOf(), summary, error) == 0, error.c_str());
        QCOMPARE(summary.newestDay, ymd(storeUntil));
        server.setLastPublished(o.lastDay);
    }
    const QByteArray before = folderBytes(dir.path());
    const int asked = server.requestLog().size();
    update::UpdateOptions options = optionsOf();
    options.from = from.isValid() ? ymd(from) : 0;
    options.to = to.isValid() ? ymd(to) : 0;
    const int result = run(options, summary, error);
    const QString summaryText = QString::fromStdString(update::summaryText(summary, "data", result == 0));
    QVERIFY2(result == status, qPrintable(QString::fromStdString(error) + "\n" + summaryText));
    if (status) {
        QVERIFY2(QString::fromStdString(error).startsWith(said), error.c_str());
        QCOMPARE(folderBytes(dir.path()), before);
    } else {
        QCOMPARE(summary.newestDay, ymd(newest));
        QVERIFY2(summaryText.contains(said), qPrintable(summaryText));
        // Every trading day up to the newest is in the store.
        std::shared_ptr<const quorstd::MarketDatabase> db;
        QCOMPARE(quorstd::MarketDatabase::open((dir.path() + "/market.db").toStdString(), db), 0);
        QSet<int> stored;
        for (int i = 0; i < quor::kDayBars; ++i)
            if (db->dates().Dates[i])
                stored.insert(db->dates().Dates[i]);
        const QDate first = from.isValid() ? from : o.firstDay;
        for (const QDate& d : server.tradingDays())
            if (d >= first && d <= newest)
                QVERIFY2(stored.contains(ymd(d)), qPrintable(d.toString(Qt::ISODate)));
    }
    // A named plan keeps every calendar request inside its window; without
    // one, only the first may fall outside (the service's refusal names it).
    const QList<QByteArray> log = server.requestLog().mid(asked);
    int outside = 0;
    for (const QByteArray& line : log) {
        if (!line.contains("/markets/calendar"))
            continue;
        const QUrlQuery query(QUrl::fromEncoded(line.mid(4)).query());
        const QDate f = QDate::fromString(query.queryItemValue("from"), Qt::ISODate);
        const QDate t = QDate::fromString(query.queryItemValue("to"), Qt::ISODate);
        outside += freeKey && (f < o.planFrom || t > o.planTo);
    }
    QVERIFY2(outside <= (plan.isEmpty() ? 1 : 0), qPrintable(QString::number(outside)));
    if (!plan.isEmpty() && freeKey)
        QCOMPARE(outside, 0);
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
    QCOMPARE(onServer.size(), o.issues + 2 + 1); // and the two with letter codes
    const QString difference = storeDifference(onServer, storeBars(file + "/market.db"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Bars requests of one day, first pages only (continuations carry a pagination_key).
static int barRequestsOf(const QList<QByteArray>& log, const QDate& day)
{
    int n = 0;
    for (const QByteArray& line : log)
        n += line.contains("/equities/bars/daily?date=" + day.toString(Qt::ISODate).toLatin1())
             && !line.contains("pagination_key");
    return n;
}

static QList<QDate> stagedDays(const QString& folder)
{
    QList<QDate> out;
    for (const QString& name : QDir(folder).entryList({"*.day"}, QDir::Files))
        out.append(QDate::fromString(name.left(10), Qt::ISODate));
    return out;
}

// A first fill that ends part way (the service keeps failing one day, or the
// user stops it) keeps the days it fetched whole; the next run asks only for
// the others and stores what one uninterrupted run stores.
void TestUpdateRun::interruptedFillContinues_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("damage"); // one kept day's file is damaged before the next run
    QTest::newRow("a day the service keeps failing") << QByteArray("fail") << false;
    QTest::newRow("stopped") << QByteArray("stop") << false;
    QTest::newRow("stopped, a kept day damaged") << QByteArray("stop") << true;
}

void TestUpdateRun::interruptedFillContinues()
{
    QFETCH(QByteArray, kind);
    QFETCH(bool, damage);
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    const QString staging = dir.path() + "/staging";
    update::UpdateOptions options = optionsFor(server, data, o.lastDay);
    options.stagingFolder = staging.toStdString();
    options.parallel = 1; // one day at a time: the stop lands between days

    std::atomic<bool> stop{false};
    if (kind == "fail") {
        server.failNext("/equities/bars/daily?date=" + days[days.size() / 2].toString(Qt::ISODate).toLatin1(), 500,
                        options.client.attempts);
    } else {
        options.stop = &stop;
        options.progress = [&](const update::UpdateProgress& p) {
            if (p.days >= 6)
                stop.store(true);
        };
    }
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(options, summary, error), 1);
    QVERIFY(!QFile::exists(data + "/market.db"));
    const QList<QDate> kept = stagedDays(staging);
    QVERIFY2(kept.size() >= 2, qPrintable(QString::number(kept.size())));
    QCOMPARE(summary.stagedKept, int(kept.size()));
    if (kind == "stop") {
        QVERIFY(summary.stopped);
        QCOMPARE(QString::fromStdString(error), QString("stopped; %1 days are kept for the next run").arg(kept.size()));
    } else {
        QVERIFY2(QString::fromStdString(error).startsWith("the service failed on the bars of"), error.c_str());
    }
    if (damage) {
        QFile f(staging + "/" + kept.first().toString(Qt::ISODate) + ".day");
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5A);
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
    }

    // The next run asks again only for what it did not have.
    const int before = server.requestLog().size();
    options.stop = nullptr;
    options.progress = nullptr;
    options.parallel = 3;
    QCOMPARE(run(options, summary, error), 0);
    const QList<QByteArray> asked = server.requestLog().mid(before);
    for (const QDate& d : days) {
        const bool damaged = damage && d == kept.first();
        QCOMPARE(barRequestsOf(asked, d), kept.contains(d) && !damaged ? 0 : 1);
    }
    QCOMPARE(summary.daysStaged, int(kept.size()) - (damage ? 1 : 0));
    QCOMPARE(summary.damagedStaged, damage ? 1 : 0);
    QVERIFY2(stagedDays(staging).isEmpty(), "the days that reached the store are still kept");

    const QString once = dir.path() + "/once";
    QCOMPARE(run(optionsFor(server, once, o.lastDay), summary, error), 0);
    const QString difference = storeDifference(storeBars(data + "/market.db"), storeBars(once + "/market.db"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A day whose every row is refused is not in the store: the run fails and
// names it, and leaves the folder as it was. A day with one refused row is
// stored without it.
void TestUpdateRun::refusedRows_data()
{
    QTest::addColumn<bool>("everyRow");
    QTest::addColumn<int>("status");
    QTest::newRow("every row of the day refused") << true << 1;
    QTest::newRow("one row of the day refused") << false << 0;
}

void TestUpdateRun::refusedRows()
{
    QFETCH(bool, everyRow);
    QFETCH(int, status);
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

    const QByteArray day = days[days.size() - 2].toString(Qt::ISODate).toLatin1();
    const QByteArray bad = "{\"Date\":\"" + day + "\",\"Code\":\"13030\",\"O\":100,\"H\":90,\"L\":110,\"C\":100,\"Vo\":10}";
    const QByteArray good = "{\"Date\":\"" + day + "\",\"Code\":\"13040\",\"O\":100,\"H\":110,\"L\":90,\"C\":100,\"Vo\":10}";
    server.answerNext("/equities/bars/daily?date=" + day, 200,
                      "{\"data\":[" + bad + (everyRow ? QByteArray() : "," + good) + "]}");
    QCOMPARE(run(optionsFor(server, dir.path(), o.lastDay), summary, error), status);
    QCOMPARE(summary.log.count(importer::Reject::HighBelowLow), int64_t(1));
    if (status) {
        QVERIFY2(QString::fromStdString(error).startsWith("the service's bars of " + day + " could not be used"),
                 error.c_str());
        QCOMPARE(summary.unusableDays, std::vector<int32_t>{ymd(days[days.size() - 2])});
        QCOMPARE(folderBytes(dir.path()), before);
    } else {
        QCOMPARE(summary.newestDay, ymd(days.last()));
        QCOMPARE(summary.daysAdded, 2);
    }
}

// The ex-date row of a split refused for its prices still carries the split:
// the issue's bars are adjusted as when the row was read.
void TestUpdateRun::refusedExDateRowKeepsItsSplit()
{
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QByteArray day = o.splitDay.toString(Qt::ISODate).toLatin1();
    const QByteArray refused =
        "{\"Date\":\"" + day + "\",\"Code\":\"13010\",\"O\":100,\"H\":90,\"L\":110,\"C\":100,\"Vo\":10,\"AdjFactor\":0.5}";
    const QByteArray other = "{\"Date\":\"" + day + "\",\"Code\":\"13040\",\"O\":100,\"H\":110,\"L\":90,\"C\":100,\"Vo\":10}";
    server.answerNext("/equities/bars/daily?date=" + day, 200, "{\"data\":[" + refused + "," + other + "]}");
    update::UpdateSummary summary;
    std::string error;
    const QString data = dir.path() + "/data";
    QVERIFY2(run(optionsFor(server, data, o.lastDay), summary, error) == 0, error.c_str());
    QCOMPARE(summary.splitsFromRefusedRows, 1);
    const QString once = dir.path() + "/once";
    QCOMPARE(run(optionsFor(server, once, o.lastDay), summary, error), 0);

    const auto withRefused = storeBars(data + "/market.db");
    const auto whole = storeBars(once + "/market.db");
    const auto& a = withRefused[o.splitIssue].bars[0];
    const auto& b = whole[o.splitIssue].bars[0];
    QCOMPARE(a.size(), b.size());
    int ratios = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].AdjustRatio, b[i].AdjustRatio);
        ratios += a[i].AdjustRatio != 0;
    }
    QCOMPARE(ratios, 1);
}

// A foreign issue listed on Prime goes to the foreign market's file by its
// product category; an issue the listed issues give twice keeps the first
// row, and the summary says so.
void TestUpdateRun::foreignAndRepeatedListing()
{
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    QTemporaryDir dir;
    server.addRowNext("/equities/master",
                      R"({"Date":"2025-02-28","Code":"13010","CoName":"Foreign Co","Mkt":"0111","MktNm":"プライム",)"
                      R"("ProdCat":"021","ScaleCat":"-","Mrgn":"1"})");
    update::UpdateSummary summary;
    std::string error;
    QVERIFY2(run(optionsFor(server, dir.path(), o.lastDay), summary, error) == 0, error.c_str());
    QCOMPARE(summary.repeatedListed, 1);
    const QString text = QString::fromStdString(update::summaryText(summary, "data", true));
    QVERIFY2(text.contains("issues listed more than once (the first row of each kept): 1"), qPrintable(text));
    QFile foreign(dir.path() + "/Data/GAIKOK.DAT");
    QVERIFY(foreign.open(QIODevice::ReadOnly));
    QCOMPARE(foreign.readAll(), QByteArray("13019999"));
    QFile prime(dir.path() + "/Data/TOSYO1C.DAT");
    QVERIFY(prime.open(QIODevice::ReadOnly));
    const QByteArray small = prime.readAll();
    for (qsizetype i = 0; i + 4 <= small.size(); i += 4)
        QVERIFY(small.mid(i, 4) != "1301");
}

// A market.db that is a link to another place stays a link; the new store is
// written where it points. A link that leads nowhere is refused.
void TestUpdateRun::linkedStoreIsWrittenThrough_data()
{
    QTest::addColumn<QString>("target"); // the link's text
    QTest::addColumn<QString>("refusal"); // empty: written through
    QTest::newRow("a link to a store") << "../elsewhere/market.db" << "";
    QTest::newRow("a link to a link to a store") << "../elsewhere/link.db" << "";
    QTest::newRow("a link that loops") << "market.db" << "the store ";
}

void TestUpdateRun::linkedStoreIsWrittenThrough()
{
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    const QString elsewhere = dir.path() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    server.setLastPublished(days[days.size() - 2]);
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QVERIFY(QFile::rename(data + "/market.db", elsewhere + "/market.db"));
    QVERIFY(QFile::link("market.db", elsewhere + "/link.db"));
    QVERIFY(QFile::link(target, data + "/market.db"));
    const QByteArray before = folderBytes(dir.path());

    server.setLastPublished(days.last());
    const int status = run(optionsFor(server, data, o.lastDay), summary, error);
    QVERIFY(QFileInfo(data + "/market.db").isSymLink());
    if (!refusal.isEmpty()) {
        QCOMPARE(status, 1);
        QVERIFY2(QString::fromStdString(error).contains("is a link that cannot be followed"), error.c_str());
        QCOMPARE(folderBytes(dir.path()), before);
        return;
    }
    QVERIFY2(status == 0, error.c_str());
    QCOMPARE(summary.daysAdded, 1);
    QCOMPARE(QFileInfo(data + "/market.db").symLinkTarget(), elsewhere + "/" + target.section('/', -1));
    QVERIFY(!QFile::exists(elsewhere + "/market.db.import"));
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((elsewhere + "/market.db").toStdString(), db), 0);
    QCOMPARE(db->dates().Dates[0], ymd(days.last()));
}

QTEST_GUILESS_MAIN(TestUpdateRun)
#include "tst_UpdateRun.moc"
