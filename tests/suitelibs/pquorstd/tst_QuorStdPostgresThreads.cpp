// The store on a PostgreSQL server under threads (also run under
// ThreadSanitizer): list workers reading one opened store through the pool
// and through kept connections, the frame asking whether it was replaced,
// and a writer putting markets in place meanwhile. Every reader of the
// opened store reads its market to the end; every store opened meanwhile
// holds one whole market.
#include <QtTest>

#include <QCryptographicHash>

#include <atomic>
#include <thread>

#include "PostgresStoreFixture.h"

using quorstd::MarketDatabase;

namespace {

QByteArray marketDigest(const MarketDatabase& db, MarketDatabase::Reader* reader = nullptr)
{
    return QCryptographicHash::hash(pgstore::marketImage(db, pgstore::allCodes(), reader), QCryptographicHash::Sha256);
}

} // namespace

class TestQuorStdPostgresThreads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readersWriterAndWatch();

private:
    pgstore::ServerWithMarkets fx_;
    QByteArray digestA_, digestB_;
};

void TestQuorStdPostgresThreads::initTestCase()
{
    QString error;
    QVERIFY2(fx_.start(80, 300, 8, 9, &error), qPrintable(error));
    digestA_ = QCryptographicHash::hash(fx_.imageA, QCryptographicHash::Sha256);
    digestB_ = QCryptographicHash::hash(fx_.imageB, QCryptographicHash::Sha256);
}

void TestQuorStdPostgresThreads::readersWriterAndWatch()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("office", fx_.server.conninfo(database));
    QVERIFY(fx_.copyInto(fx_.marketA, folder));
    std::shared_ptr<const MarketDatabase> opened;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), opened), 0);

    std::atomic<bool> writing{true};
    std::atomic<int> writes{0}, wrongOpened{0}, wrongSnapshot{0}, reads{0}, replacedSeen{0};
    std::thread writer([&] {
        for (const QString& market : {fx_.marketB, fx_.marketA, fx_.marketB})
            writes += fx_.copyInto(market, folder);
        writing = false;
    });
    std::vector<std::thread> threads;
    // List workers: two through the pool, two with connections of their own.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, own = i % 2 == 1] {
            do {
                MarketDatabase::ReaderPtr reader;
                if (own && opened->takeReader(reader) != 0) {
                    ++wrongSnapshot;
                    continue;
                }
                wrongSnapshot += marketDigest(*opened, reader.get()) != digestA_;
                opened->giveBack(std::move(reader));
                ++reads;
            } while (writing);
        });
    // The frame: is there a new market, and does a store opened now hold one whole?
    threads.emplace_back([&] {
        do {
            replacedSeen += opened->replaced();
            std::shared_ptr<const MarketDatabase> now;
            if (MarketDatabase::openFolder(folder.toStdString(), now) != 0) {
                ++wrongOpened;
                continue;
            }
            const QByteArray seen = marketDigest(*now);
            wrongOpened += seen != digestA_ && seen != digestB_;
        } while (writing);
    });
    writer.join();
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(writes.load(), 3);
    QCOMPARE(wrongSnapshot.load(), 0);
    QCOMPARE(wrongOpened.load(), 0);
    QVERIFY(reads >= 4);
    QVERIFY(opened->replaced());
    std::shared_ptr<const MarketDatabase> last;
    QCOMPARE(opened->reopen(last), 0);
    QCOMPARE(marketDigest(*last), digestB_);
}

QTEST_GUILESS_MAIN(TestQuorStdPostgresThreads)
#include "tst_QuorStdPostgresThreads.moc"
