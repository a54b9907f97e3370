// An issue's bars as the chart shows them: read newest first from the store,
// turned oldest first, optionally adjusted across splits and consolidations,
// with the marks the list shows (price-limit days, the year window's high and
// low, the latest day's new high or low, ex-rights bars). Plain functions over
// plain data; the chart window only draws what they give.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "quor/issuecode.h"
#include "quor/records.h"
#include "rows/RowValues.h"

namespace chart {

// One bar in chart order (oldest first), prices and volume as shown.
struct ChartBar {
    int32_t date = 0; // YYYYMMDD
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    int32_t adjustRatio = 0; // the stored bar's: an ex-rights bar when not 0
    uint8_t limit = 0;       // 1 a limit-up day, 2 a limit-down day falls in this bar
};

// Marks by position in the stored bars (newest first), as the list judges them.
struct ChartMarks {
    std::vector<uint8_t> limit; // per stored bar: 0, 1 limit up, 2 limit down
    int yearHigh = -1;          // stored position of the year window's high; -1 none
    int yearLow = -1;
    bool yearHighLastYear = false; // the high (low) lies in an earlier year
    bool yearLowLastYear = false;
    uint8_t newHighLow = 0; // the latest day: 1 new high, 2 new low
};

struct ChartIssue {
    uint16_t code = 0;
    uint8_t barPeriod = 1;
    QString name;
    QString market;
    std::vector<quor::BarRecord> bars; // newest first, as the store gives them
    std::vector<int32_t> dates;        // the date of each stored bar
    ChartMarks marks;
};

// Per stored bar (newest first), the factor that makes its prices comparable
// with the newest bar: the product of AdjustRatio / 100000 of every newer bar
// that carries one. The newest bar's factor is 1.
std::vector<double> adjustmentFactors(const std::vector<quor::BarRecord>& newestFirst);

// The bars oldest first; adjusted, prices are multiplied by the bar's factor
// and volumes divided by it, so that a split shows neither as a crash nor as a
// jump in trading.
std::vector<ChartBar> chartBars(const ChartIssue& issue, bool adjusted);

// Per day bar (newest first): the list's price-limit flag of that day.
std::vector<uint8_t> dayLimitFlags(int code, uint8_t priceScale, rows::BarSeries dayBars,
                                   const quor::PriceLimitTable& limits, const market::CodeTable& tentou);

// The day flags carried over to the bars of a period (newest first): a day
// belongs to the oldest period bar not dated before it (a period's date is its
// last trading day). A limit-down
// day wins over a limit-up day of the same bar, as it does in the list.
std::vector<uint8_t> periodLimitFlags(const std::vector<uint8_t>& dayFlags, const int32_t* dayDates,
                                      const int32_t* periodDates, int periodBars);

// Every mark of the issue. `bars` are the period's bars, `dayBars` the day
// bars (the same for a day chart).
ChartMarks computeMarks(int code, const quor::IndexRecord& index, uint8_t barPeriod, rows::BarSeries bars,
                        rows::BarSeries dayBars, const rows::RowTables& tables);

// "日足", "週足", "月足".
QString periodName(uint8_t barPeriod);
// The market an issue trades on, from its attribute (an index, a user series).
QString marketName(int code, int8_t attribute);
// A code's four characters, as titles and lines show it: "0042", "7203", "130A".
QString codeTitle(int code);
// "7203 トヨタ自動車 東証１部 日足".
QString chartTitle(const ChartIssue& issue);

// Prices as text: whole numbers without decimals, adjusted ones with at most two.
QString priceText(double value);

} // namespace chart
