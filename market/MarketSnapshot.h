// One opened market store and the start-up tables read from it. A list holds
// one for its life, so that all its rows come from one store and are judged
// on that store's tables, whatever store later lists open.
#pragma once

#include <memory>

#include "market/StartupTables.h"
#include "suite/StoreHolds.h"

namespace market {

struct MarketSnapshot {
    std::shared_ptr<const StartupTables> tables;
    suite::StoreHoldRef store; // empty where no store is held (fakes, no store open)
};

using MarketSnapshotRef = std::shared_ptr<const MarketSnapshot>;

// The same store and tables under a hold of the reader's own (a connection
// of its own for one list's worker); no hold where the snapshot has none.
MarketSnapshotRef holdForOneReader(const suite::MarketDataProcedures& procedures, const MarketSnapshot& snapshot);

// Tables the caller keeps alive for the reader's life, without a store hold
// (tools and tests that read the store opened).
MarketSnapshotRef borrowedSnapshot(const StartupTables& tables);

} // namespace market
