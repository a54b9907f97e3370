// A writer of the server store killed with SIGKILL at random moments of its
// run, many times: the server holds the old market or the new one, whole.
#include <QtTest>

#include <QCryptographicHash>

#include <thread>

#include "PostgresStoreFixture.h"
#include "tests/support/KillTrials.h"

using quorstd::MarketDatabase;

class TestQuorStdPostgresKills : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedWriters();

private:
    pgstore::ServerWithMarkets fx_;
};

void TestQuorStdPostgresKills::initTestCase()
{
    QString error;
    QVERIFY2(fx_.start(120, 400, 5, 6, &error), qPrintable(error));
}

void TestQuorStdPostgresKills::killedWriters()
{
    using namespace std::chrono_literals;
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("killed", fx_.server.conninfo(database));
    const auto serverImage = [&] {
        std::shared_ptr<const MarketDatabase> db;
        const int rc = MarketDatabase::openFolder(folder.toStdString(), db);
        return rc == 0 ? QCryptographicHash::hash(pgstore::marketImage(*db, pgstore::allCodes()),
                                                  QCryptographicHash::Sha256)
                       : "unreadable " + QByteArray::number(rc);
    };
    killtrials::Writer writer;
    writer.prepare = [&] {
        // A killed writer's session may still be closing: its lock goes with it.
        for (int i = 0; i < 200 && !fx_.copyInto(fx_.marketA, folder); ++i)
            std::this_thread::sleep_for(25ms);
    };
    writer.write = [&] { return fx_.copyInto(fx_.marketB, folder); };
    writer.snapshot = [&] { return killtrials::Snapshot{serverImage()}; };
    const killtrials::Outcome outcome = killtrials::runKillTrials(writer, 12, 23, 20s);
    const QString faults = killtrials::outcomeFaults("server writer", outcome, 6, 3);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QTEST_GUILESS_MAIN(TestQuorStdPostgresKills)
#include "tst_QuorStdPostgresKills.moc"
