// Renewing the market store, holds on it (PQUORSTD's HoldMarketStore) as
// shared references, and the scope in which a thread reads a held store.
#pragma once

#include <memory>

#include "suite/BoundProcedures.h"

namespace suite {

using StoreHoldRef = std::shared_ptr<const quor::StoreHold>;

// Opens a new store renamed over the one opened (RenewMarketStore); true when
// the queries now read a new store. *code: RenewMarketStore's result (0 also
// without the procedure).
bool renewStore(const MarketDataProcedures& procedures, int32_t* code = nullptr);

// A hold on the store `from` holds, or (from null) on the store opened now,
// released with its last reference. Empty when the procedures hold no store
// (fakes) or none is open.
StoreHoldRef holdStore(const MarketDataProcedures& procedures, const quor::StoreHold* from);

// While it lives, the calling thread's queries read the held store; nothing
// changes without a hold.
class StoreUse {
public:
    StoreUse(const MarketDataProcedures& procedures, const quor::StoreHold* hold);
    ~StoreUse();
    StoreUse(const StoreUse&) = delete;
    StoreUse& operator=(const StoreUse&) = delete;

private:
    quor::UseMarketStoreProc use_ = nullptr;
};

} // namespace suite
