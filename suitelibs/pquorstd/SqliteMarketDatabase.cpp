#include "SqliteMarketDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "BarBlob.h"
#include "StoreChecksums.h"
#include "StoreSchema.h"
#include "quor/quorerrors.h"

namespace quorstd {

namespace {


// A statement that finalizes itself.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

sqlite3* openReadOnly(const std::string& path)
{
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time (the pool hands it out),
    // so SQLite's own mutexes are not needed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // No memory map: every connection (one per worker thread) would map the
    // whole file, and nine loading lists would hold the store resident many
    // times over. Reads go through SQLite's small page cache instead.
    sqlite3_exec(db, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
    // The file opened is never written in place (a new store is renamed over
    // its name), so the shared lock taken by the first read is kept: without
    // it every read would lock and unlock the file and read its header again
    // to learn whether another process changed it.
    sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    return db;
}

// What the file itself allows, before SQLite is asked: a store the user may
// not read is no damaged store, and a FIFO in its place would block open().
int checkStoreFile(const std::string& path)
{
    if (path.empty())
        return quor::ErrNoDatabase;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            return quor::ErrDatabaseDenied;
        return errno == ENOENT || errno == ENOTDIR ? quor::ErrNoDatabase : quor::ErrDatabaseDamaged;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? quor::Ok : quor::ErrDatabaseDamaged;
}

// SQLite's word that what it read from the file is not what was written.
bool isCorruption(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int storeVersion(sqlite3* db)
{
    Statement version(db, "PRAGMA user_version");
    if (!version.stmt || sqlite3_step(version.stmt) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int(version.stmt, 0);
}

// A store written before the checksums gets them once. Where it cannot be
// written (a read-only file or folder) it is read as it is, unchecked, rather
// than refused.
void upgradeOnce(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        upgradeToChecksums(db);
    }
    sqlite3_close(db);
}

} // namespace

struct SqliteMarketDatabase::SqliteReader final : Reader {
    sqlite3* db = nullptr;
    sqlite3_stmt* bars = nullptr;
    ~SqliteReader() override
    {
        sqlite3_finalize(bars);
        sqlite3_close(db);
    }
};

// The pooled connections close before identity_ closes its descriptor of the file.
SqliteMarketDatabase::~SqliteMarketDatabase() { closeReaders(); }

int SqliteMarketDatabase::open(const std::string& path, std::shared_ptr<const MarketDatabase>& out)
{
    out.reset();
    if (int rc = checkStoreFile(path); rc != quor::Ok)
        return rc;

    std::shared_ptr<SqliteMarketDatabase> store(new SqliteMarketDatabase);
    store->path_ = path;
    if (!store->identity_.take(path))
        return quor::ErrNoDatabase;
    {
        sqlite3* probe = openReadOnly(path);
        int version = probe ? storeVersion(probe) : -1;
        sqlite3_close(probe);
        if (version == 1) {
            upgradeOnce(path);
            probe = openReadOnly(path);
            version = probe ? storeVersion(probe) : -1;
            sqlite3_close(probe);
        }
        if (version > kSchemaVersion)
            return quor::ErrStoreTooNew;
        store->version_ = version;
        store->checked_ = version >= kChecksumsVersion;
    }
    ReaderPtr reader;
    if (store->takeReader(reader) != quor::Ok)
        return quor::ErrDatabaseDamaged;
    if (int rc = store->load(static_cast<SqliteReader*>(reader.get())->db); rc != quor::Ok)
        return rc;
    store->giveBack(std::move(reader));
    out = std::move(store);
    return quor::Ok;
}

int SqliteMarketDatabase::load(sqlite3* db)
{
    // Version 1 here could not be upgraded: it is read unchecked.
    if (version_ < 1 || storeVersion(db) != version_)
        return quor::ErrDatabaseDamaged;
    const auto codeAt = [textCodes = version_ >= kTextCodesVersion](sqlite3_stmt* q, int column) {
        if (!textCodes)
            return storedIntegerCode(sqlite3_column_int64(q, column));
        if (sqlite3_column_type(q, column) != SQLITE_TEXT)
            return -1;
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(q, column));
        return text ? storedTextCode(std::string_view(text, size_t(sqlite3_column_bytes(q, column)))) : -1;
    };
    {
        Statement id(db, "PRAGMA application_id");
        imported_ = id.stmt && sqlite3_step(id.stmt) == SQLITE_ROW && sqlite3_column_int(id.stmt, 0) == kImportedStoreId;
    }
    if (checked_) {
        // The small tables are read whole below; each must match its checksum.
        Statement q(db, "SELECT name, value FROM checksums");
        if (!q.stmt)
            return quor::ErrDatabaseDamaged;
        int matched = 0;
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0));
            uint64_t actual = 0;
            if (!name || !tableChecksum(db, name, actual)
                || storedChecksum(actual) != sqlite3_column_int64(q.stmt, 1))
                return quor::ErrDatabaseDamaged;
            ++matched;
        }
        if (rc != SQLITE_DONE || matched != int(std::size(kCheckedTables)))
            return quor::ErrDatabaseDamaged;
    }

    {
        Statement q(db, "SELECT code, data_no, name, attribute, unit_exponent, unit_digit, price_scale"
                        " FROM issues");
        if (!q.stmt)
            return quor::ErrDatabaseDamaged;
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            const void* name = sqlite3_column_blob(q.stmt, 2);
            if (!addIssue(codeAt(q.stmt, 0), sqlite3_column_int64(q.stmt, 1), name,
                          sqlite3_column_bytes(q.stmt, 2), sqlite3_column_int64(q.stmt, 3),
                          sqlite3_column_int64(q.stmt, 4), sqlite3_column_int64(q.stmt, 5),
                          sqlite3_column_int64(q.stmt, 6)))
                return quor::ErrDatabaseDamaged;
        }
        if (rc != SQLITE_DONE)
            return quor::ErrDatabaseDamaged;
    }
    {
        Statement q(db, "SELECT period, pos, date FROM trading_dates");
        if (!q.stmt)
            return quor::ErrDatabaseDamaged;
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
            if (!addDate(sqlite3_column_int64(q.stmt, 0), sqlite3_column_int64(q.stmt, 1),
                         sqlite3_column_int64(q.stmt, 2)))
                return quor::ErrDatabaseDamaged;
        if (rc != SQLITE_DONE)
            return quor::ErrDatabaseDamaged;
    }
    {
        Statement q(db, "SELECT band_set, pos, bound, width FROM price_bands");
        if (!q.stmt)
            return quor::ErrDatabaseDamaged;
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
            if (!addBand(sqlite3_column_int64(q.stmt, 0), sqlite3_column_int64(q.stmt, 1),
                         sqlite3_column_int64(q.stmt, 2), sqlite3_column_int64(q.stmt, 3)))
                return quor::ErrDatabaseDamaged;
        if (rc != SQLITE_DONE)
            return quor::ErrDatabaseDamaged;
    }
    {
        Statement q(db, "SELECT code, width FROM special_widths ORDER BY code");
        if (!q.stmt)
            return quor::ErrDatabaseDamaged;
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
            if (!addSpecialWidth(codeAt(q.stmt, 0), sqlite3_column_int64(q.stmt, 1)))
                return quor::ErrDatabaseDamaged;
        if (rc != SQLITE_DONE)
            return quor::ErrDatabaseDamaged;
    }
    return quor::Ok;
}

