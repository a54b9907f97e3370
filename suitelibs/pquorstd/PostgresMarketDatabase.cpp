/*
 * Opens the market store on a PostgreSQL server and reads bar series from it. load() connects the
 * anchor connection, checks the tables and starts a read-only repeatable-read transaction whose
 * exported snapshot id it keeps. It then loads the checked tables against their stored checksums.
 * makeReader() gives each reader its own connection that imports that snapshot and prepares the
 * bars query. bars() serves series from per-period windows that fetchWindow() fills in adaptive
 * batches, and replaced() compares the generation a separate watch connection reads outside the
 * snapshot.
 */
#include "PostgresMarketDatabase.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include "BarBlob.h"
#include "PostgresSchema.h"
#include "PostgresTables.h"
#include "StoreChecksums.h"
#include "StoreSchema.h"
#include "quor/quorerrors.h"

namespace quorstd {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Opening reads the start-up tables; the frame waits for it.
constexpr pg::Timeout kOpenTimeout = 10s;
// A list's worker reads on; a server gone silent must still not hold it.
constexpr pg::Timeout kReadTimeout = 30s;
// Asked before a list starts, on the frame's thread.
constexpr pg::Timeout kWatchTimeout = 2s;

// Batch sizes count DataNos: row ids are data_no * 4 + period, so a window of batch DataNos spans
// 4 * batch ids of one period.
constexpr int kFirstBatch = 32;
constexpr int kMaxBatch = 128;

// Prepared by makeReader() on each reader's connection; parameters and result columns travel in
// binary, as 8-byte big-endian integers.
constexpr const char* kBarsStatement = "velkora_bars";
constexpr const char* kBarsSql = "SELECT id, bars, checksum FROM bars"
                                 " WHERE id >= $1 AND id < $2 AND period = $3 ORDER BY id";

// Never below 1 ms, so a step begun just after the deadline still passes a positive timeout and
// ends in the connection's own short wait.
pg::Timeout left(Clock::time_point deadline)
{
    return std::max(pg::Timeout(1), std::chrono::duration_cast<pg::Timeout>(deadline - Clock::now()));
}

// The 8-byte big-endian form of a binary bigint parameter, lowest byte last: 41 gives seven zero
// bytes, then 0x29.
struct BigEndian8 {
    char bytes[8];
    explicit BigEndian8(int64_t value)
    {
        for (int i = 7; i >= 0; --i, value >>= 8)
            bytes[i] = char(value & 0xff);
    }
};

} // namespace

namespace {

// The rows last read of one period. A week or month list reads its period's
// series and the day series of each issue in turn, so each period keeps its own.
struct Window {
    pg::Result rows;
    std::vector<int64_t> ids; // ascending
    // Set to [0, 0) before each fetch, so a failed fetch leaves an empty window that the next call
    // fetches again without resizing the batch.
    int64_t low = 0, high = 0; // the ids it covers: [low, high); empty when equal
    int batch = kFirstBatch;
    int used = 0; // rows handed out

    bool covers(int64_t id) const { return id >= low && id < high; }
};

} // namespace

struct PostgresMarketDatabase::PgReader final : Reader {
    pg::Connection conn;
    std::array<Window, 3> windows; // by period - 1
};

PostgresMarketDatabase::~PostgresMarketDatabase() = default;

// Returns the store only after load() has succeeded; on any failure out stays empty, and the
// half-built store is destroyed with its connection.
int PostgresMarketDatabase::open(const std::string& conninfo, std::shared_ptr<const MarketDatabase>& out)
{
    out.reset();
    std::shared_ptr<PostgresMarketDatabase> store(new PostgresMarketDatabase);
    store->conninfo_ = conninfo;
    if (int rc = store->load(kOpenTimeout); rc != quor::Ok)
        return rc;
    out = std::move(store);
    return quor::Ok;
}

