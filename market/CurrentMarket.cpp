/*
 * Keeps the snapshot that new lists read, and replaces it with a newly held store and its tables
 * when renew() succeeds.
 */
#include "market/CurrentMarket.h"

#include "market/StartupTableLoad.h"

namespace market {

CurrentMarket::CurrentMarket(const suite::MarketDataProcedures& procedures, const QString& dataRoot,
                             std::shared_ptr<const StartupTables> tables)
    : procedures_(procedures),
      dataRoot_(dataRoot),
      current_(std::make_shared<const MarketSnapshot>(
          MarketSnapshot{std::move(tables), suite::holdStore(procedures, nullptr)}))
{
}

bool CurrentMarket::renew(int32_t* storeError)
{
    // When the store is not renewed, nothing is held or read and the current snapshot stays.
    if (!suite::renewStore(procedures_, storeError))
        return false;
    suite::StoreHoldRef store = suite::holdStore(procedures_, nullptr);
    auto tables = std::make_shared<StartupTables>();
    {
        // The tables come from the store just held, whatever is renewed next.
        const suite::StoreUse use(procedures_, store.get());
        loadStartupTables(procedures_, dataRoot_, *tables);
    }
    // Lists that copied the previous MarketSnapshotRef keep sharing it, so replacing current_
    // leaves their store and tables in place.
    current_ = std::make_shared<const MarketSnapshot>(MarketSnapshot{std::move(tables), std::move(store)});
    return true;
}

} // namespace market
