#include "StoreChecksums.h"

#include <cstring>
#include <memory>
#include <string>

#include <sqlite3.h>
#include <xxhash.h>

#include "StoreSchema.h"

namespace quorstd {

namespace {

// The columns of each checked table in primary key order.
const char* orderedSelect(const std::string& table)
{
    if (table == "issues")
        return "SELECT code, data_no, name, attribute, unit_exponent, unit_digit, price_scale"
               " FROM issues ORDER BY code";
    if (table == "trading_dates")
        return "SELECT period, pos, date FROM trading_dates ORDER BY period, pos";
    if (table == "price_bands")
        return "SELECT band_set, pos, bound, width FROM price_bands ORDER BY band_set, pos";
    if (table == "special_widths")
        return "SELECT code, width FROM special_widths ORDER BY code";
    return nullptr;
}

void hashValue(XXH3_state_t* state, sqlite3_stmt* q, int column)
{
    const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(q, column));
    XXH3_64bits_update(state, &type, 1);
    if (type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(q, column);
        XXH3_64bits_update(state, &v, sizeof v);
    } else if (type == SQLITE_BLOB || type == SQLITE_TEXT) {
        const void* data = type == SQLITE_BLOB ? sqlite3_column_blob(q, column) : sqlite3_column_text(q, column);
        const int64_t bytes = sqlite3_column_bytes(q, column);
        XXH3_64bits_update(state, &bytes, sizeof bytes);
        if (data && bytes > 0)
            XXH3_64bits_update(state, data, size_t(bytes));
    } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(q, column);
        XXH3_64bits_update(state, &v, sizeof v);
    }
}

struct StateDeleter {
    void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
};

void barsChecksumFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    const int64_t id = sqlite3_value_int64(args[0]);
    const void* blob = sqlite3_value_blob(args[1]);
    const int bytes = sqlite3_value_bytes(args[1]);
    sqlite3_result_int64(context, storedChecksum(barsChecksum(id, blob, size_t(bytes > 0 ? bytes : 0))));
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

} // namespace

uint64_t barsChecksum(int64_t rowId, const void* blob, size_t bytes)
{
    return XXH3_64bits_withSeed(bytes ? blob : "", bytes, uint64_t(rowId));
}

bool tableChecksum(sqlite3* db, const char* table, uint64_t& checksum)
{
    const char* sql = orderedSelect(table);
    if (!sql)
        return false;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) {
        sqlite3_finalize(q);
        return false;
    }
    std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    XXH3_64bits_reset(state.get());
    const int columns = sqlite3_column_count(q);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            hashValue(state.get(), q, c);
    sqlite3_finalize(q);
    checksum = XXH3_64bits_digest(state.get());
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
    for (const char* table : kCheckedTables) {
        uint64_t checksum = 0;
        ok = ok && tableChecksum(db, table, checksum);
        if (!ok)
            break;
        sqlite3_bind_text(insert, 1, table, -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, storedChecksum(checksum));
        ok = sqlite3_step(insert) == SQLITE_DONE;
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
    if (!registerChecksumFunction(db) || !exec(db, "BEGIN IMMEDIATE"))
        return sqlite3_errcode(db);
    // Another process may have upgraded it since the caller looked.
    sqlite3_stmt* version = nullptr;
    int current = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK
        && sqlite3_step(version) == SQLITE_ROW)
        current = sqlite3_column_int(version, 0);
    sqlite3_finalize(version);
    if (current == kSchemaVersion) {
        exec(db, "ROLLBACK");
        return SQLITE_OK;
    }
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    const bool ok = current == 1
                    && exec(db, "ALTER TABLE bars ADD COLUMN checksum INTEGER NOT NULL DEFAULT 0")
                    && exec(db, "UPDATE bars SET checksum = velkora_bars_checksum(id, bars)")
                    && exec(db, checksumsTableSql()) && writeTableChecksums(db)
                    && exec(db, setVersion.c_str()) && exec(db, "COMMIT");
    if (!ok) {
        const int rc = sqlite3_errcode(db);
        exec(db, "ROLLBACK");
        return rc == SQLITE_OK ? SQLITE_CORRUPT : rc;
    }
    return SQLITE_OK;
}

} // namespace quorstd