int SqliteMarketDatabase::makeReader(ReaderPtr& reader) const
{
    // SQLite resolves every path to a name, so a connection counts only when
    // the name led to the opened file before and after it was made.
    if (int rc = identity_.check(path_); rc != quor::Ok)
        return rc;
    std::unique_ptr<SqliteReader> made(new SqliteReader);
    made->db = openReadOnly(path_);
    if (!made->db)
        return quor::ErrDatabaseDamaged;
    if (int rc = identity_.check(path_); rc != quor::Ok)
        return rc;
    const char* sql = checked_ ? "SELECT bars, checksum FROM bars WHERE id = ?1"
                               : "SELECT bars, NULL FROM bars WHERE id = ?1";
    if (sqlite3_prepare_v3(made->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &made->bars, nullptr) != SQLITE_OK)
        // The schema read again from the file opened: damaged since the open.
        return isCorruption(sqlite3_extended_errcode(made->db)) ? quor::ErrDatabasePartDamaged
                                                                : quor::ErrDatabaseDamaged;
    reader.reset(made.release());
    return quor::Ok;
}

bool SqliteMarketDatabase::replaced() const
{
    dev_t dev = 0;
    ino_t ino = 0;
    return identity_.replacedAt(path_, dev, ino);
}

bool SqliteMarketDatabase::replacedByStore() const
{
    dev_t dev = 0;
    ino_t ino = 0;
    if (!identity_.replacedAt(path_, dev, ino))
        return false;
    std::lock_guard lock(successorMutex_);
    if (!successor_ || successor_->dev != dev || successor_->ino != ino) {
        // A copy that does not open (damaged, half written) is no new store:
        // the old one counts as taken away, as it would without holders.
        std::shared_ptr<const MarketDatabase> probe;
        successor_ = Successor{dev, ino, open(path_, probe) == quor::Ok};
    }
    return successor_->isStore;
}

