// The store's checksums: a damaged bar series or table answers "damaged" and
// never passes zeros for prices (a series damaged in an opened store with its
// own code, so that callers tell it from an issue without data); a store written before the checksums is
// upgraded once; a store the user may not read is reported as such.
#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "DemoStore.h"
#include "StoreFixture.h"
#include "StoreHash.h"
#include "quor/quorerrors.h"
#include "quor/quorstd.h"

using namespace quor;

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool execSql(const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(storefixture::databasePath()).constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int storedVersion()
{
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    int version = -1;
    if (sqlite3_open(QFile::encodeName(storefixture::databasePath()).constData(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &q, nullptr) == SQLITE_OK
        && sqlite3_step(q) == SQLITE_ROW)
        version = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return version;
}

using Series = std::vector<BarRecord>;

// Every issue's day bars by DataNo, with the result of each read.
std::map<int, std::pair<int32_t, Series>> readAllDayBars()
{
    std::map<int, std::pair<int32_t, Series>> all;
    Series bars(kDayBars);
    for (int code = 0; code < kCodeSpace; ++code) {
        IndexRecord index{};
        if (GetIndexData(uint16_t(code), &index) != 0 || index.DataNo < 1)
            continue;
        uint16_t count = 0;
        const int32_t rc = GetDayKabuDataEx(index.DataNo, bars.data(), &count);
        all[index.DataNo] = {rc, Series(bars.begin(), bars.begin() + count)};
    }
    return all;
}

// One series as the file holds it, read with SQLite directly.
QByteArray storedBlob(sqlite3* db, int64_t rowId)
{
    sqlite3_stmt* q = nullptr;
    QByteArray bytes;
    if (sqlite3_prepare_v2(db, "SELECT bars FROM bars WHERE id = ?1", -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(q, 1, rowId);
        if (sqlite3_step(q) == SQLITE_ROW) {
            const void* data = sqlite3_column_blob(q, 0);
            bytes = QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(q, 0));
        }
    }
    sqlite3_finalize(q);
    return bytes;
}

// Puts `bytes` in place of a day series with the checksum that matches them,
// so that only the store's other rules can tell them from bars.
bool rewriteDaySeries(int dataNo, const QByteArray& bytes)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    const int64_t rowId = int64_t(dataNo) * 4 + 1;
    bool ok = sqlite3_open(QFile::encodeName(storefixture::databasePath()).constData(), &db) == SQLITE_OK
              && sqlite3_prepare_v2(db, "UPDATE bars SET bars = ?1, checksum = ?2 WHERE id = ?3", -1, &q, nullptr)
                     == SQLITE_OK;
    if (ok) {
        sqlite3_bind_blob(q, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(q, 2, quorstd::storedChecksum(quorstd::barsChecksum(rowId, bytes.constData(), size_t(bytes.size()))));
        sqlite3_bind_int64(q, 3, rowId);
        ok = sqlite3_step(q) == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return ok;
}

constexpr qsizetype kPageSize = 16384; // the store's page size (StoreSchema.h)

// A series as it is stored: the packed records, newest first.
QByteArray seriesBytes(const Series& bars)
{
    return QByteArray(reinterpret_cast<const char*>(bars.data()), qsizetype(bars.size() * sizeof(BarRecord)));
}

bool sameBars(const Series& a, const Series& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(BarRecord)) == 0;
}

} // namespace

class TestQuorStdChecksums : public QObject {
    Q_OBJECT
    QByteArray goodDatabase_;
    std::map<int, std::pair<int32_t, Series>> good_;

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("VELKORA_TEST_TMP")); // never a user's own folder
        QVERIFY(storefixture::generateSmallMarket());
        QFile db(storefixture::databasePath());
        QVERIFY(db.open(QIODevice::ReadOnly));
        goodDatabase_ = db.readAll();
        QCOMPARE(demo::openStoreFiles(), 0);
        good_ = readAllDayBars();
        demo::closeStoreFiles();
        QVERIFY(good_.size() > 100);
        for (const auto& [dataNo, read] : good_)
            QCOMPARE(read.first, int32_t(Ok));
    }
    void cleanup()
    {
        demo::closeStoreFiles();
        QFile::setPermissions(storefixture::databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(writeBytes(storefixture::databasePath(), goodDatabase_));
    }

    // One series changed behind its checksum: that series reads as damaged,
    // with no bar and a zeroed buffer; the others read as before.
    void changedSeriesIsDamaged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("zeroed") << "UPDATE bars SET bars = zeroblob(length(bars)) WHERE id = 1 * 4 + 1";
        QTest::newRow("another issue's bars")
            << "UPDATE bars SET bars = (SELECT bars FROM bars WHERE id = 2 * 4 + 1) WHERE id = 1 * 4 + 1";
        QTest::newRow("one byte changed")
            << "UPDATE bars SET bars = X'00' || substr(bars, 2) WHERE id = 1 * 4 + 1";
        QTest::newRow("checksum changed") << "UPDATE bars SET checksum = checksum + 1 WHERE id = 1 * 4 + 1";
        // Every issue with a DataNo has its three series: a lost one is damage, not "no data".
        QTest::newRow("series row lost") << "DELETE FROM bars WHERE id = 1 * 4 + 1";
    }
    void changedSeriesIsDamaged()
    {
        QFETCH(QString, sql);
        QVERIFY(execSql(sql.toUtf8().constData()));
        QCOMPARE(demo::openStoreFiles(), 0);
        Series bars(kDayBars);
        uint16_t count = 0;
        // A whole series first, then the damaged one, then the whole one
        // again: one connection reads all three (one thread, one pooled).
        QCOMPARE(GetDayKabuDataEx(2, bars.data(), &count), int32_t(Ok));
        std::memset(static_cast<void*>(bars.data()), 0x5A, bars.size() * sizeof(BarRecord));
        count = 7;
        QCOMPARE(GetDayKabuDataEx(1, bars.data(), &count), int32_t(ErrDatabasePartDamaged));
        QCOMPARE(int(count), 0);
        QVERIFY(std::all_of(bars.begin(), bars.end(), [](const BarRecord& b) { return b.Close == 0 && b.Open == 0; }));
        QCOMPARE(GetDayKabuDataEx(2, bars.data(), &count), int32_t(Ok));
        QVERIFY(sameBars(Series(bars.begin(), bars.begin() + count), good_.at(2).second));
    }

    // A series whose checksum matches its bytes but whose bytes are no day
    // series: not whole records, more than the buffer holds, or none at all.
    void seriesOfTheWrongSize_data()
    {
        QTest::addColumn<int>("bytes"); // of the stored series, built from its own bars
        QTest::addColumn<int>("result");
        QTest::newRow("one byte more") << 1 << int(ErrDatabasePartDamaged);
        QTest::newRow("one byte less") << -1 << int(ErrDatabasePartDamaged);
        QTest::newRow("a bar more than the buffer") << int(sizeof(BarRecord)) * (kDayBars + 1) << int(ErrDatabasePartDamaged);
        QTest::newRow("empty") << 0 << int(ErrNoData);
    }
    void seriesOfTheWrongSize()
    {
        QFETCH(int, bytes);
        QFETCH(int, result);
        QByteArray series = seriesBytes(good_.at(1).second);
        if (bytes > int(sizeof(BarRecord)) * 2) {
            while (series.size() < bytes)
                series += series;
            series.truncate(bytes);
        } else if (bytes == 0) {
            series.clear();
        } else {
            series.resize(series.size() + bytes, '\x01');
        }
        QVERIFY(rewriteDaySeries(1, series));
        QCOMPARE(demo::openStoreFiles(), 0);
        Series bars(kDayBars);
        uint16_t count = 0;
        QCOMPARE(GetDayKabuDataEx(2, bars.data(), &count), int32_t(Ok)); // the connection has read a series
        std::memset(static_cast<void*>(bars.data()), 0x5A, bars.size() * sizeof(BarRecord));
        count = 7;
        QCOMPARE(GetDayKabuDataEx(1, bars.data(), &count), int32_t(result));
        QCOMPARE(int(count), 0);
        QVERIFY(std::all_of(bars.begin(), bars.end(), [](const BarRecord& b) { return b.Close == 0 && b.High == 0; }));
    }

    // One buffer for every series in turn, never cleared by the caller: each
    // read holds exactly the stored series and zeros after it, whatever a
    // longer series before it left there.
    void eachSeriesAloneInAReusedBuffer()
    {
        QCOMPARE(demo::openStoreFiles(), 0);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(storefixture::databasePath()).constData(), &db,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        // Longest first, so that every later series is read over a longer one.
        std::vector<std::pair<int, QByteArray>> stored;
        for (const auto& [dataNo, read] : good_)
            stored.emplace_back(dataNo, storedBlob(db, int64_t(dataNo) * 4 + 1));
        sqlite3_close(db);
        std::stable_sort(stored.begin(), stored.end(),
                         [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
        QVERIFY(stored.front().second.size() == qsizetype(sizeof(BarRecord)) * 300);
        QVERIFY(stored.back().second.size() < qsizetype(sizeof(BarRecord)) * 61); // a young issue
        Series bars(kDayBars);
        std::memset(static_cast<void*>(bars.data()), 0x5A, bars.size() * sizeof(BarRecord));
        const QByteArray zeros(qsizetype(sizeof(BarRecord)) * kDayBars, '\0');
        for (const auto& [dataNo, bytes] : stored) {
            uint16_t count = 0;
            QCOMPARE(GetDayKabuDataEx(int16_t(dataNo), bars.data(), &count), int32_t(Ok));
            const QByteArray read(reinterpret_cast<const char*>(bars.data()), qsizetype(bars.size() * sizeof(BarRecord)));
            QCOMPARE(qsizetype(count) * qsizetype(sizeof(BarRecord)), bytes.size());
            QVERIFY2(read.left(bytes.size()) == bytes, qPrintable(QStringLiteral("DataNo %1").arg(dataNo)));
            QVERIFY2(read.mid(bytes.size()) == zeros.left(read.size() - bytes.size()),
                     qPrintable(QStringLiteral("DataNo %1 kept bars of the series before").arg(dataNo)));
        }
    }

    // 64 KB of the file zeroed from the middle of a page on: whatever still
    // reads as Ok is exactly what was stored; the rest is damaged (or gone).
    void zeroedFileRegionNeverGivesZeroPrices()
    {
        QByteArray bytes = goodDatabase_;
        const qsizetype start = (bytes.size() / 2) / 16384 * 16384 + 8192;
        QVERIFY(start + 65536 <= bytes.size());
        std::memset(bytes.data() + start, 0, 65536);
        QVERIFY(writeBytes(storefixture::databasePath(), bytes));
        const int32_t opened = demo::openStoreFiles();
        if (opened != 0) { // the damage hit the small tables: refused whole
            QCOMPARE(opened, int32_t(ErrDatabaseDamaged));
            return;
        }
        int unreadable = 0;
        for (const auto& [dataNo, read] : readAllDayBars()) {
            if (read.first == Ok) {
                QVERIFY2(sameBars(read.second, good_.at(dataNo).second),
                         qPrintable(QStringLiteral("DataNo %1 read changed bars as valid").arg(dataNo)));
            } else {
                QCOMPARE(read.first, int32_t(ErrDatabasePartDamaged));
                ++unreadable;
            }
        }
        QVERIFY(unreadable > 0); // the damage did hit bars
    }

    // A page that SQLite itself finds malformed (its b-tree header overwritten):
    // the series on it reads as damaged, the store's other series as before.
    void malformedPageIsDamaged()
    {
        QByteArray bytes = goodDatabase_;
        const qsizetype at = bytes.indexOf(seriesBytes(good_.at(1).second));
        QVERIFY(at > 0);
        const qsizetype page = at / kPageSize * kPageSize;
        std::memset(bytes.data() + page, 0xEE, 12);
        QVERIFY(writeBytes(storefixture::databasePath(), bytes));
        QCOMPARE(demo::openStoreFiles(), 0);
        Series bars(kDayBars);
        uint16_t count = 0;
        QCOMPARE(GetDayKabuDataEx(1, bars.data(), &count), int32_t(ErrDatabasePartDamaged));
        QCOMPARE(int(count), 0);
        const int other = good_.rbegin()->first;
        QCOMPARE(GetDayKabuDataEx(int16_t(other), bars.data(), &count), int32_t(Ok));
        QVERIFY(sameBars(Series(bars.begin(), bars.begin() + count), good_.at(other).second));
    }

    // A changed row of a table read whole at open refuses the store.
    void changedTableIsDamaged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("a day date") << "UPDATE trading_dates SET date = 0 WHERE period = 1 AND pos = 3";
        QTest::newRow("a lost date") << "DELETE FROM trading_dates WHERE period = 2 AND pos = 0";
        QTest::newRow("an issue's DataNo") << "UPDATE issues SET data_no = 0 WHERE code = (SELECT min(code) FROM issues)";
        QTest::newRow("a price band") << "UPDATE price_bands SET width = 0 WHERE band_set = 1 AND pos = 0";
        QTest::newRow("a lost checksum") << "DELETE FROM checksums WHERE name = 'issues'";
    }
    void changedTableIsDamaged()
    {
        QFETCH(QString, sql);
        QVERIFY(execSql(sql.toUtf8().constData()));
        QCOMPARE(OpenIndexFile(), int32_t(ErrDatabaseDamaged));
    }

    // A store written before the checksums opens, gets them once, and is
    // checked from then on.
    void storeWithoutChecksumsIsUpgraded()
    {
        QVERIFY(storefixture::toVersion1(storefixture::databasePath()));
        QCOMPARE(storedVersion(), 1);
        QCOMPARE(demo::openStoreFiles(), 0);
        QCOMPARE(storedVersion(), 2);
        const auto upgraded = readAllDayBars();
        QCOMPARE(upgraded.size(), good_.size());
        for (const auto& [dataNo, read] : upgraded) {
            QCOMPARE(read.first, int32_t(Ok));
            QVERIFY(sameBars(read.second, good_.at(dataNo).second));
        }
        demo::closeStoreFiles();

        QVERIFY(execSql("UPDATE bars SET bars = zeroblob(length(bars)) WHERE id = 1 * 4 + 1"));
        QCOMPARE(demo::openStoreFiles(), 0);
        Series bars(kDayBars);
        uint16_t count = 0;
        QCOMPARE(GetDayKabuDataEx(1, bars.data(), &count), int32_t(ErrDatabasePartDamaged));
    }

    // "chmod 000": not a damaged store but one the user may not read. Checked
    // in a process of an ordinary user (root reads any file).
    void unreadableStoreIsReportedAsSuch()
    {
        QTemporaryDir shared(QStringLiteral("/tmp/velkora-store-XXXXXX")); // reachable by that user
        QVERIFY(shared.isValid());
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                         | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                         | QFileDevice::ExeGroup));
        const QString store = shared.filePath(QStringLiteral("market.db"));
        QVERIFY(writeBytes(store, goodDatabase_));
        const bool root = ::geteuid() == 0;
        const QString uid = QString::number(root ? 65534 : ::geteuid()); // nobody when root
        auto probe = [&] {
            QProcess p;
            p.start(QStringLiteral(STORE_OPEN_PROBE), {uid, store});
            if (!p.waitForFinished(20000)) // bounds a hang only
                return -1;
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QVERIFY(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const int readable = probe();
        if (readable == 77)
            QSKIP("this process may not drop its privileges to an ordinary user");
        QCOMPARE(readable, int(Ok)); // that user can read the store when allowed to
        QVERIFY(QFile::setPermissions(store, QFileDevice::Permissions()));
        QCOMPARE(probe(), int(ErrDatabaseDenied));
    }
};

QTEST_GUILESS_MAIN(TestQuorStdChecksums)
#include "tst_QuorStdChecksums.moc"
