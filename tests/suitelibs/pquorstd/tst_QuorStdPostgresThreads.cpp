// The store on a PostgreSQL server under threads (also run under
// ThreadSanitizer): list workers reading one opened store through the pool
// and through kept connections, the frame asking whether it was replaced,
// and a writer putting markets in place meanwhile. Every reader of the
// opened store reads its market to the end; every store opened meanwhile
// holds one whole market.
#include <QtTest>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <numeric>
#include <thread>

#include "DemoMarket.h"
#include "MarketDatabase.h"
#include "StoreCopy.h"
#include "quor/quorerrors.h"
#include "tests/support/PostgresServer.h"

using quorstd::MarketDatabase;

namespace {

QByteArray marketDigest(const MarketDatabase& db, MarketDatabase::Reader* reader = nullptr)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&db.dates()), sizeof(quor::DateTableRecord)));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&db.attributes()), sizeof(quor::AttributeRecord)));
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    for (int code = 0; code < quor::kCodeSpace; ++code) {
        quor::IndexRecord index{};
        if (db.indexRecord(uint16_t(code), index) != 0 || index.DataNo < 1)
            continue;
        for (int period = 1; period <= 3; ++period) {
            uint16_t count = 0;
            const int rc = db.bars(index.DataNo, period, bars.data(), quor::kDayBars, count, reader);
            if (rc != 0 && rc != quor::ErrNoData)
                return "unreadable " + QByteArray::number(rc);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(bars.data()),
                                        qsizetype(count * sizeof(quor::BarRecord))));
        }
    }
    return hash.result();
}

} // namespace

class TestQuorStdPostgresThreads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readersWriterAndWatch();

private:
    bool copyInto(const QString& market, const QString& folder);

    QTemporaryDir dir_;
    testsupport::PostgresServer server_;
    QString marketA_, marketB_;
    QByteArray digestA_, digestB_;
};

void TestQuorStdPostgresThreads::initTestCase()
{
    QVERIFY(dir_.isValid());
    QString error;
    QVERIFY2(server_.start(&error), qPrintable(error));
    for (auto [folder, seed] : {std::pair{&marketA_, 8}, std::pair{&marketB_, 9}}) {
        *folder = dir_.filePath(QStringLiteral("market%1").arg(seed));
        demo::DemoOptions options;
        options.seed = uint64_t(seed);
        options.issues = 80;
        options.days = 300;
        std::string why;
        QVERIFY2(demo::generateDemoMarket(folder->toStdString(), options, nullptr, &why), why.c_str());
    }
    std::shared_ptr<const MarketDatabase> a, b;
    QCOMPARE(MarketDatabase::open((marketA_ + "/market.db").toStdString(), a), 0);
    QCOMPARE(MarketDatabase::open((marketB_ + "/market.db").toStdString(), b), 0);
    digestA_ = marketDigest(*a);
    digestB_ = marketDigest(*b);
    QVERIFY(digestA_ != digestB_);
}

bool TestQuorStdPostgresThreads::copyInto(const QString& market, const QString& folder)
{
    importer::CopySummary summary;
    std::string error;
    return importer::copyStore((market + "/market.db").toStdString(), folder.toStdString(), summary, error);
}

void TestQuorStdPostgresThreads::readersWriterAndWatch()
{
    QString error;
    const std::string database = server_.createDatabase(&error);
    QVERIFY2(!database.empty(), qPrintable(error));
    const QString folder = dir_.filePath("office");
    QVERIFY(QDir().mkpath(folder));
    QFile conf(folder + "/store.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QByteArray::fromStdString(server_.conninfo(database) + "\n"));
    conf.close();
    QVERIFY(copyInto(marketA_, folder));
    std::shared_ptr<const MarketDatabase> opened;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), opened), 0);

    std::atomic<bool> writing{true};
    std::atomic<int> writes{0}, wrongOpened{0}, wrongSnapshot{0}, reads{0}, replacedSeen{0};
    std::thread writer([&] {
        for (const QString& market : {marketB_, marketA_, marketB_})
            writes += copyInto(market, folder);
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
