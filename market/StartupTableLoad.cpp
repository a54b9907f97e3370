/*
 * Fills each start-up table from the store's procedures and the data folder in one fixed sequence.
 */
#include "market/StartupTableLoad.h"

#include <algorithm>
#include <memory>

#include "market/HasDataFill.h"
#include "market/MarketFiles.h"

namespace market {

void loadStartupTables(const suite::MarketDataProcedures& procedures, const QString& dataRoot,
                       StartupTables& tables)
{
    procedures.GetRegulateCodeEx(&tables.priceLimits);
    LoadMarketTables(dataRoot, tables.markets);
    auto attributes = std::make_unique<quor::WideAttributeRecord>();
    procedures.GetZokuseiDataWide(attributes.get());
    // The copy relies on the record's Attributes array being no longer than the table.
    std::copy(std::begin(attributes->Attributes), std::end(attributes->Attributes), tables.attributes.begin());
    fillHasDataTable(procedures.GetIndexData, tables.hasData);
    // dates is zero-initialised, so any field the call leaves unwritten is copied into the table
    // as zero.
    quor::DateTableRecord dates{};
    procedures.GetKabuDateEx(&dates);
    std::copy(std::begin(dates.Dates), std::end(dates.Dates), tables.dates.Dates.begin());
}

} // namespace market
