#include "StoreSchema.h"

#include <cstring>

namespace quorstd {

const char* schemaSql()
{
    // A 16 KiB page holds a whole 1000-bar blob without overflow pages.
    return "PRAGMA page_size = 16384;"
           "CREATE TABLE issues("
           " code INTEGER PRIMARY KEY CHECK (code BETWEEN 0 AND 48000),"
           " data_no INTEGER NOT NULL,"
           " name BLOB NOT NULL,"
           " attribute INTEGER NOT NULL,"
           " unit_exponent INTEGER NOT NULL,"
           " unit_digit INTEGER NOT NULL,"
           " price_scale INTEGER NOT NULL);"
           "CREATE TABLE bars("
           " id INTEGER PRIMARY KEY,"
           " data_no INTEGER NOT NULL,"
           " period INTEGER NOT NULL CHECK (period BETWEEN 1 AND 3),"
           " bars BLOB NOT NULL,"
           " checksum INTEGER NOT NULL,"
           " CHECK (id = data_no * 4 + period));"
           "CREATE TABLE trading_dates("
           " period INTEGER NOT NULL, pos INTEGER NOT NULL, date INTEGER NOT NULL,"
           " PRIMARY KEY(period, pos)) WITHOUT ROWID;"
           "CREATE TABLE price_bands("
           " band_set INTEGER NOT NULL, pos INTEGER NOT NULL,"
           " bound INTEGER NOT NULL, width INTEGER NOT NULL,"
           " PRIMARY KEY(band_set, pos)) WITHOUT ROWID;"
           "CREATE TABLE special_widths(code INTEGER PRIMARY KEY, width INTEGER NOT NULL);"
           "CREATE TABLE checksums(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
           "PRAGMA user_version = 2;";
}

const char* checksumsTableSql() { return "CREATE TABLE checksums(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"; }

const char* checkedTableSelect(const char* table)
{
    if (std::strcmp(table, "issues") == 0)
        return "SELECT code, data_no, name, attribute, unit_exponent, unit_digit, price_scale"
               " FROM issues ORDER BY code";
    if (std::strcmp(table, "trading_dates") == 0)
        return "SELECT period, pos, date FROM trading_dates ORDER BY period, pos";
    if (std::strcmp(table, "price_bands") == 0)
        return "SELECT band_set, pos, bound, width FROM price_bands ORDER BY band_set, pos";
    if (std::strcmp(table, "special_widths") == 0)
        return "SELECT code, width FROM special_widths ORDER BY code";
    return nullptr;
}

} // namespace quorstd
