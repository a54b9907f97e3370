// Checksums of market.db (version 2 on): every bar series carries the XXH3 hash of
// its blob, seeded with its row id, so that a blob read back from a damaged
// file, or moved to another row, is told apart from real bars. The small tables
// read whole at open carry one hash per table in `checksums`, so a changed,
// lost or added row is noticed too, the codes with it (as the numbers of
// version 2, as the text of version 3). XXH3 verifies a 14 KB series in well
// under a microsecond.
#pragma once

#include <cstddef>
#include <cstdint>

#include "StoreHash.h"

struct sqlite3;

namespace quorstd {

// The tables whose rows the table checksums cover, in their primary key order.
constexpr const char* kCheckedTables[] = {"issues", "trading_dates", "price_bands", "special_widths"};

// Hashes every row of one of kCheckedTables, column by column, in primary key
// order. False when the table cannot be read.
bool tableChecksum(sqlite3* db, const char* table, uint64_t& checksum);

// Writes the checksum of every table of kCheckedTables into `checksums`.
bool writeTableChecksums(sqlite3* db);

// Registers velkora_bars_checksum(id, blob) on the connection, for the upgrade.
bool registerChecksumFunction(sqlite3* db);

// Turns a version-1 store into version 2 in one transaction: the bars get their
// checksums, the tables theirs; the codes stay numbers. A store already at
// version 2 is left alone.
// Result 0, or the SQLite error.
int upgradeToChecksums(sqlite3* db);

} // namespace quorstd