bool SqliteMarketDatabase::writtenByImporter(const std::string& path)
{
    sqlite3* db = nullptr;
    bool ours = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement id(db, "PRAGMA application_id");
        ours = id.stmt && sqlite3_step(id.stmt) == SQLITE_ROW && sqlite3_column_int(id.stmt, 0) == kImportedStoreId;
    }
    sqlite3_close(db);
    return ours;
}

int SqliteMarketDatabase::reopen(std::shared_ptr<const MarketDatabase>& out) const
{
    return open(path_, out);
}

int SqliteMarketDatabase::bars(int dataNo, int period, quor::BarRecord* out, int capacity,
                         uint16_t& count, Reader* own) const
{
    count = 0;
    // decodeBarsBlob zeroes what it does not fill; every other answer is all zero.
    const auto zeroed = [&](int rc) { return zeroedBars(out, capacity, rc); };
    if (!dataNoKnown(dataNo))
        return zeroed(quor::ErrUnknownCode);
    if (int rc = identity_.check(path_); rc != quor::Ok
        && !(rc == quor::ErrDatabaseDamaged && own && replacedByStore()))
        return zeroed(rc);

    ReaderPtr pooled;
    if (!own) {
        if (int rc = takeReader(pooled); rc != quor::Ok)
            return zeroed(rc);
    }
    auto* reader = static_cast<SqliteReader*>(own ? own : pooled.get());
    sqlite3_stmt* q = reader->bars;
    const int64_t rowId = barsRowId(dataNo, period);
    sqlite3_bind_int64(q, 1, rowId);
    int result = quor::Ok;
    const int rc = sqlite3_step(q);
    if (rc == SQLITE_ROW) {
        StoredBars stored;
        stored.rowId = rowId;
        stored.blob = sqlite3_column_blob(q, 0); // before its size, as SQLite asks
        stored.bytes = sqlite3_column_bytes(q, 0);
        stored.hasChecksum = sqlite3_column_type(q, 1) == SQLITE_INTEGER;
        stored.checksum = sqlite3_column_int64(q, 1);
        // A series read back from damaged pages must never pass for bars.
        result = decodeBarsBlob(stored, checked_, out, capacity, count);
    } else if (rc == SQLITE_DONE) {
        // Both writers store all three series of every DataNo an issue owns;
        // a store without checksums may come from elsewhere.
        result = zeroed(checked_ ? quor::ErrDatabasePartDamaged : quor::ErrNoData);
    } else {
        result = zeroed(isCorruption(rc) ? quor::ErrDatabasePartDamaged : quor::ErrDatabaseDamaged);
    }
    sqlite3_reset(q);
    if (result == quor::ErrDatabaseDamaged || result == quor::ErrDatabasePartDamaged) {
        std::memset(static_cast<void*>(out), 0, sizeof(quor::BarRecord) * size_t(capacity));
        count = 0;
        return result; // a pooled reader is dropped, not pooled again
    }
    giveBack(std::move(pooled));
    return result;
}

} // namespace quorstd
