/*
 * Writes a market into a new SQLite file in one transaction and makes finished files durable.
 * create() opens the file, makes the schema and prepared inserts, then begins. Each add method
 * binds one row's values to its statement and steps it through run(). commit() writes the
 * checksums, commits, closes and flushes the file. A caller then uses replaceFile, built on
 * syncFile and syncFolder, to rename that file over the live one with both file and folder entry
 * on disk.
 */
#include "StoreWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include "StoreChecksums.h"
#include "StoreSchema.h"
#include "quor/issuecode.h"

namespace marketfiles {

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "market.db" gives ".", "/market.db" gives "/", "data/market.db" gives "data".
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool syncPath(const std::string& path, int flags, std::string* error)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    // The message is built from errno before close, which could change it; the descriptor is
    // closed on both paths.
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = "cannot flush " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

StoreWriter::StoreWriter() = default;

StoreWriter::~StoreWriter()
{
    // Statements are finalized first because SQLite will not close a connection that still has
    // unfinalized ones.
    finalizeStatements();
    sqlite3_close(db_);
}

void StoreWriter::finalizeStatements()
{
    for (sqlite3_stmt** s : {&insertIssue_, &insertBars_, &insertDate_, &insertBand_, &insertSpecial_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

bool StoreWriter::fail(const std::string& what)
{
    // SQLite's own message is added only while a connection is open; after commit closes it,
    // errors carry just the given text.
    error_ = what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string());
    return false;
}

bool StoreWriter::run(sqlite3_stmt* statement, const char* what)
{
    // Reset and cleared bindings ready the statement for the next row whether or not this step
    // worked; anything but SQLITE_DONE is a failure.
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done || fail(what);
}

bool StoreWriter::create(const std::string& path, int32_t applicationId)
{
    path_ = path;
    // Removing first makes the store start empty instead of opening the old file; a missing file
    // is not treated as an error.
    std::remove(path.c_str());
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail("cannot create " + path);
    // No journal: an unfinished file is never put in place, so it needs none.
    if (sqlite3_exec(db_, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_exec(db_, quorstd::schemaSql(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot create the schema");
    if (applicationId != 0) {
        const std::string pragma = "PRAGMA application_id = " + std::to_string(applicationId) + ";";
        if (sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail("cannot mark the store");
    }
    // Every insert goes into this one transaction, which commit() ends.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot begin");
    auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
        return sqlite3_prepare_v2(db_, sql, -1, &out, nullptr) == SQLITE_OK;
    };
    if (!prepare("INSERT INTO issues(code, data_no, name, attribute, unit_exponent, unit_digit, price_scale)"
                 " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 insertIssue_)
        || !prepare("INSERT INTO bars(id, data_no, period, bars, checksum) VALUES(?1, ?2, ?3, ?4, ?5)", insertBars_)
        || !prepare("INSERT INTO trading_dates(period, pos, date) VALUES(?1, ?2, ?3)", insertDate_)
        || !prepare("INSERT INTO price_bands(band_set, pos, bound, width) VALUES(?1, ?2, ?3, ?4)", insertBand_)
        || !prepare("INSERT INTO special_widths(code, width) VALUES(?1, ?2)", insertSpecial_))
        return fail("cannot prepare");
    return true;
}

bool StoreWriter::addDates(int period, const std::vector<int32_t>& newestFirst)
{
    for (size_t i = 0; i < newestFirst.size(); ++i) {
        sqlite3_bind_int(insertDate_, 1, period);
        // pos counts from 0 for the newest date.
        sqlite3_bind_int64(insertDate_, 2, sqlite3_int64(i));
        sqlite3_bind_int(insertDate_, 3, newestFirst[i]);
        if (!run(insertDate_, "cannot insert a date"))
            return false;
    }
    return true;
}

bool StoreWriter::addBands(int bandSet, const std::vector<Band>& bands)
{
    for (size_t i = 0; i < bands.size(); ++i) {
        sqlite3_bind_int(insertBand_, 1, bandSet);
        sqlite3_bind_int64(insertBand_, 2, sqlite3_int64(i));
        sqlite3_bind_int(insertBand_, 3, bands[i].bound);
        sqlite3_bind_int(insertBand_, 4, bands[i].width);
        if (!run(insertBand_, "cannot insert the bands"))
            return false;
    }
    return true;
}

bool StoreWriter::addSpecialWidth(uint16_t code, uint16_t width)
{
    const quor::CodeText text = quor::codeChars(code);
    sqlite3_bind_text(insertSpecial_, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insertSpecial_, 2, width);
    return run(insertSpecial_, "cannot insert a special width");
}

bool StoreWriter::addBars(int16_t dataNo, int period, const quor::BarRecord* newestFirst, size_t count)
{
    const int64_t rowId = quorstd::barsRowId(dataNo, period);
    const size_t bytes = count * sizeof(quor::BarRecord);
    sqlite3_bind_int64(insertBars_, 1, rowId);
    sqlite3_bind_int(insertBars_, 2, dataNo);
    sqlite3_bind_int(insertBars_, 3, period);
    // SQLITE_STATIC binds the caller's bars without a copy; they need only outlive run() below,
    // which steps and resets before returning.
    sqlite3_bind_blob(insertBars_, 4, newestFirst, int(bytes), SQLITE_STATIC);
    sqlite3_bind_int64(insertBars_, 5,
                       quorstd::storedChecksum(quorstd::barsChecksum(rowId, newestFirst, bytes)));
    return run(insertBars_, "cannot insert bars");
}

bool StoreWriter::addIssue(const StoreIssue& issue)
{
    const quor::CodeText code = quor::codeChars(issue.code);
    // code is a local, so SQLITE_TRANSIENT has SQLite copy it; the name is bound static and is
    // read during run() while issue still lives.
    sqlite3_bind_text(insertIssue_, 1, code.data(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insertIssue_, 2, issue.dataNo);
    sqlite3_bind_blob(insertIssue_, 3, issue.name.data(), int(issue.name.size()), SQLITE_STATIC);
    sqlite3_bind_int(insertIssue_, 4, issue.attribute);
    sqlite3_bind_int(insertIssue_, 5, issue.unitExponent);
    sqlite3_bind_int(insertIssue_, 6, (unsigned char)issue.unitDigit);
    sqlite3_bind_int(insertIssue_, 7, issue.priceScale);
    return run(insertIssue_, "cannot insert an issue");
}

bool StoreWriter::commit()
{
    if (!quorstd::writeTableChecksums(db_))
        return fail("cannot write the checksums");
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot commit");
    // Finalized before close, as in the destructor; db_ is cleared only after a close that worked,
    // so a failed one is tried again there.
    finalizeStatements();
    if (sqlite3_close(db_) != SQLITE_OK)
        return fail("cannot close");
    db_ = nullptr;
    // With journaling and synchronous writes off, this fsync is what puts the committed file on
    // disk before it can be renamed into place.
    return syncFile(path_, &error_);
}

bool syncFile(const std::string& path, std::string* error) { return syncPath(path, O_RDONLY, error); }

bool syncFolder(const std::string& folder, std::string* error)
{
    return syncPath(folder, O_RDONLY | O_DIRECTORY, error);
}

bool replaceFile(const std::string& finished, const std::string& target, std::string* error)
{
    if (std::rename(finished.c_str(), target.c_str()) != 0) {
        if (error)
            *error = "cannot rename " + finished + " to " + target + ": " + std::strerror(errno);
        return false;
    }
    // The folder is flushed so that the rename itself survives a crash.
    return syncFolder(folderOf(target), error);
}

} // namespace marketfiles
