/*
 * Makes per-reader snapshots: one with a store hold of its own, and one that borrows caller-owned
 * tables with no hold.
 */
#include "market/MarketSnapshot.h"

namespace market {

MarketSnapshotRef holdForOneReader(const suite::MarketDataProcedures& procedures, const MarketSnapshot& snapshot)
{
    // The tables pointer is shared as is; only the store hold is new.
    suite::StoreHoldRef own = snapshot.store ? suite::holdStore(procedures, snapshot.store.get()) : nullptr;
    return std::make_shared<const MarketSnapshot>(MarketSnapshot{snapshot.tables, std::move(own)});
}

MarketSnapshotRef borrowedSnapshot(const StartupTables& tables)
{
    // Aliasing an empty owner: the caller owns the tables.
    return std::make_shared<const MarketSnapshot>(
        MarketSnapshot{std::shared_ptr<const StartupTables>(std::shared_ptr<void>(), &tables), nullptr});
}

} // namespace market
