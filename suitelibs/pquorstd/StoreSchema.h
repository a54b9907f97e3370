// Layout of market.db, the one SQLite database of the store, directly under
// DataRoot. Version 3 (PRAGMA user_version = 3):
//
//   issues(code TEXT PRIMARY KEY,         -- the code's four characters: "7203", "130A"
//          data_no INTEGER NOT NULL,      -- >= 1: the issue has bars; 0 = none
//          name BLOB NOT NULL,            -- CP932, at most 20 bytes
//          attribute INTEGER NOT NULL,    -- signed market attribute, -128..127
//          unit_exponent INTEGER NOT NULL,-- 0..6, 255 = take unit_digit
//          unit_digit INTEGER NOT NULL,   -- ASCII code of the unit digit
//          price_scale INTEGER NOT NULL)  -- 255 = none
//          WITHOUT ROWID                  -- stored in code order: read whole in one scan
//   bars(id INTEGER PRIMARY KEY,          -- data_no * 4 + period
//        data_no INTEGER NOT NULL, period INTEGER NOT NULL, -- 1 day, 2 week, 3 month
//        bars BLOB NOT NULL,              -- packed 14-byte BarRecords, newest first;
//                                         -- bar i falls on date i of the period
//        checksum INTEGER NOT NULL)       -- XXH3 of the blob seeded with id (StoreChecksums.h)
//   trading_dates(period INTEGER, pos INTEGER, date INTEGER,  -- period 1..4, pos 0 = newest
//                 PRIMARY KEY(period, pos)) WITHOUT ROWID     -- date YYYYMMDD
//   price_bands(band_set INTEGER, pos INTEGER, bound INTEGER, width INTEGER,
//               PRIMARY KEY(band_set, pos)) WITHOUT ROWID     -- band_set 1 or 2, pos 0..29
//   special_widths(code TEXT PRIMARY KEY, width INTEGER NOT NULL) WITHOUT ROWID -- at most 10 rows
//   checksums(name TEXT PRIMARY KEY, value INTEGER NOT NULL) -- one per table above
//
// Older stores are read as they are: version 2 kept both code columns as
// INTEGER 0..9999 (four-digit codes only), version 1 lacked the checksums too
// and is upgraded to version 2 once when opened. A newer version is another
// program's (ErrStoreTooNew). The text code sorts in code order ("1309" <
// "130A" < "1310"), so a table's rows keep their order in either version.
//
// One blob per issue and period keeps a bar query to a single rowid look-up;
// the rest is small and read into memory when the store opens.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorstd {

constexpr int kSchemaVersion = 3;
// The first version with checksums, the one a version-1 store is upgraded to.
constexpr int kChecksumsVersion = 2;
// The first version that keeps the codes as text.
constexpr int kTextCodesVersion = 3;
constexpr const char* kDatabaseFileName = "market.db";
// PRAGMA application_id of a market.db the importer or the updater wrote ("VKIM").
constexpr int32_t kImportedStoreId = 0x564B494D;

enum BarPeriod : int { PeriodDay = 1, PeriodWeek = 2, PeriodMonth = 3 };

inline int64_t barsRowId(int dataNo, int period) { return int64_t(dataNo) * 4 + period; }

// The statements that create an empty database of kSchemaVersion (page size first).
const char* schemaSql();
// The table of table checksums, also added by the upgrade from version 1.
const char* checksumsTableSql();

// Every row of a checked table (StoreChecksums.h) in primary key order, its
// columns in the order the table checksum takes them; null for other names.
// Both stores answer it alike.
const char* checkedTableSelect(const char* table);

// The held number of a stored code: its four characters where a store keeps
// text, a number 0..9999 where an older one keeps integers. -1 for anything
// else, which no writer stores: the store is damaged.
int storedTextCode(std::string_view text);
int storedIntegerCode(int64_t value);

} // namespace quorstd
