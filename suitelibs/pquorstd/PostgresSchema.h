// The market store on a PostgreSQL server: the same rows as market.db
// (StoreSchema.h), with the same bar and table checksums, the codes as their
// four characters (text, "C" order: code order), every other integer a
// bigint, and one row of store_meta:
//
//   store_meta(only boolean PRIMARY KEY,  -- true: a single row
//              version bigint,            -- kPostgresSchemaVersion when written
//              generation bigint,         -- one more with every market put in place
//              imported boolean)          -- written by an import or an update
//
// Version 1 kept the codes as bigint 0..9999 (four-digit codes only); it is
// still read as it is, and the next writer upgrades it once. A newer version
// is another program's: neither read nor written (ErrStoreTooNew).
//
// A writer puts a whole market in place in one transaction, so readers see
// the old market or the new one; a reader reads all of one market through
// one snapshot. The writer makes the schema, and upgrades an older one once.
#pragma once

#include <cstdint>

namespace quorstd {

constexpr int kPostgresSchemaVersion = 2;
// The first version with text codes.
constexpr int kPostgresTextCodesVersion = 2;

// Every table of the store, as postgresSchemaSql() makes them.
constexpr const char* kPostgresTables[] = {"store_meta", "issues", "bars", "trading_dates",
                                           "price_bands", "special_widths", "checksums"};

// Two writers of one server are kept apart by this advisory lock ("VKWR").
constexpr int64_t kWriterLockKey = 0x564B5752;

// The statements that make an empty store of kPostgresSchemaVersion.
const char* postgresSchemaSql();

// The statements that turn a version-1 store into version 2 (the codes from
// bigint to their text), for the writer's transaction.
const char* postgresTextCodesUpgradeSql();

} // namespace quorstd
