// The tables filled once by the main frame at start and read-only afterwards.
// Writers get a StartupTables&; every reader, the worker threads included,
// gets a const StartupTables&.
#pragma once

#include <array>
#include <cstdint>

#include "quor/records.h"

namespace market {

using CodeTable = std::array<uint8_t, quor::kCodeSpace>; // 1 = member / has data

struct MarketTables {
    CodeTable Tosyo1Table{};
    CodeTable Tosyo2Table{};
    CodeTable MothersTable{};
    CodeTable DaisyoTable{};
    CodeTable NasdaqjTable{};
    CodeTable MeisyoTable{};
    CodeTable TentouTable{};
    CodeTable GaikokTable{};
    CodeTable ToshinTable{};
};

using AttributeTable = std::array<int8_t, quor::kCodeSpace>;
using HasDataTable = CodeTable; // entry 9999 is always 0

struct DateTable {
    std::array<int32_t, quor::kDateTableSize> Dates{};
    int32_t dayDate(int i) const { return Dates[i]; }
    int32_t weekDate(int i) const { return Dates[quor::kWeekDatesStart + i]; }
    int32_t monthDate(int i) const { return Dates[quor::kMonthDatesStart + i]; }
};

struct StartupTables {
    MarketTables markets;
    AttributeTable attributes{};
    quor::PriceLimitTable priceLimits{};
    DateTable dates;
    HasDataTable hasData{};
};

} // namespace market