int PostgresMarketDatabase::load(pg::Timeout timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::lock_guard lock(anchorMutex_);
    if (int rc = anchor_.connect(conninfo_, left(deadline)); rc != quor::Ok)
        return rc;
    // No table yet: no market written on the server. Some missing: a database
    // that is not a whole store, which no writer mends by itself.
    std::vector<std::string> missing;
    if (int rc = missingTables(anchor_, left(deadline), missing); rc != quor::Ok)
        return rc;
    // Every table missing means no market was ever written, which reads as no database rather than
    // as damage.
    if (missing.size() == std::size(kPostgresTables))
        return quor::ErrNoDatabase;
    if (!missing.empty())
        return quor::ErrStoreIncomplete;
    pg::Result meta;
    // This transaction is never committed: it stays open on anchor_ for the store's life, so the
    // exported snapshot id stays valid for readers to import.
    if (int rc = anchor_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY;"
                              " SELECT version, generation, pg_export_snapshot(), imported FROM store_meta",
                              left(deadline), &meta);
        rc != quor::Ok)
        return rc;
    if (PQntuples(meta.get()) != 1)
        return quor::ErrDatabaseDamaged;
    const long long version = std::atoll(PQgetvalue(meta.get(), 0, 0));
    // A schema newer than this program knows is refused; older ones from version 1 on are read,
    // with textCodes telling the loader how issue codes are stored.
    if (version > kPostgresSchemaVersion)
        return quor::ErrStoreTooNew;
    // Version 1 (codes as numbers) reads as it is until the next writer upgrades it.
    if (version < 1)
        return quor::ErrDatabaseDamaged;
    const bool textCodes = version >= kPostgresTextCodesVersion;
    generation_ = std::atoll(PQgetvalue(meta.get(), 0, 1));
    snapshot_ = PQgetvalue(meta.get(), 0, 2);
    imported_ = std::strcmp(PQgetvalue(meta.get(), 0, 3), "t") == 0;

    pg::Result sums;
    if (int rc = anchor_.exec("SELECT name, value FROM checksums", left(deadline), &sums); rc != quor::Ok)
        return rc;
    std::map<std::string, long long> stored;
    for (int r = 0, n = PQntuples(sums.get()); r < n; ++r)
        stored[PQgetvalue(sums.get(), r, 0)] = std::atoll(PQgetvalue(sums.get(), r, 1));
    if (stored.size() != std::size(kCheckedTables))
        return quor::ErrDatabaseDamaged;

    const std::map<std::string, std::function<bool(const CheckedRow&)>> loaders = {
        {"issues",
         [this](const CheckedRow& r) {
             return addIssue(r.values[0], r.values[1], r.bytes, r.byteCount, r.values[3], r.values[4], r.values[5],
                             r.values[6]);
         }},
        {"trading_dates", [this](const CheckedRow& r) { return addDate(r.values[0], r.values[1], r.values[2]); }},
        {"price_bands",
         [this](const CheckedRow& r) { return addBand(r.values[0], r.values[1], r.values[2], r.values[3]); }},
        {"special_widths", [this](const CheckedRow& r) { return addSpecialWidth(r.values[0], r.values[1]); }},
    };
    for (const char* table : kCheckedTables) {
        uint64_t checksum = 0;
        if (int rc = readCheckedTable(anchor_, table, textCodes, left(deadline), loaders.at(table), checksum);
            rc != quor::Ok)
            return rc;
        const auto it = stored.find(table);
        // The checksum computed while loading, mapped by storedChecksum(), must equal the stored
        // value; a mismatch or a missing name counts as damage.
        if (it == stored.end() || it->second != storedChecksum(checksum))
            return quor::ErrDatabaseDamaged;
    }
    checked_ = true;
    return quor::Ok;
}

int PostgresMarketDatabase::makeReader(ReaderPtr& reader) const
{
    const auto deadline = Clock::now() + kOpenTimeout;
    std::unique_ptr<PgReader> made(new PgReader);
    if (int rc = made->conn.connect(conninfo_, left(deadline)); rc != quor::Ok)
        return rc;
    // The snapshot id goes into the statement as a quoted SQL literal; libpq allocates the quoted
    // copy, and PQfreemem releases it.
    char* quoted = PQescapeLiteral(made->conn.raw(), snapshot_.c_str(), snapshot_.size());
    if (!quoted)
        return quor::ErrIo;
    const std::string begin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET TRANSACTION SNAPSHOT "
                              + std::string(quoted);
    PQfreemem(quoted);
    if (int rc = made->conn.exec(begin, left(deadline)); rc != quor::Ok)
        // The snapshot is gone with the connection that held it: so is the
        // market opened.
        return rc == quor::ErrDatabaseDamaged ? quor::ErrNoDatabase : rc;
    if (int rc = made->conn.prepare(kBarsStatement, kBarsSql, left(deadline)); rc != quor::Ok)
        return rc;
    reader.reset(made.release());
    return quor::Ok;
}

