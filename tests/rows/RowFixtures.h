// Small crafted markets for the row tests: a date table from the demo
// calendar and bar series written newest first.
#pragma once

#include <algorithm>
#include <vector>

#include "DemoCalendar.h"
#include "market/StartupTables.h"
#include "quor/records.h"
#include "rows/RowValues.h"

namespace rowfix {

// The date table of a market whose latest trading day is lastDate (or the
// trading day before it): 1000 days, 300 weeks, 300 months, newest first.
inline market::DateTable dateTable(int32_t lastDate)
{
    const demo::DemoCalendar cal = demo::DemoCalendar::build(lastDate, 2000);
    market::DateTable table;
    auto fill = [&table](const std::vector<int32_t>& oldestFirst, int start, int count) {
        const int n = std::min<int>(count, int(oldestFirst.size()));
        for (int i = 0; i < n; ++i)
            table.Dates[size_t(start + i)] = oldestFirst[oldestFirst.size() - 1 - size_t(i)];
    };
    fill(cal.days, 0, quor::kDayBars);
    fill(cal.weeks, quor::kWeekDatesStart, quor::kWeekBars);
    fill(cal.months, quor::kMonthDatesStart, quor::kMonthBars);
    return table;
}

// Position of a date in a block (0 = newest); -1 when it is not there.
inline int positionOf(const int32_t* dates, int count, int32_t date)
{
    for (int i = 0; i < count; ++i)
        if (dates[i] == date)
            return i;
    return -1;
}

inline quor::BarRecord bar(uint16_t close, uint16_t volume = 100, int32_t ratio = 0)
{
    return quor::BarRecord{close, close, close, close, volume, ratio};
}

inline quor::BarRecord bar(uint16_t open, uint16_t high, uint16_t low, uint16_t close, uint16_t volume,
                           int32_t ratio = 0)
{
    return quor::BarRecord{open, high, low, close, volume, ratio};
}

// `count` flat bars at `close`.
inline std::vector<quor::BarRecord> flat(int count, uint16_t close)
{
    return std::vector<quor::BarRecord>(size_t(count), bar(close));
}

// The tables one row reads, owned together.
struct Tables {
    market::DateTable dates;
    market::AttributeTable attributes{};
    quor::PriceLimitTable limits{};
    market::CodeTable tentou{};
    explicit Tables(int32_t lastDate, const quor::PriceLimitTable& priceLimits = {})
        : dates(dateTable(lastDate)), limits(priceLimits)
    {
    }
    rows::RowTables view() const { return rows::RowTables{dates, attributes, limits, tentou}; }
};

} // namespace rowfix
