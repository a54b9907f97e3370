// The numbers of one list row: latest bar, change (corrected on an ex-rights
// day), the year window's high and low with their dates, the new-high/low and
// price-limit flags. Plain functions over plain data; the worker calls them in
// its own thread, tests call them directly.
#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>

#include "market/StartupTables.h"
#include "quor/records.h"

namespace rows {

constexpr int32_t kNoChange = 2147483647; // a change value that means "none"

// The start-up tables a row reads (read-only after start-up).
struct RowTables {
    const market::DateTable& dates;
    const market::AttributeTable& attributes;
    const quor::PriceLimitTable& priceLimits;
    const market::CodeTable& tentou;
};

// The values of one row, as the worker holds them between its steps.
struct RowValues {
    char IssueName[20] = {};
    int32_t CurrentCode = 0;
    int32_t PeriodStartPos = 0;
    int32_t Change = kNoChange;
    int32_t VolumeChange = kNoChange;
    int32_t LastOpen = 0, LastHigh = 0, LastLow = 0, LastClose = 0;
    int32_t PrevClose = 0;
    int32_t LastVolume = 0;
    uint8_t ExRights = 0;
    uint8_t HighLastYear = 0, LowLastYear = 0;
    int32_t PeriodHigh = 0, PeriodLow = 0;
    int32_t PeriodHighDate = 0, PeriodLowDate = 0;
    uint8_t NewHighLow = 0;
    uint8_t PriceLimit = 0;
    QByteArray MarkText; // CP932
    QByteArray UnitText; // CP932
};

// Bars of one issue, newest first; `count` filled elements.
struct BarSeries {
    const quor::BarRecord* bars = nullptr;
    int count = 0;
};

// year = date div 10000; month = its fifth and sixth decimal digits.
inline int dateYear(int32_t date) { return date / 10000; }
inline int dateMonth(int32_t date) { return (date / 100) % 100; }

// Rounds to the nearest whole number, halves to the even neighbour.
int64_t roundHalfEven(double value);
// round(close * ratio / 100000): the previous close made comparable with a bar
// that carries an adjustment ratio.
int64_t adjustedClose(int32_t close, int32_t adjustRatio);

// The longest scan of the year window by bar period (1 day, 2 week, 3 month).
int highLowScanLimit(uint8_t barPeriod);
// The date block of a bar period: DayDates, WeekDates or MonthDates.
const int32_t* periodDates(const market::DateTable& dates, uint8_t barPeriod);
// Number of entries of that block.
int periodDateCount(uint8_t barPeriod);

// n, the bars of the year window (before it is bounded by the bar count).
int yearWindowLength(const int32_t* periodDates, int dateCount, uint8_t barPeriod);

struct YearWindow {
    int32_t PeriodHigh = 0, PeriodLow = 0;
    int32_t PeriodHighDate = 0, PeriodLowDate = 0;
    uint8_t HighLastYear = 0, LowLastYear = 0;
};

// The high and low of the year window over `bars`, oldest to newest; an
// adjustment ratio restarts them. False when `terminated` was found set (the
// result is then incomplete). `bars.count` must be at least 1.
bool scanYearWindow(BarSeries bars, const int32_t* periodDates, int dateCount, uint8_t barPeriod,
                    const std::atomic<bool>* terminated, YearWindow& out);

// The position that ends the day bars' new-high/low window; 300 = none.
int YearWindowEnd(const market::DateTable& dates);
// 0 neither, 1 new high, 2 new low, judged on the day bars.
uint8_t NewHighLowFlag(BarSeries dayBars, const market::DateTable& dates);
// 0 none, 1 limit up, 2 limit down, judged on the day bars.
uint8_t PriceLimitFlag(int code, BarSeries dayBars, uint8_t priceScale, const quor::PriceLimitTable& limits,
                       const market::CodeTable& tentou);

// Whether the price-limit test applies to an issue of this attribute: not to
// an exempt issue (+9) nor to one whose market sign is an index's.
bool priceLimitApplies(int8_t attribute);

using IssueNameFn = std::function<void(uint16_t code, char* name /*20 bytes*/)>;

enum class RowResult {
    Computed,   // every value of the row is set
    NoBars,     // the period holds no bar: the row has nothing to show
    Terminated, // the worker was asked to end during the year-window scan
};

// Computes every value of the row of `code` in the worker's order. `bars` are
// the bars of the window's period, `dayBars` the day bars (the same series for a
// day list). `index` gives the unit and price scale.
RowResult computeRowValues(int code, const quor::IndexRecord& index, uint8_t barPeriod, BarSeries bars,
                           BarSeries dayBars, const RowTables& tables, const IssueNameFn& issueName,
                           const std::atomic<bool>* terminated, RowValues& row);

} // namespace rows
