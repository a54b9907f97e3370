/*
 * Writes a market to a PostgreSQL store in one transaction that begin() opens and putInPlace()
 * commits. begin() makes, checks or upgrades the schema, deletes the old rows and leaves a binary
 * COPY into bars open. addBars streams into that COPY in chunks, while the other add methods only
 * append rows to in-memory CopyRows buffers. finish() ends the bars COPY, copies each buffered
 * table, reads the tables back for their checksums and updates store_meta. CopyRows builds
 * PostgreSQL's binary COPY layout: a header, rows of length-prefixed fields, then a trailer.
 */
#include "PostgresStoreWriter.h"

#include <cstring>

#include "PostgresSchema.h"
#include "PostgresTables.h"
#include "StoreChecksums.h"
#include "StoreLocation.h"
#include "StoreSchema.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"
#include "suite/StoreErrorText.h"

namespace marketfiles {

namespace {

using namespace std::chrono_literals;

// A whole market is tens of megabytes; a server that stops answering for
// this long is given up (the transaction then ends unwritten).
constexpr quorstd::pg::Timeout kWriteTimeout = 600s;
// Bars are sent once the buffer reaches 1 << 20 = 1048576 bytes, so only about one chunk of bars
// is held at a time.
constexpr size_t kCopyChunk = 1 << 20;

constexpr char kCopySignature[] = "PGCOPY\n\377\r\n";

std::string withoutTrailingSpace(std::string text)
{
    // Only newlines and spaces are stripped, so libpq's reason, which may end in a newline, fits
    // inside one message line.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::string serverRefusal(int code, const std::string& server, const quorstd::pg::Connection& conn)
{
    const std::string text = suite::storeErrorText(code, QString::fromStdString(server)).toStdString();
    const std::string why = withoutTrailingSpace(conn.error());
    // A connection with no reason of its own gives just the store's words for the code.
    return why.empty() ? text : text + ": " + why;
}

PostgresStoreWriter::CopyRows::CopyRows()
{
    // sizeof counts the closing zero, so 11 bytes go out, the signature the binary format begins
    // with.
    data_.append(kCopySignature, sizeof kCopySignature); // with its closing zero byte
    raw32(0); // flags
    raw32(0); // header extension
}

void PostgresStoreWriter::CopyRows::raw32(int32_t value)
{
    // Big-endian, as the format requires: 1 becomes 00 00 00 01.
    const uint32_t v = uint32_t(value);
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    data_.append(bytes, 4);
}

void PostgresStoreWriter::CopyRows::row(int16_t fields)
{
    // The field count as a big-endian 16-bit value: row(5) writes 00 05.
    const char bytes[2] = {char(uint16_t(fields) >> 8), char(fields & 0xff)};
    data_.append(bytes, 2);
}

void PostgresStoreWriter::CopyRows::integer(int64_t value)
{
    // Every integer goes as a length of 8 and eight big-endian bytes, the binary form of an 8-byte
    // integer; -1 becomes 00 00 00 08 then eight ff bytes.
    raw32(8);
    raw32(int32_t(uint64_t(value) >> 32));
    raw32(int32_t(uint64_t(value) & 0xffffffffu));
}

void PostgresStoreWriter::CopyRows::bytes(const void* data, size_t count)
{
    raw32(int32_t(count));
    data_.append(static_cast<const char*>(data), count);
}

// A field count of -1 is the format's trailer; nothing may follow it in the same COPY.
void PostgresStoreWriter::CopyRows::end() { data_.append("\xff\xff", 2); }

bool PostgresStoreWriter::failWith(const std::string& what)
{
    const std::string why = withoutTrailingSpace(conn_.error());
    // Gives for example "cannot write bars (server): reason", the colon part left out when libpq
    // has no reason.
    return fail(what + " (" + server_ + ")" + (why.empty() ? std::string() : ": " + why));
}

bool PostgresStoreWriter::begin(const std::string& conninfo, bool imported)
{
    server_ = quorstd::describeServer(conninfo);
    imported_ = imported;
    if (int rc = conn_.connect(conninfo, 30s); rc != quor::Ok)
        return fail(serverRefusal(rc, server_, conn_));
    std::vector<std::string> missing;
    // SET LOCAL runs inside the transaction just begun, so the 60 s lock timeout holds for every
    // later statement and ends with it.
    if (conn_.exec("BEGIN; SET LOCAL lock_timeout = '60s'", kWriteTimeout) != quor::Ok
        || quorstd::missingTables(conn_, kWriteTimeout, missing) != quor::Ok)
        return failWith("cannot begin writing the store");
    // Tables made here only in an empty database: one that holds some of them
    // is another program's, or a store that lost a part; neither is mended
    // by writing over it.
    if (!missing.empty() && missing.size() != std::size(quorstd::kPostgresTables))
        return fail(serverRefusal(quor::ErrStoreIncomplete, server_, conn_) + " ("
                    + quorstd::missingTablesText(missing) + ")");
    // With every table missing the schema is made; with none missing the stored version is
    // checked; any count between was refused above.
    if (!missing.empty()) {
        if (conn_.exec(quorstd::postgresSchemaSql(), kWriteTimeout) != quor::Ok)
            return failWith(conn_.sqlState() == "42501" ? "this role may not make the store's tables"
                                                        : "cannot make the store's tables");
    } else {
        quorstd::pg::Result version;
        // FOR UPDATE locks the meta row, so a second writer waits here, up to the lock timeout,
        // until this transaction ends; anything but one row fails.
        if (conn_.exec("SELECT version FROM store_meta FOR UPDATE", kWriteTimeout, &version) != quor::Ok
            || PQntuples(version.get()) != 1)
            return failWith(conn_.sqlState() == "42501" ? "this role may not write the store"
                                                        : "cannot read the store's version");
        const long long stored = std::atoll(PQgetvalue(version.get(), 0, 0));
        if (stored > quorstd::kPostgresSchemaVersion)
            return fail("the store on " + server_ + " was written by a newer program (version "
                        + std::to_string(stored) + "); update this program before writing it");
        // Older versions are upgraded here, each step once, in this transaction:
        // a failure before the commit leaves the old store as it was.
        if (stored < quorstd::kPostgresTextCodesVersion) {
            // Every program that has the store open holds its tables in a
            // snapshot: the change of type waits for them all, and programs
            // that open the store meanwhile wait behind it, so not for long.
            const std::string upgrade = std::string("SET LOCAL lock_timeout = '5s';")
                                        + quorstd::postgresTextCodesUpgradeSql()
                                        + "SET LOCAL lock_timeout = '60s'";
            // The lock timeout is lowered to 5 s for the upgrade alone and raised back to 60 s
            // after it, all in the same exec.
            if (conn_.exec(upgrade, kWriteTimeout) != quor::Ok) {
                const std::string state = conn_.sqlState();
                return failWith(state == "42501"   ? "this role may not upgrade the store's tables"
                                : state == "55P03" ? "cannot upgrade the store's tables while programs read "
                                                     "them; close them and run again"
                                                   : "cannot upgrade the store's tables");
            }
            // Set before the commit; putInPlace clears it again if the commit fails.
            notice_ = "the store on " + server_ + " was upgraded to hold codes with letters (schema "
                      + std::to_string(quorstd::kPostgresTextCodesVersion)
                      + "); programs older than this one no longer read it";
        }
    }
    // The deletes stay invisible to other sessions until COMMIT. The COPY into bars is left open
    // for addBars to feed, so no other statement can run on this connection until flushBars(true)
    // ends it.
    if (conn_.exec("DELETE FROM bars; DELETE FROM issues; DELETE FROM trading_dates;"
                   " DELETE FROM price_bands; DELETE FROM special_widths; DELETE FROM checksums;"
                   " COPY bars(id, data_no, period, bars, checksum) FROM STDIN (FORMAT binary)",
                   kWriteTimeout)
        != quor::Ok)
        return failWith(conn_.sqlState() == "42501" ? "this role may not write the store"
                                                    : "cannot replace the old market");
    return true;
}

bool PostgresStoreWriter::flushBars(bool last)
{
    if (last)
        bars_.end();
    // Below a chunk, rows wait in the buffer; the last call sends what is left, trailer included.
    // The first chunk carries the header that the constructor wrote.
    if (bars_.data().size() >= kCopyChunk || last) {
        if (conn_.putCopyData(bars_.data().data(), bars_.data().size()) != quor::Ok)
            return failWith("cannot write bars");
        bars_.data().clear();
    }
    if (last && conn_.endCopy(kWriteTimeout) != quor::Ok)
        return failWith("cannot write bars");
    return true;
}

bool PostgresStoreWriter::addBars(int16_t dataNo, int period, const quor::BarRecord* newestFirst, size_t count)
{
    // The checksum covers the row id and the record bytes as sent; a count of 0 sends an empty
    // value.
    const int64_t rowId = quorstd::barsRowId(dataNo, period);
    const size_t bytes = count * sizeof(quor::BarRecord);
    bars_.row(5);
    bars_.integer(rowId);
    bars_.integer(dataNo);
    bars_.integer(period);
    bars_.bytes(newestFirst, bytes);
    bars_.integer(quorstd::storedChecksum(quorstd::barsChecksum(rowId, newestFirst, bytes)));
    return flushBars(false);
}

bool PostgresStoreWriter::addIssue(const StoreIssue& issue)
{
    const quor::CodeText code = quor::codeChars(issue.code);
    issues_.row(7);
    issues_.bytes(code.data(), code.size()); // text's binary form: its bytes
    issues_.integer(issue.dataNo);
    issues_.bytes(issue.name.data(), issue.name.size());
    issues_.integer(issue.attribute);
    issues_.integer(issue.unitExponent);
    // Through unsigned char, a digit above 127 goes as its value 0..255 instead of a negative
    // number.
    issues_.integer(static_cast<unsigned char>(issue.unitDigit));
    issues_.integer(issue.priceScale);
    return true;
}

bool PostgresStoreWriter::addDates(int period, const std::vector<int32_t>& newestFirst)
{
    // pos is the index, 0 for the newest date; an empty list adds no rows.
    for (size_t i = 0; i < newestFirst.size(); ++i) {
        dates_.row(3);
        dates_.integer(period);
        dates_.integer(int64_t(i));
        dates_.integer(newestFirst[i]);
    }
    return true;
}

bool PostgresStoreWriter::addBands(int bandSet, const std::vector<Band>& bands)
{
    for (size_t i = 0; i < bands.size(); ++i) {
        bands_.row(4);
        bands_.integer(bandSet);
        bands_.integer(int64_t(i));
        bands_.integer(bands[i].bound);
        bands_.integer(bands[i].width);
    }
    return true;
}

bool PostgresStoreWriter::addSpecialWidth(uint16_t code, uint16_t width)
{
    const quor::CodeText text = quor::codeChars(code);
    specials_.row(2);
    specials_.bytes(text.data(), text.size());
    specials_.integer(width);
    return true;
}

bool PostgresStoreWriter::copyTable(const char* copySql, CopyRows& rows)
{
    // The trailer is appended here, so each buffer can be copied only once.
    rows.end();
    if (conn_.exec(copySql, kWriteTimeout) != quor::Ok
        || conn_.putCopyData(rows.data().data(), rows.data().size()) != quor::Ok
        || conn_.endCopy(kWriteTimeout) != quor::Ok)
        return failWith("cannot write the market's tables");
    return true;
}

bool PostgresStoreWriter::finish()
{
    // The bars COPY has to end first, because the connection runs one COPY or query at a time;
    // each table's COPY then follows in turn.
    if (!flushBars(true)
        || !copyTable("COPY issues(code, data_no, name, attribute, unit_exponent, unit_digit, price_scale)"
                      " FROM STDIN (FORMAT binary)",
                      issues_)
        || !copyTable("COPY trading_dates(period, pos, date) FROM STDIN (FORMAT binary)", dates_)
        || !copyTable("COPY price_bands(band_set, pos, bound, width) FROM STDIN (FORMAT binary)", bands_)
        || !copyTable("COPY special_widths(code, width) FROM STDIN (FORMAT binary)", specials_))
        return false;
    // The checksums are taken from the rows as the server holds them.
    std::string sums = "INSERT INTO checksums(name, value) VALUES";
    const char* separator = " ";
    // With checked tables a and b this builds "INSERT INTO checksums(name, value) VALUES ('a', x),
    // ('b', y)": the separator is a space before the first pair and a comma after.
    for (const char* table : quorstd::kCheckedTables) {
        uint64_t checksum = 0;
        if (quorstd::readCheckedTable(conn_, table, true, kWriteTimeout, nullptr, checksum) != quor::Ok)
            return failWith("cannot read back the market's tables");
        sums += std::string(separator) + "('" + table + "', " + std::to_string(quorstd::storedChecksum(checksum))
                + ")";
        separator = ", ";
    }
    // The generation rises by one with each market written, and the version is set to this
    // program's, which also records an upgrade made in begin().
    sums += "; UPDATE store_meta SET generation = generation + 1, version = "
            + std::to_string(quorstd::kPostgresSchemaVersion) + ", imported = " + (imported_ ? "true" : "false");
    if (conn_.exec(sums, kWriteTimeout) != quor::Ok)
        return failWith("cannot write the checksums");
    return true;
}

bool PostgresStoreWriter::putInPlace()
{
    // Only here do other sessions see the new market; a commit that fails leaves the old one
    // whole.
    if (conn_.exec("COMMIT", kWriteTimeout) != quor::Ok) {
        notice_.clear(); // the upgrade went with the rest
        return failWith("cannot commit the new market");
    }
    return true;
}

} // namespace marketfiles
