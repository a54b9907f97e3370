// market.db's schema versions: version 3 keeps the codes as their four
// characters, those with letters too; the stores the program before wrote
// (version 2, the codes as numbers; version 1, without checksums) read as they
// did; a newer version is a newer program's; a stored code that is no code is
// damage, never another issue.
#include <QtTest>

#include <QFile>
#include <cstring>
#include <memory>

#include <sqlite3.h>

#include "MarketDatabase.h"
#include "StoreChecksums.h"
#include "StoreFixture.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"

using quorstd::MarketDatabase;

namespace {

int held(const char* code) { return quor::parseIssueCode(code).code; }

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// sql on the store, then (when asked) its table checksums taken anew, so that
// only what sql changed can refuse the store.
bool execSql(const QString& path, const char* sql, bool newChecksums = false)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK
                    && (!newChecksums || quorstd::writeTableChecksums(db));
    sqlite3_close(db);
    return ok;
}

QStringList column(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    QStringList values;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return values;
}

// Everything a list reads of a store: its tables, and each issue's record,
// name and three series.
QByteArray image(const MarketDatabase& db)
{
    QByteArray out;
    out.append(reinterpret_cast<const char*>(&db.dates()), sizeof(quor::DateTableRecord));
    out.append(reinterpret_cast<const char*>(&db.attributes()), sizeof(quor::WideAttributeRecord));
    out.append(reinterpret_cast<const char*>(&db.priceLimits()), sizeof(quor::PriceLimitTable));
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    for (const uint16_t code : quor::codesInOrder()) {
        quor::IndexRecord index{};
        if (db.indexRecord(code, index) != quor::Ok)
            continue;
        char name[20] = {};
        db.name(code, name);
        out.append(reinterpret_cast<const char*>(&code), sizeof code);
        out.append(reinterpret_cast<const char*>(&index), sizeof index).append(name, 20);
        for (int period = 1; period <= 3 && index.DataNo > 0; ++period) {
            uint16_t count = 0;
            const int rc = db.bars(index.DataNo, period, bars.data(), quor::kDayBars, count);
            if (rc != quor::Ok)
                return "bars unreadable: " + QByteArray::number(rc);
            out.append(reinterpret_cast<const char*>(bars.data()), qsizetype(count * sizeof(quor::BarRecord)));
        }
    }
    return out;
}

} // namespace

class TestQuorStdStoreVersions : public QObject {
    Q_OBJECT
    QByteArray written_; // the demo market's store as this program writes it
    QByteArray image_;

