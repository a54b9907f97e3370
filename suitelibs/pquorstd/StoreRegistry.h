// Which parts of the store the caller has opened, and the opened database.
//
// The first Open* that finds no database opens DataRoot's store (its server,
// or market.db);
// each Open* marks its part, each Close* clears it, and the last Close*
// drops the database. A query takes a shared reference to the database, so
// a Close* that runs meanwhile never frees what a running query reads: the
// database closes when the last such query has returned.
//
// A new store renamed over the one opened (an import, the daily update) is
// opened by renew() only, never in the middle of what a caller reads. A
// caller that must read one store to its end (a list) takes a hold and
// uses it in its thread: the thread's queries then read the held database
// through the hold's own connection, whatever renew() opened since.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "MarketDatabase.h"
#include "quor/quorstd.h"

// One hold on an opened database, with a connection of its own (none when
// the file could no longer be reached when it was taken).
struct quor::StoreHold {
    std::shared_ptr<const quorstd::MarketDatabase> database;
    quorstd::MarketDatabase::ReaderPtr reader;
    ~StoreHold();
};

namespace quorstd {

enum Part : uint32_t {
    PartIndex = 1u << 0,
    PartMeigara = 1u << 1,
    PartShinIndex = 1u << 2,
    PartShinData = 1u << 3,
    PartDay = 1u << 4,
    PartWeek = 1u << 5,
    PartMonth = 1u << 6,
    PartKenri = 1u << 7,
};

// What one query reads: the database, and the connection of the hold the
// calling thread uses (null: a pooled one).
struct StoreAccess {
    std::shared_ptr<const MarketDatabase> database;
    MarketDatabase::Reader* reader = nullptr;
};

class StoreRegistry {
public:
    int open(Part part);
    int close(Part part);
    // Ok with the database, or ErrNotOpen when part is not open.
    int acquire(Part part, StoreAccess& access) const;

    // Opens the store anew when a writer replaced the one opened (another
    // file at its name, another market on its server); `renewed` tells
    // whether the new one took over. When it
    // does not open, the database opened stays and its code is returned.
    int renew(bool& renewed);
    // A hold on what `from` holds, or (from null) on the database opened now.
    int hold(const quor::StoreHold* from, std::unique_ptr<quor::StoreHold>& out) const;
    // The calling thread's queries read `hold` until it uses another (null:
    // the database opened). The hold must stay until then.
    static void use(const quor::StoreHold* hold);

    static StoreRegistry& instance();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const MarketDatabase> database_;
    uint32_t openParts_ = 0;
};

} // namespace quorstd
