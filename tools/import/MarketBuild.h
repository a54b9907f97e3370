// Everything an import writes, built from what it read: the calendar, each
// issue's day, week and month records fitted to 16 bits, its name, attribute
// and membership. Plain data in, plain data out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ImportTypes.h"
#include "ListedIssues.h"
#include "PeriodBars.h"
#include "StoreWriter.h"
#include "quor/records.h"

namespace importer {

// What the store being replaced knew of an issue that this import may not name,
// and its week and month bars (in yen and shares, oldest first): those older
// than the calendar's first week or month are carried over, as the days they
// came from are no longer stored.
struct KnownIssue {
    std::string name; // CP932
    int8_t attribute = 0;
    std::vector<RawBar> weeks, months;
};

struct KnownStore {
    std::map<uint16_t, KnownIssue> issues;
    std::vector<int32_t> weekDates, monthDates; // oldest first
};

struct BuiltIssue {
    marketfiles::StoreIssue store;
    std::vector<quor::BarRecord> days, weeks, months; // newest first
    int market = 0;
    int margin = 0;
};

struct BuiltMarket {
    std::vector<int32_t> dayDates, weekDates, monthDates; // newest first, at most 1000/300/300
    std::vector<BuiltIssue> issues;                       // by held code
    int32_t dataDate = 0;
    int saturatedIssues = 0; // issues with a value held at 65535
    int unknownMarkets = 0;  // listed issues whose market name the table lacks
    std::map<std::string, std::vector<uint16_t>> membership; // file name -> codes, in code order
    int membershipLeftOut = 0; // codes beyond a file's 1999
};

// Rows of each issue are taken in date order here (stable: of equal dates the
// last read counts, so newer files win over the old store), and released once
// the issue's bars are built: the table's rows are used up.
BuiltMarket buildMarket(PriceTable& prices, const std::map<uint16_t, ListedIssue>& listed,
                        const std::map<uint16_t, int>& margins, const KnownStore& known);

} // namespace importer