    QString path() const { return storefixture::databasePath(); }

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("VELKORA_TEST_TMP")); // never a user's own folder
        QVERIFY(storefixture::generateSmallMarket());
        QFile db(path());
        QVERIFY(db.open(QIODevice::ReadOnly));
        written_ = db.readAll();
        std::shared_ptr<const MarketDatabase> store;
        QCOMPARE(MarketDatabase::open(path().toStdString(), store), 0);
        image_ = image(*store);
        QVERIFY(image_.size() > 100000);
    }
    void init() { QVERIFY(writeBytes(path(), written_)); }

    // A store of any version this program knows reads the same market; a
    // version-1 store gets its checksums once, the codes stay numbers.
    void olderStoresReadAlike_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("afterOpen");
        QTest::newRow("version 3, as written now") << 3 << 3;
        QTest::newRow("version 2, the codes as numbers") << 2 << 2;
        QTest::newRow("version 1, without checksums") << 1 << 2;
    }
    void olderStoresReadAlike()
    {
        QFETCH(int, version);
        QFETCH(int, afterOpen);
        QCOMPARE(column(path(), "PRAGMA user_version"), QStringList{"3"});
        QVERIFY(version > 2 || storefixture::toVersion2(path()));
        QVERIFY(version > 1 || storefixture::toVersion1(path()));
        QCOMPARE(column(path(), "SELECT typeof(code) FROM issues LIMIT 1"),
                 QStringList{version == 3 ? "text" : "integer"});
        std::shared_ptr<const MarketDatabase> store;
        QCOMPARE(MarketDatabase::open(path().toStdString(), store), 0);
        QCOMPARE(image(*store), image_);
        QCOMPARE(column(path(), "PRAGMA user_version"), QStringList{QString::number(afterOpen)});
    }

    // The writer keeps each code as its four characters, in code order, and
    // every one reads back under its held number.
    void codesWithLettersReadBack()
    {
        QVERIFY(storefixture::writeLetterMarket(path()));
        QCOMPARE(column(path(), "PRAGMA user_version"), QStringList{"3"});
        QCOMPARE(column(path(), "SELECT code FROM issues ORDER BY code"),
                 (QStringList{"0001", "1301", "130A", "1A00", "9Y99"}));
        QCOMPARE(column(path(), "SELECT code FROM special_widths"), QStringList{"130A"});

        std::shared_ptr<const MarketDatabase> store;
        QCOMPARE(MarketDatabase::open(path().toStdString(), store), 0);
        std::vector<quor::BarRecord> bars(quor::kDayBars);
        int known = 0;
        for (const uint16_t code : quor::codesInOrder()) {
            quor::IndexRecord index{};
            known += store->indexRecord(code, index) == quor::Ok;
        }
        QCOMPARE(known, int(std::size(storefixture::kLetterMarket)));
        for (const storefixture::SmallIssue& issue : storefixture::kLetterMarket) {
            const int code = held(issue.code);
            quor::IndexRecord index{};
            QCOMPARE(store->indexRecord(uint16_t(code), index), 0);
            QCOMPARE(index.DataNo, issue.dataNo);
            char name[21] = {};
            QCOMPARE(store->name(uint16_t(code), name), 0);
            QCOMPARE(QByteArray(name), QByteArray(issue.name));
            QCOMPARE(store->attributes().Attributes[code], issue.attribute);
            for (int period = 1; period <= 3 && issue.dataNo > 0; ++period) {
                uint16_t count = 0;
                QCOMPARE(store->bars(issue.dataNo, period, bars.data(), quor::kDayBars, count), 0);
                const std::vector<quor::BarRecord> expected = storefixture::letterMarketBars(issue.dataNo, period);
                QCOMPARE(int(count), int(expected.size()));
                QVERIFY(std::memcmp(bars.data(), expected.data(), expected.size() * sizeof(quor::BarRecord)) == 0);
            }
        }
        const quor::PriceLimitTable limits = store->priceLimits();
        QCOMPARE(int(limits.SpecialCount), 1);
        QCOMPARE(int(limits.SpecialCode[0]), held(storefixture::kLetterMarketSpecialCode));
        QCOMPARE(int(limits.SpecialWidth[0]), int(storefixture::kLetterMarketSpecialWidth));
        quor::IndexRecord none{};
        QCOMPARE(store->indexRecord(quor::kEmptyCode, none), int(quor::ErrUnknownCode));
    }

    // A schema this program does not know: newer is a newer program's store,
    // none at all is no store.
    void versionDecides_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("result");
        QTest::newRow("version 4") << 4 << int(quor::ErrStoreTooNew);
        QTest::newRow("version 99") << 99 << int(quor::ErrStoreTooNew);
        QTest::newRow("version 0") << 0 << int(quor::ErrDatabaseDamaged);
        QTest::newRow("version -1") << -1 << int(quor::ErrDatabaseDamaged);
    }
    void versionDecides()
    {
        QFETCH(int, version);
        QFETCH(int, result);
        QVERIFY(execSql(path(), qPrintable(QStringLiteral("PRAGMA user_version = %1").arg(version))));
        std::shared_ptr<const MarketDatabase> store;
        QCOMPARE(MarketDatabase::open(path().toStdString(), store), result);
        QVERIFY(!store);
    }

    // A code column that holds what is no code (past the table's check, under
    // a checksum that matches) refuses the store: it is never read as another
    // issue. A held code in its place reads.
    void storedCodeThatIsNoCode_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("result");
        const QString issue = "UPDATE issues SET code = %1 WHERE code = (SELECT max(code) FROM issues)";
        QTest::newRow("lower case") << 3 << issue.arg("'130a'") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("a letter at the third place") << 3 << issue.arg("'13A0'") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("letters at both places") << 3 << issue.arg("'1A0A'") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("an unused letter") << 3 << issue.arg("'130B'") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("five characters") << 3 << issue.arg("'130A0'") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("a number") << 3 << issue.arg("'72'") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("a held code") << 3 << issue.arg("'9Y98'") << int(quor::Ok);
        QTest::newRow("a special width's code")
            << 3 << "INSERT INTO special_widths VALUES('ABCD', 5)" << int(quor::ErrDatabaseDamaged);
        QTest::newRow("version 2, a letter code's number")
            << 2 << issue.arg(held("130A")) << int(quor::ErrDatabaseDamaged);
        QTest::newRow("version 2, the empty slot")
            << 2 << issue.arg(quor::kEmptyCode) << int(quor::ErrDatabaseDamaged);
        QTest::newRow("version 2, a four-digit code") << 2 << issue.arg(9999) << int(quor::Ok);
    }
    void storedCodeThatIsNoCode()
    {
        QFETCH(int, version);
        QFETCH(QString, sql);
        QFETCH(int, result);
        QVERIFY(version == 3 || storefixture::toVersion2(path()));
        QVERIFY(execSql(path(), qPrintable("PRAGMA ignore_check_constraints = ON;" + sql), true));
        std::shared_ptr<const MarketDatabase> store;
        QCOMPARE(MarketDatabase::open(path().toStdString(), store), result);
    }
};

QTEST_GUILESS_MAIN(TestQuorStdStoreVersions)
#include "tst_QuorStdStoreVersions.moc"
