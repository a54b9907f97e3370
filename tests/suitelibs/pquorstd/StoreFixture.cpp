/*
 * Prepares market stores for the store tests: a seeded demo market under the data root, rewrites
 * of such a store into the older schema versions 2 and 1 through raw SQL, and a small hand-built
 * market with letter codes written through StoreWriter. The downgrades run in order, since
 * toVersion1 builds on toVersion2.
 */
#include "StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "DemoMarket.h"
#include "PriceBands.h"
#include "StoreChecksums.h"
#include "StoreWriter.h"
#include "quor/issuecode.h"

namespace storefixture {

QString dataRoot()
{
    // If XDG_DATA_HOME is unset, the path becomes /Velkora at the filesystem root.
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velkora");
}

QString databasePath()
{
    return dataRoot() + QStringLiteral("/market.db");
}

bool generateSmallMarket(uint64_t seed, const QString& folder)
{
    demo::DemoOptions options;
    options.seed = seed;
    options.issues = 200;
    options.days = 300;
    // The folder name is converted to the local 8-bit encoding for the path.
    return demo::generateDemoMarket(QFile::encodeName(folder).toStdString(), options);
}

namespace {

// sql, then (when asked) the table checksums of the rows as they are then, then after.
bool execOn(const QString& path, const char* sql, bool checksums = false, const char* after = "")
{
    // The steps short-circuit, so a failure skips the rest. The checksums are written after sql
    // and before after. Closing with a transaction still open rolls it back and leaves the file
    // unchanged.
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK
                    && (!checksums || quorstd::writeTableChecksums(db))
                    && sqlite3_exec(db, after, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// Inside one transaction, the issues and special_widths tables are rebuilt with their codes cast
// to integers, so a code of '0001' becomes 1. The checksums are then written over those integer
// rows. COMMIT comes before VACUUM because VACUUM cannot run inside a transaction.
bool toVersion2(const QString& path)
{
    // The tables as version 2 made them (its schema text), the rows copied.
    return execOn(path,
                  "BEGIN;"
                  "ALTER TABLE issues RENAME TO issues_text;"
                  "CREATE TABLE issues("
                  " code INTEGER PRIMARY KEY CHECK (code BETWEEN 0 AND 9999),"
                  " data_no INTEGER NOT NULL,"
                  " name BLOB NOT NULL,"
                  " attribute INTEGER NOT NULL,"
                  " unit_exponent INTEGER NOT NULL,"
                  " unit_digit INTEGER NOT NULL,"
                  " price_scale INTEGER NOT NULL);"
                  "INSERT INTO issues SELECT CAST(code AS INTEGER), data_no, name, attribute, unit_exponent,"
                  " unit_digit, price_scale FROM issues_text;"
                  "DROP TABLE issues_text;"
                  "ALTER TABLE special_widths RENAME TO special_widths_text;"
                  "CREATE TABLE special_widths(code INTEGER PRIMARY KEY, width INTEGER NOT NULL);"
                  "INSERT INTO special_widths SELECT CAST(code AS INTEGER), width FROM special_widths_text;"
                  "DROP TABLE special_widths_text;"
                  "PRAGMA user_version = 2;",
                  true, "COMMIT; VACUUM;");
}

bool toVersion1(const QString& path)
{
    // The schema 2 store is made first. Then the per-series checksum column and the checksums
    // table are dropped, outside any explicit transaction.
    return toVersion2(path)
           && execOn(path, "ALTER TABLE bars DROP COLUMN checksum; DROP TABLE checksums; PRAGMA user_version = 1;");
}

std::vector<quor::BarRecord> letterMarketBars(int dataNo, int period)
{
    std::vector<quor::BarRecord> bars;
    for (int i = 0; i < 3; ++i) {
        // For dataNo 3, period 2 and i 1 the price is 3210, which gives 3210, 3215, 3205, 3211 and
        // 101 in the first five fields, so every series and bar has distinct values.
        const auto price = uint16_t(dataNo * 1000 + period * 100 + i * 10);
        bars.push_back({price, uint16_t(price + 5), uint16_t(price - 5), uint16_t(price + 1), uint16_t(100 + i), 0});
    }
    return bars;
}

bool writeLetterMarket(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    marketfiles::StoreWriter store;
    if (!store.create(QFile::encodeName(path).toStdString(), marketfiles::StoreWriter::kImportedStoreId)
        || !store.addDates(1, {20250108, 20250107, 20250106}) || !store.addDates(2, {20250106, 20241230, 20241223})
        || !store.addDates(3, {20250106, 20241202, 20241101}) || !store.addBands(1, marketfiles::tokyoBands())
        || !store.addSpecialWidth(uint16_t(quor::parseIssueCode(kLetterMarketSpecialCode).code),
                                  kLetterMarketSpecialWidth))
        return false;
    for (const SmallIssue& issue : kLetterMarket) {
        // An issue with DataNo 0, such as 9Y99, gets no series. Its bars go in before its issue
        // row.
        for (int period = 1; period <= 3 && issue.dataNo > 0; ++period) {
            const std::vector<quor::BarRecord> bars = letterMarketBars(issue.dataNo, period);
            if (!store.addBars(issue.dataNo, period, bars.data(), bars.size()))
                return false;
        }
        marketfiles::StoreIssue stored;
        stored.code = uint16_t(quor::parseIssueCode(issue.code).code);
        stored.dataNo = issue.dataNo;
        stored.name = issue.name;
        stored.attribute = issue.attribute;
        if (!store.addIssue(stored))
            return false;
    }
    // Any failed step returns before this commit.
    return store.commit();
}

} // namespace storefixture
