#include "PostgresSchema.h"

namespace quorstd {

const char* postgresSchemaSql()
{
    return "CREATE TABLE store_meta("
           " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
           " version bigint NOT NULL, generation bigint NOT NULL, imported boolean NOT NULL);"
           "CREATE TABLE issues("
           " code bigint PRIMARY KEY CHECK (code BETWEEN 0 AND 48000),"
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
           "CREATE TABLE special_widths(code bigint PRIMARY KEY, width bigint NOT NULL);"
           "CREATE TABLE checksums(name text PRIMARY KEY, value bigint NOT NULL);"
           "INSERT INTO store_meta(version, generation, imported) VALUES(1, 0, false);";
}

} // namespace quorstd
