/*
 * Computes and writes the checksums of market.db. Per-row bar checksums are computed inside SQLite
 * through a registered SQL function, and per-table checksums by hashing every column of every row
 * of the checked tables. upgradeToChecksums ties these together inside one write transaction: it
 * registers the function, adds and fills the bars column, then writes the table checksums and the
 * new user_version. The function must be registered on the same connection before the UPDATE that
 * calls it.
 */
#include "StoreChecksums.h"

#include <cstring>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "StoreSchema.h"

namespace quorstd {

namespace {

void hashValue(RowHasher& hasher, sqlite3_stmt* q, int column)
{
    // Each storage class goes to its own RowHasher call, so an integer and the same digits stored
    // as text hash apart, as does a NULL and an empty blob.
    switch (sqlite3_column_type(q, column)) {
    case SQLITE_INTEGER: hasher.integer(sqlite3_column_int64(q, column)); break;
    case SQLITE_FLOAT: hasher.real(sqlite3_column_double(q, column)); break;
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(q, column); // before its size, as SQLite asks
        hasher.blob(data, sqlite3_column_bytes(q, column));
        break;
    }
    case SQLITE_TEXT: {
        const void* data = sqlite3_column_text(q, column);
        hasher.text(data, sqlite3_column_bytes(q, column));
        break;
    }
    default: hasher.null(); break;
    }
}

void barsChecksumFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // The row id goes into the hash with the blob, so an intact blob copied to another row no
    // longer matches that row's checksum.
    const int64_t id = sqlite3_value_int64(args[0]);
    const void* blob = sqlite3_value_blob(args[1]);
    const int bytes = sqlite3_value_bytes(args[1]);
    // A negative byte count is clamped to zero, so a NULL blob hashes as an empty one.
    sqlite3_result_int64(context, storedChecksum(barsChecksum(id, blob, size_t(bytes > 0 ? bytes : 0))));
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

} // namespace

bool tableChecksum(sqlite3* db, const char* table, uint64_t& checksum)
{
    const char* sql = checkedTableSelect(table);
    // A table with no checked SELECT gives false without touching the database.
    if (!sql)
        return false;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) {
        sqlite3_finalize(q);
        return false;
    }
    RowHasher hasher;
    const int columns = sqlite3_column_count(q);
    int rc;
    // The row loop ends on the first result other than SQLITE_ROW. The digest is still stored, but
    // only SQLITE_DONE makes the result true, so a read cut short by an error is reported as a
    // failure.
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            hashValue(hasher, q, c);
    sqlite3_finalize(q);
    checksum = hasher.digest();
    return rc == SQLITE_DONE;
}

bool writeTableChecksums(sqlite3* db)
{
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO checksums(name, value) VALUES(?1, ?2)", -1, &insert,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(insert);
        return false;
    }
    bool ok = true;
    // Stops at the first table that cannot be hashed or written, leaving ok false.
    for (const char* table : kCheckedTables) {
        uint64_t checksum = 0;
        ok = ok && tableChecksum(db, table, checksum);
        if (!ok)
            break;
        // SQLITE_STATIC is enough because the names in kCheckedTables are string literals that
        // outlive the statement.
        sqlite3_bind_text(insert, 1, table, -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, storedChecksum(checksum));
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // Reset so the same prepared statement can be bound and stepped again for the next table.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

bool registerChecksumFunction(sqlite3* db)
{
    return sqlite3_create_function(db, "velkora_bars_checksum", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   barsChecksumFunction, nullptr, nullptr)
           == SQLITE_OK;
}

int upgradeToChecksums(sqlite3* db)
{
    // BEGIN IMMEDIATE takes the write lock before user_version is read. The version check and
    // every change below therefore happen under one lock.
    if (!registerChecksumFunction(db) || !exec(db, "BEGIN IMMEDIATE"))
        return sqlite3_errcode(db);
    // Another process may have upgraded it since the caller looked.
    sqlite3_stmt* version = nullptr;
    int current = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK
        && sqlite3_step(version) == SQLITE_ROW)
        current = sqlite3_column_int(version, 0);
    sqlite3_finalize(version);
    if (current == kChecksumsVersion) {
        exec(db, "ROLLBACK");
        return SQLITE_OK;
    }
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(kChecksumsVersion);
    // Only a version-1 store is upgraded. Any other version fails here with no SQLite error set,
    // which the rc mapping below turns into SQLITE_CORRUPT.
    const bool ok = current == 1
                    && exec(db, "ALTER TABLE bars ADD COLUMN checksum INTEGER NOT NULL DEFAULT 0")
                    && exec(db, "UPDATE bars SET checksum = velkora_bars_checksum(id, bars)")
                    && exec(db, checksumsTableSql()) && writeTableChecksums(db)
                    && exec(db, setVersion.c_str()) && exec(db, "COMMIT");
    if (!ok) {
        const int rc = sqlite3_errcode(db);
        exec(db, "ROLLBACK");
        // Never returns SQLITE_OK for a failed upgrade, even when SQLite itself reported no error.
        return rc == SQLITE_OK ? SQLITE_CORRUPT : rc;
    }
    return SQLITE_OK;
}

} // namespace quorstd
