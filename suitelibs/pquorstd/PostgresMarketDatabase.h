// The market store on a PostgreSQL server (PostgresSchema.h). Opening it
// starts a read-only transaction that exports its snapshot and stays open
// as long as the store does: every connection of the store reads through that
// snapshot, so a list reads the market it started with to its end while a
// writer puts a new one in place, as the file store's kept connections do.
//
// A connection reads the series ahead in batches of the rows that follow
// (or precede) the one asked for, so a list that walks the market costs a
// round trip per batch, not per issue; the batch grows while its rows are
// used and shrinks while they are not.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "MarketDatabase.h"
#include "PgConnection.h"

namespace quorstd {

class PostgresMarketDatabase final : public MarketDatabase {
public:
    ~PostgresMarketDatabase() override;

    // Ok, or ErrNoDatabase (server not reached, no store written on it),
    // ErrDatabaseDenied (role or password refused), ErrStoreNotPermitted (the
    // role may not read the tables), ErrStoreIncomplete (some tables missing),
    // ErrStoreConfInvalid (no connection string), ErrStoreTimeout (no answer
    // in time), ErrStoreTooNew (a newer program's schema), ErrDatabaseDamaged.
    static int open(const std::string& conninfo, std::shared_ptr<const MarketDatabase>& out);

    int bars(int dataNo, int period, quor::BarRecord* out, int capacity, uint16_t& count,
             Reader* own = nullptr) const override;
    // True when the server holds another market than the one opened, or the
    // connection that keeps its snapshot is gone (the server restarted).
    bool replaced() const override;
    int reopen(std::shared_ptr<const MarketDatabase>& out) const override;

protected:
    int makeReader(ReaderPtr& reader) const override;

private:
    struct PgReader;

    // A server counts its connections for every desktop: few are kept idle.
    PostgresMarketDatabase() { poolLimit_ = 2; }
    int load(pg::Timeout timeout);
    int fetchWindow(PgReader& reader, int64_t rowId, int period) const;

    std::string conninfo_;
    std::string snapshot_;
    int64_t generation_ = 0;

    mutable std::mutex anchorMutex_;
    mutable pg::Connection anchor_; // holds the snapshot's transaction open

    mutable std::mutex watchMutex_;
    mutable pg::Connection watch_; // asks for the newest market, outside the snapshot
};

} // namespace quorstd
