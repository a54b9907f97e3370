// Reads one issue for the chart through PQUORSTD: its index record, name and
// bars of the asked period (and its day bars for the price-limit marks), with
// the start-up tables the marks are judged on.
#pragma once

#include <QString>
#include <memory>

#include "chart/ChartData.h"
#include "market/StartupTables.h"
#include "suite/BoundProcedures.h"

namespace chart {

enum class LoadStatus {
    Loaded,
    NoData,      // code 0: the sender has no data for its issue
    UnknownCode, // the store knows no issue of that code
    NoBars,      // the issue has no bar of that period
};

struct LoadResult {
    LoadStatus status = LoadStatus::NoData;
    ChartIssue issue;
};

// The plain line the chart window shows instead of a chart.
QString loadMessage(LoadStatus status, uint16_t code, uint8_t barPeriod);

class ChartSource {
public:
    // The market tables come from `dataRoot`; price limits and attributes are
    // read here, and again when a new store is opened. The store's files must
    // be open.
    ChartSource(const suite::MarketDataProcedures& procedures, const QString& dataRoot);

    // A new store renamed over the one opened is opened first, with its
    // tables. The date table is read again for each issue, so that bars
    // stored since the start still fall on their dates.
    LoadResult load(uint16_t code, uint8_t barPeriod);

private:
    void readTables();

    const suite::MarketDataProcedures procedures_;
    const QString dataRoot_;
    std::unique_ptr<market::StartupTables> tables_;
};

} // namespace chart
