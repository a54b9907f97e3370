/*
 * Finds which store tables a PostgreSQL database lacks, and reads one checked table's rows while
 * hashing each column as it arrives. missingTables sends a single query over kPostgresTables and
 * returns the absent names in that list's order; missingTablesText turns such a list into a
 * message. readCheckedTable gets the table's select from checkedTableSelect and checks the column
 * count and the type of any `code` column. It then decodes each row into a CheckedRow for the
 * caller's callback while feeding RowHasher, and hands out the digest only when every row passed.
 */
#include "PostgresTables.h"

#include <array>
#include <cstring>
#include <string_view>

#include "PostgresSchema.h"
#include "StoreHash.h"
#include "StoreSchema.h"
#include "quor/quorerrors.h"

namespace quorstd {

namespace {

// The type OIDs PostgreSQL's catalog gives bytea, bigint and text, compared against PQftype to
// tell the binary result columns apart.
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;

} // namespace

int missingTables(pg::Connection& conn, pg::Timeout timeout, std::vector<std::string>& missing)
{
    // Cleared first, so a failed query leaves an empty list rather than an earlier call's names.
    missing.clear();
    // to_regclass asks for no privilege on the table: a role that may not
    // read it still learns that it is there.
    std::string sql = "SELECT name FROM unnest(ARRAY[";
    const char* separator = "";
    for (const char* table : kPostgresTables) {
        sql += std::string(separator) + "'" + table + "'";
        separator = ", ";
    }
    // WITH ORDINALITY numbers the array elements, so ORDER BY pos returns the missing names in
    // kPostgresTables order: with only bars and checksums absent the rows are bars, then
    // checksums.
    sql += "]) WITH ORDINALITY AS t(name, pos) WHERE to_regclass(name) IS NULL ORDER BY pos";
    pg::Result rows;
    if (int rc = conn.exec(sql, timeout, &rows); rc != quor::Ok)
        return rc;
    for (int r = 0, n = PQntuples(rows.get()); r < n; ++r)
        missing.emplace_back(PQgetvalue(rows.get(), r, 0));
    return quor::Ok;
}

std::string missingTablesText(const std::vector<std::string>& missing)
{
    if (missing.size() == 1)
        return "the table " + missing.front() + " is missing";
    // Two or more names are joined with commas: {"bars", "checksums"} gives "the tables bars,
    // checksums are missing".
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    return "the tables " + names + " are missing";
}

int readCheckedTable(pg::Connection& conn, const char* table, bool textCodes, pg::Timeout timeout,
                     const std::function<bool(const CheckedRow&)>& row, uint64_t& checksum)
{
    const char* sql = checkedTableSelect(table);
    // A table name with no select statement is reported as damage, not as a bad argument.
    if (!sql)
        return quor::ErrDatabaseDamaged;
    pg::Result rows;
    // The rows come back in binary, so a bigint arrives as 8 big-endian bytes; that is why the
    // lengths below are checked against 8.
    if (int rc = conn.execParams(sql, 0, nullptr, nullptr, nullptr, true, timeout, rows); rc != quor::Ok)
        return rc;
    const int columns = PQnfields(rows.get());
    // CheckedRow has seven values and isCode seven slots; a wider result would index past both.
    if (columns > 7)
        return quor::ErrDatabaseDamaged;
    // The code column is found by name once per result. Its type must match the store's version,
    // text when textCodes and bigint before; the other type means the version row and the table
    // disagree.
    std::array<bool, 7> isCode{};
    for (int c = 0; c < columns; ++c) {
        isCode[size_t(c)] = std::strcmp(PQfname(rows.get(), c), "code") == 0;
        if (isCode[size_t(c)] && PQftype(rows.get(), c) != (textCodes ? kTextOid : kInt8Oid))
            return quor::ErrDatabaseDamaged;
    }
    RowHasher hasher;
    for (int r = 0, n = PQntuples(rows.get()); r < n; ++r) {
        CheckedRow values;
        int column = 0;
        // `column` advances for every result column, the bytea included, so values[i] stays at the
        // table's position i.
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(rows.get(), r, c))
                return quor::ErrDatabaseDamaged;
            const char* value = PQgetvalue(rows.get(), r, c);
            const int length = PQgetlength(rows.get(), r, c);
            const Oid type = PQftype(rows.get(), c);
            if (isCode[size_t(c)]) {
                // Hashed as stored, so the checksum is the file's over the same rows.
                int code;
                if (textCodes) {
                    code = storedTextCode(std::string_view(value, size_t(length)));
                    hasher.text(value, length);
                } else {
                    if (length != 8)
                        return quor::ErrDatabaseDamaged;
                    const int64_t stored = pg::bigEndian64(value);
                    code = storedIntegerCode(stored);
                    hasher.integer(stored);
                }
                // A negative code means the stored value names no code this program holds.
                if (code < 0)
                    return quor::ErrDatabaseDamaged;
                values.values[column++] = code;
            } else if (type == kInt8Oid && length == 8) {
                values.values[column++] = pg::bigEndian64(value);
                hasher.integer(values.values[column - 1]);
            } else if (type == kByteaOid && !values.bytes) {
                values.bytes = value;
                values.byteCount = length;
                ++column; // keeps the integers at the positions the table gives them
                hasher.blob(value, length);
            } else {
                return quor::ErrDatabaseDamaged;
            }
        }
        // Without a callback the rows are only hashed. A callback returning false ends the read as
        // damage.
        if (row && !row(values))
            return quor::ErrDatabaseDamaged;
    }
    // checksum is written only on success; every early return leaves the caller's value untouched.
    checksum = hasher.digest();
    return quor::Ok;
}

} // namespace quorstd