int PostgresMarketDatabase::fetchWindow(PgReader& reader, int64_t rowId, int period) const
{
    Window& window = reader.windows[size_t(period - 1)];
    // Adapts the batch to how much of the previous window was used: three quarters or more doubles
    // it, up to kMaxBatch, and under a quarter halves it, down to 1. With batch 32, 24 rows used
    // gives 64 and 7 used gives 16.
    if (window.low != window.high) {
        // A window mostly handed out was worth its size: read more next time.
        if (window.used * 4 >= window.batch * 3)
            window.batch = std::min(kMaxBatch, window.batch * 2);
        else if (window.used * 4 < window.batch)
            window.batch = std::max(1, window.batch / 2);
    }
    // A list read backwards gets the rows before the one asked for.
    const bool downward = window.low != window.high && rowId < window.low;
    // Upward, the range covers rowId and the next batch - 1 DataNos; downward, it ends at rowId,
    // reaches back batch - 1 DataNos and is clipped at 0. With batch 32, downward from 201 (DataNo
    // 50, period 1) gives [77, 202), DataNo 19 to 50. Upward from 41 gives [41, 169), DataNo 10 to
    // 41.
    const int64_t low = downward ? std::max<int64_t>(0, rowId - 4 * int64_t(window.batch - 1)) : rowId;
    const int64_t high = downward ? rowId + 1 : rowId + 4 * int64_t(window.batch);
    const BigEndian8 lowParam(low), highParam(high), periodParam(period);
    const char* values[] = {lowParam.bytes, highParam.bytes, periodParam.bytes};
    const int lengths[] = {8, 8, 8};
    const int formats[] = {1, 1, 1};
    window.ids.clear();
    window.rows.reset();
    window.low = window.high = 0;
    pg::Result rows;
    if (int rc = reader.conn.execPrepared(kBarsStatement, 3, values, lengths, formats, true, kReadTimeout, rows);
        rc != quor::Ok)
        return rc;
    // The binary result must have the three selected columns and an 8-byte id and checksum in each
    // row before bigEndian64 reads them.
    if (PQnfields(rows.get()) != 3)
        return quor::ErrDatabaseDamaged;
    const int n = PQntuples(rows.get());
    window.ids.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        if (PQgetlength(rows.get(), r, 0) != 8 || PQgetlength(rows.get(), r, 2) != 8)
            return quor::ErrDatabasePartDamaged;
        window.ids.push_back(pg::bigEndian64(PQgetvalue(rows.get(), r, 0)));
    }
    window.rows = std::move(rows);
    window.low = low;
    window.high = high;
    window.used = 0;
    return quor::Ok;
}

int PostgresMarketDatabase::bars(int dataNo, int period, quor::BarRecord* out, int capacity, uint16_t& count,
                                 Reader* own) const
{
    count = 0;
    if (!dataNoKnown(dataNo))
        return zeroedBars(out, capacity, quor::ErrUnknownCode);
    if (period < PeriodDay || period > PeriodMonth)
        return zeroedBars(out, capacity, quor::ErrBadArgument);
    ReaderPtr pooled;
    if (!own) {
        if (int rc = takeReader(pooled); rc != quor::Ok)
            return zeroedBars(out, capacity, rc);
    }
    // A caller's own reader is used as it is; without one, a reader is taken from the pool and
    // handed back at the end.
    auto& reader = static_cast<PgReader&>(own ? *own : *pooled);
    const int64_t rowId = barsRowId(dataNo, period);
    Window& window = reader.windows[size_t(period - 1)];
    if (!window.covers(rowId)) {
        if (int rc = fetchWindow(reader, rowId, period); rc != quor::Ok)
            return zeroedBars(out, capacity, rc); // a pooled reader that failed is not pooled again
    }
    // The window holds every existing id of its range, in ascending order, so an id absent inside
    // a covered window is a missing series row.
    const auto at = std::lower_bound(window.ids.begin(), window.ids.end(), rowId);
    int result;
    if (at == window.ids.end() || *at != rowId) {
        // Both writers store all three series of every DataNo an issue owns.
        result = zeroedBars(out, capacity, quor::ErrDatabasePartDamaged);
    } else {
        const int r = int(at - window.ids.begin());
        ++window.used;
        StoredBars stored;
        stored.rowId = rowId;
        // blob points into window.rows and stays valid only until that window is fetched again;
        // decodeBarsBlob() uses it before any further fetch.
        stored.blob = PQgetvalue(window.rows.get(), r, 1);
        stored.bytes = PQgetlength(window.rows.get(), r, 1);
        stored.hasChecksum = true;
        stored.checksum = pg::bigEndian64(PQgetvalue(window.rows.get(), r, 2));
        result = decodeBarsBlob(stored, checked_, out, capacity, count);
    }
    giveBack(std::move(pooled));
    return result;
}

bool PostgresMarketDatabase::replaced() const
{
    {
        std::lock_guard lock(anchorMutex_);
        if (anchor_.exec("SELECT 1", kWatchTimeout) != quor::Ok)
            return true;
    }
    std::lock_guard lock(watchMutex_);
    // watch_ connects lazily and runs outside the snapshot, so it sees the newest generation; when
    // it cannot reach the server, the store is not reported as replaced.
    if (!watch_.connected() && watch_.connect(conninfo_, kWatchTimeout) != quor::Ok)
        return false;
    pg::Result newest;
    if (watch_.exec("SELECT generation FROM store_meta", kWatchTimeout, &newest) != quor::Ok
        || PQntuples(newest.get()) != 1)
        return false;
    return std::atoll(PQgetvalue(newest.get(), 0, 0)) != generation_;
}

int PostgresMarketDatabase::reopen(std::shared_ptr<const MarketDatabase>& out) const
{
    return open(conninfo_, out);
}

} // namespace quorstd
