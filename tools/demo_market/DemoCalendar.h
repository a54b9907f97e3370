// The trading calendar of the demo market: weekdays except the new-year
// holidays (31 December to 3 January). A week's and a month's date is its
// last trading day, so every week and month date is also a day date.
#pragma once

#include <cstdint>
#include <vector>

#include "CivilDays.h"

namespace demo {

using marketfiles::daysFromCivil;
int32_t ymdFromDays(int64_t days);
bool isTradingDay(int32_t ymd);

struct DemoCalendar {
    std::vector<int32_t> days;      // oldest first
    std::vector<int> weekOfDay;     // index into weeks for each day
    std::vector<int> monthOfDay;    // index into months for each day
    std::vector<int32_t> weeks;     // last trading day of each week, oldest first
    std::vector<int32_t> months;    // last trading day of each month, oldest first

    // count trading days ending on lastDate (or the trading day before it).
    static DemoCalendar build(int32_t lastDate, int count);
};

} // namespace demo
