// The server store's small tables read in primary key order, each hashed as
// it comes (the same hash as market.db's table checksums), for the reader
// that loads them and the writer that records their checksums.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PgConnection.h"

namespace quorstd {

// One row of a checked table: its bigint columns as integers, its code as
// the held number, and its one bytea (the issues' name) as bytes.
struct CheckedRow {
    int64_t values[7] = {};
    const char* bytes = nullptr;
    int byteCount = 0;
};

// Reads every row of table (one of kCheckedTables), hands each to `row` when
// given (false stops: ErrDatabaseDamaged) and its hash to checksum. The
// column `code` is text from kPostgresTextCodesVersion on (textCodes), a
// bigint before; a code of the other type or none this program holds is
// damage. Ok or the store's code.
int readCheckedTable(pg::Connection& conn, const char* table, bool textCodes, pg::Timeout timeout,
                     const std::function<bool(const CheckedRow&)>& row, uint64_t& checksum);

// The store's tables (kPostgresTables) the database lacks, in that order:
// all of them in an empty database, none in a whole store. Ok or the store's code.
int missingTables(pg::Connection& conn, pg::Timeout timeout, std::vector<std::string>& missing);

// "the table checksums is missing" / "the tables a, b are missing".
std::string missingTablesText(const std::vector<std::string>& missing);

} // namespace quorstd
