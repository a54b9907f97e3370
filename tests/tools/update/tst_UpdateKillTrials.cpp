// An update killed at random moments, many times over: the store and every
// membership file are afterwards exactly the old or exactly the new version.
#include <QDir>
#include <QtTest>

#include "MarketDatabase.h"
#include "UpdateFixture.h"
#include "tests/support/KillTrials.h"

using namespace updatetest;

class TestUpdateKillTrials : public QObject {
    Q_OBJECT
private slots:
    void updateKilledAtRandom();
};

void TestUpdateKillTrials::updateKilledAtRandom()
{
    testsupport::FakeMarketOptions o;
    o.issues = 40;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 3, 14);
    testsupport::FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    const QString root = killtrials::fastFolder() + "/update-kill-" + QString::number(QCoreApplication::applicationPid());
    QDir(root).removeRecursively();
    const QString data = root + "/data";
    update::UpdateSummary summary;
    std::string error;

    // The old folder: all but the last three days.
    server.setLastPublished(days[days.size() - 4]);
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    const killtrials::FolderFiles oldFiles = killtrials::readFolder(data, ".import");
    QVERIFY(oldFiles.contains("market.db"));
    server.setLastPublished(days.last());
    QStringList paths = oldFiles.keys();
    for (QString& p : paths)
        p = data + "/" + p;

    killtrials::Writer writer;
    writer.prepare = [&] { killtrials::restoreFolder(data, oldFiles); };
    writer.write = [&] {
        update::UpdateSummary s;
        std::string e;
        return run(optionsFor(server, data, o.lastDay), s, e) == 0;
    };
    writer.snapshot = [&] { return killtrials::filesSnapshot(paths); };
    const killtrials::Outcome outcome = killtrials::runKillTrials(writer, 200, 20261217u, std::chrono::seconds(8));
    const QString faults = killtrials::outcomeFaults("update", outcome, 10, 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // After a kill the store still opens, and the next run completes it.
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data + "/market.db").toStdString(), db), 0);
    db.reset();
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QCOMPARE(summary.newestDay, ymd(days.last()));
    QVERIFY(!QFile::exists(data + "/market.db.import"));
    QDir(root).removeRecursively();
}

QTEST_GUILESS_MAIN(TestUpdateKillTrials)
#include "tst_UpdateKillTrials.moc"
