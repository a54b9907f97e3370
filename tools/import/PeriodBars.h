// The trading calendar of an import, one issue's day bars aligned to it, and
// the week and month bars built from those days. Prices in yen and volumes in
// shares, as read; fitting them into the 16-bit records comes after.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ImportTypes.h"

namespace importer {

struct RawBar {
    int32_t date = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    double factor = 0; // price factor of an adjustment that took effect here, 0 = none
    bool adjusted = false; // read with prices brought back across later splits
};

struct Calendar {
    std::vector<int32_t> days;   // every trading day, oldest first
    std::vector<int32_t> weeks;  // the last trading day of each week (Monday to Sunday)
    std::vector<int32_t> months; // the last trading day of each month
    std::vector<int> weekOfDay, monthOfDay;

    // From the sorted, distinct trading days.
    static Calendar build(std::vector<int32_t> days);
};

// Days since 1970-01-01 of a YYYYMMDD date.
int64_t daySerial(int32_t ymd);

// The day bars from its first traded day to the calendar's last day,
// one per calendar day: a day without trading (or not in the file) is a bar at
// the previous close with volume 0. Splits and factors set the ex-date's
// factor (on the first bar from that date on); the prices of rows read from a
// split-adjusted source are brought back to the prices traded before each
// later ex-date (rows from the store or a source of traded prices stay). The rows
// must be sorted by date; of equal dates the last counts. firstDay: the
// calendar index of the first bar. Empty when the issue never traded.
std::vector<RawBar> alignDays(std::span<const DayRow* const> rows, const std::vector<SplitEvent>& splits,
                              const std::vector<int32_t>& days, size_t& firstDay);

// Week or month bars from aligned days: first open, highest high, lowest low,
// last close, summed volume, dated by the group's last trading day. Prices of
// days before an adjustment inside the group are brought to the group's last
// day, and the group carries the combined factor, so it compares with the
// group before. firstGroup: the group index of the first bar.
std::vector<RawBar> groupBars(const std::vector<RawBar>& days, size_t firstDay, const std::vector<int>& groupOfDay,
                              const std::vector<int32_t>& groupDates, size_t& firstGroup);

} // namespace importer
