#include "PostgresSchema.h"

namespace quorstd {

// Four characters, digits at the first and third place, a digit or one of the
// code letters at the second and fourth, not letters at both (as
// quor::parseIssueCode takes them).
#define PG_CODE_TEXT_CHECK                                                                                   \
    "code ~ '^[0-9][0-9ACDFGHJKLMNPRSTUWXY][0-9][0-9ACDFGHJKLMNPRSTUWXY]$'"                                  \
    " AND code !~ '^.[^0-9].[^0-9]$'"

const char* postgresSchemaSql()
{
    return "CREATE TABLE store_meta("
           " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
           " version bigint NOT NULL, generation bigint NOT NULL, imported boolean NOT NULL);"
           "CREATE TABLE issues("
           " code text COLLATE \"C\" PRIMARY KEY CONSTRAINT issues_code_check CHECK (" PG_CODE_TEXT_CHECK "),"
           " data_no bigint NOT NULL, name bytea NOT NULL, attribute bigint NOT NULL,"
           " unit_exponent bigint NOT NULL, unit_digit bigint NOT NULL, price_scale bigint NOT NULL);"
           "CREATE TABLE bars("
           " id bigint PRIMARY KEY, data_no bigint NOT NULL,"
           " period bigint NOT NULL CHECK (period BETWEEN 1 AND 3),"
           " bars bytea NOT NULL, checksum bigint NOT NULL,"
           " CHECK (id = data_no * 4 + period));"
           // Series are read far more often than written: no compression to undo.
           "ALTER TABLE bars ALTER COLUMN bars SET STORAGE EXTERNAL;"
           "CREATE TABLE trading_dates(period bigint NOT NULL, pos bigint NOT NULL, date bigint NOT NULL,"
           " PRIMARY KEY(period, pos));"
           "CREATE TABLE price_bands(band_set bigint NOT NULL, pos bigint NOT NULL,"
           " bound bigint NOT NULL, width bigint NOT NULL, PRIMARY KEY(band_set, pos));"
           "CREATE TABLE special_widths("
           " code text COLLATE \"C\" PRIMARY KEY CONSTRAINT special_widths_code_check CHECK (" PG_CODE_TEXT_CHECK "),"
           " width bigint NOT NULL);"
           "CREATE TABLE checksums(name text PRIMARY KEY, value bigint NOT NULL);"
           "INSERT INTO store_meta(version, generation, imported) VALUES(2, 0, false);";
}

const char* postgresTextCodesUpgradeSql()
{
    // Version 1's check on issues.code compares numbers: it goes before the
    // type changes. The four digits of a number are its text.
    return "ALTER TABLE issues DROP CONSTRAINT IF EXISTS issues_code_check;"
           "ALTER TABLE issues ALTER COLUMN code TYPE text COLLATE \"C\" USING lpad(code::text, 4, '0'),"
           " ADD CONSTRAINT issues_code_check CHECK (" PG_CODE_TEXT_CHECK ");"
           "ALTER TABLE special_widths DROP CONSTRAINT IF EXISTS special_widths_code_check;"
           "ALTER TABLE special_widths ALTER COLUMN code TYPE text COLLATE \"C\" USING lpad(code::text, 4, '0'),"
           " ADD CONSTRAINT special_widths_code_check CHECK (" PG_CODE_TEXT_CHECK ");"
           "UPDATE store_meta SET version = 2;";
}
#undef PG_CODE_TEXT_CHECK

} // namespace quorstd
