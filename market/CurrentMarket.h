// The market a new list reads. A new store renamed over the one opened (an
// import, the daily update while the program runs) is opened when the next
// list starts, and the start-up tables are read from it again; lists that
// started before keep the store and the tables they hold.
#pragma once

#include <QString>

#include "market/MarketSnapshot.h"
#include "suite/BoundProcedures.h"

namespace market {

class CurrentMarket {
public:
    // `tables` were read from the store opened now (the frame's start).
    CurrentMarket(const suite::MarketDataProcedures& procedures, const QString& dataRoot,
                  std::shared_ptr<const StartupTables> tables);

    const MarketSnapshotRef& current() const { return current_; }
    // Opens the new store when another file took the opened one's name (or
    // the server holds another market, or lost the one opened), and reads its
    // tables; true when the current market changed. *storeError: the store's
    // code when it should have been opened anew and was not.
    bool renew(int32_t* storeError = nullptr);

private:
    const suite::MarketDataProcedures procedures_;
    const QString dataRoot_;
    MarketSnapshotRef current_;
};

} // namespace market
