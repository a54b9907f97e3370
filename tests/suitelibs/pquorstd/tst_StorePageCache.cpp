// The process-wide page cache behind the store's read-only connections.
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "StorePageCache.h"

using quorstd::StorePageCache;

namespace {

constexpr int kPage = 4096;

// A file of `pages` pages, each filled with its own number.
QString writePages(const QTemporaryDir& dir, int pages)
{
    const QString path = dir.filePath(QStringLiteral("pages.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int p = 0; p < pages; ++p)
        file.write(QByteArray(kPage, char('a' + p)));
    return path;
}

struct Fd {
    int fd;
    explicit Fd(const QString& path) : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() { ::close(fd); }
};

} // namespace

class TestStorePageCache : public QObject {
    Q_OBJECT

private slots:
    void givesWholeAlignedPagesOnce()
    {
        QTemporaryDir dir;
        const Fd file(writePages(dir, 3));
        const auto cache = StorePageCache::make(file.fd);
        QVERIFY(cache);
        // Asked once, a page is left to the connection: a single pass over
        // the store keeps nothing.
        QCOMPARE(cache->page(kPage, kPage), nullptr);
        const unsigned char* second = cache->page(kPage, kPage);
        QVERIFY(second);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(second), kPage), QByteArray(kPage, 'b'));
        QCOMPARE(cache->page(kPage, kPage), second); // kept, not read again
        QCOMPARE(cache->page(2 * kPage, kPage), nullptr);
        QCOMPARE(char(cache->page(2 * kPage, kPage)[kPage - 1]), 'c');
    }

    void refusesWhatIsNoWholePage_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("size");
        QTest::newRow("misaligned") << qint64(100) << kPage;
        QTest::newRow("beyond the end") << qint64(3 * kPage) << kPage;
        QTest::newRow("negative") << qint64(-kPage) << kPage;
        QTest::newRow("another size than the first asked") << qint64(0) << 2 * kPage;
    }
    void refusesWhatIsNoWholePage()
    {
        QFETCH(qint64, offset);
        QFETCH(int, size);
        QTemporaryDir dir;
        const Fd file(writePages(dir, 3));
        const auto cache = StorePageCache::make(file.fd);
        cache->page(kPage, kPage); // the page size is the first asked
        QVERIFY(cache->page(kPage, kPage));
        cache->page(offset, size);
        QCOMPARE(cache->page(offset, size), nullptr);
    }

    // A file cut short after the cache was made (truncated in place by some
    // other program): the missing page is refused, so SQLite's own read
    // reports it, where a memory map would have faulted.
    void aFileCutShortGivesNoPage()
    {
        QTemporaryDir dir;
        const QString path = writePages(dir, 3);
        const Fd file(path);
        const auto cache = StorePageCache::make(file.fd);
        for (int p = 0; p < 3; ++p)
            cache->page(p * kPage, kPage);
        QVERIFY(cache->page(0, kPage));
        QVERIFY(::truncate(QFile::encodeName(path).constData(), kPage + 10) == 0);
        QCOMPARE(cache->page(kPage, kPage), nullptr);
        QCOMPARE(cache->page(2 * kPage, kPage), nullptr);
        QVERIFY(cache->page(0, kPage)); // read before the cut, still whole
    }

    void noCacheForWhatIsNoRegularFile()
    {
        QTemporaryDir dir;
        const Fd folder(dir.path());
        QCOMPARE(StorePageCache::make(folder.fd), nullptr);
        QCOMPARE(StorePageCache::make(-1), nullptr);
    }

    // Through the VFS, a connection with the cache attached reads the same
    // rows as one without, on its first pass and on its second, which finds
    // the pages in the cache.
    void connectionsReadThroughIt()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.db")));
        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open(path.constData(), &writer), SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer,
                              "PRAGMA page_size = 4096; CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                              " INSERT INTO t SELECT i, randomblob(3000) FROM n;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(writer);

        const auto sums = [&](bool cached) {
            const Fd file(QString::fromUtf8(path));
            const auto cache = StorePageCache::make(file.fd);
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, quorstd::sharedPagesVfs());
            sqlite3_exec(db, "PRAGMA mmap_size = 1000000000", nullptr, nullptr, nullptr);
            if (cached)
                quorstd::attachStorePageCache(db, cache);
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, "SELECT b FROM t ORDER BY id", -1, &q, nullptr);
            QList<QByteArray> passes;
            for (int pass = 0; pass < 2; ++pass) {
                QByteArray all;
                while (sqlite3_step(q) == SQLITE_ROW)
                    all.append(static_cast<const char*>(sqlite3_column_blob(q, 0)), sqlite3_column_bytes(q, 0));
                sqlite3_reset(q);
                passes.append(all);
            }
            sqlite3_finalize(q);
            sqlite3_close(db);
            return passes;
        };
        const QByteArray plain = sums(false).at(0);
        QCOMPARE(plain.size(), 200 * 3000);
        QCOMPARE(sums(true), (QList<QByteArray>{plain, plain}));
    }
};

QTEST_GUILESS_MAIN(TestStorePageCache)
#include "tst_StorePageCache.moc"
