// Which parts of the store the caller has opened, and the opened database.
//
// The first Open* that finds no database opens market.db under DataRoot;
// each Open* marks its part, each Close* clears it, and the last Close*
// drops the database. A query takes a shared reference to the database, so
// a Close* that runs meanwhile never frees what a running query reads: the
// database closes when the last such query has returned.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "MarketDatabase.h"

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

class StoreRegistry {
public:
    int open(Part part);
    int close(Part part);
    // Ok with the database, or ErrNotOpen when part is not open.
    int acquire(Part part, std::shared_ptr<const MarketDatabase>& database) const;

    static StoreRegistry& instance();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const MarketDatabase> database_;
    uint32_t openParts_ = 0;
};

} // namespace quorstd
