#include "StoreSchema.h"

#include <cstring>

#include "quor/issuecode.h"

namespace quorstd {

// Four characters, digits at the first and third place, a digit or one of the
// code letters at the second and fourth, not letters at both (as
// quor::parseIssueCode takes them). GLOB tells case apart.
#define CODE_TEXT_CHECK                                                                                      \
    "typeof(code) = 'text' AND code GLOB '[0-9][0-9ACDFGHJKLMNPRSTUWXY][0-9][0-9ACDFGHJKLMNPRSTUWXY]'"      \
    " AND NOT code GLOB '?[^0-9]?[^0-9]'"

const char* schemaSql()
{
    // A 16 KiB page holds a whole 1000-bar blob without overflow pages. The
    // code tables are kept in code order (WITHOUT ROWID), so that reading them
    // whole at the open is one scan, not a look-up per row through an index.
    return "PRAGMA page_size = 16384;"
           "CREATE TABLE issues("
           " code TEXT PRIMARY KEY NOT NULL CHECK (" CODE_TEXT_CHECK "),"
           " data_no INTEGER NOT NULL,"
           " name BLOB NOT NULL,"
           " attribute INTEGER NOT NULL,"
           " unit_exponent INTEGER NOT NULL,"
           " unit_digit INTEGER NOT NULL,"
           " price_scale INTEGER NOT NULL) WITHOUT ROWID;"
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
           "CREATE TABLE special_widths("
           " code TEXT PRIMARY KEY NOT NULL CHECK (" CODE_TEXT_CHECK "),"
           " width INTEGER NOT NULL) WITHOUT ROWID;"
           "CREATE TABLE checksums(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
           "PRAGMA user_version = 3;";
}
#undef CODE_TEXT_CHECK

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

int storedTextCode(std::string_view text)
{
    if (text.size() != size_t(quor::kCodeTextLength))
        return -1; // the five-character form of the data service is no stored code
    const quor::ParsedCode parsed = quor::parseIssueCode(text);
    return parsed.form == quor::CodeForm::Code ? parsed.code : -1;
}

int storedIntegerCode(int64_t value) { return value >= 0 && value < quor::kFourDigitCodes ? int(value) : -1; }

} // namespace quorstd
