// The start-up tables filled in one go, the way the frame fills them at its
// start (price limits, membership, attributes, codes with data, dates), for
// the tools and benchmarks that read a data folder without a frame. Statuses
// are not reported: a table whose call fails stays as the call left it.
#pragma once

#include <QString>

#include "market/StartupTables.h"
#include "suite/BoundProcedures.h"

namespace market {

void loadStartupTables(const suite::MarketDataProcedures& procedures, const QString& dataRoot,
                       StartupTables& tables);

} // namespace market
