/*
 * Turns day serials into yyyymmdd dates and treats weekends and the new-year days as closed. It
 * builds a calendar by walking back from the last date, then groups the trading days into weeks by
 * their Monday and into months by yyyymm.
 */
#include "DemoCalendar.h"

#include <algorithm>

namespace demo {

int32_t ymdFromDays(int64_t z)
{
    z += 719468;
    // Floor division, so a negative serial still gets the era below it.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return int32_t((y + (m <= 2)) * 10000 + m * 100 + d);
}

namespace {

int weekday(int64_t days) // 0 = Monday
{
    // Adding 7 keeps the result non-negative for negative serials.
    return int(((days % 7) + 7 + 3) % 7);
}

} // namespace

bool isTradingDay(int32_t ymd)
{
    const int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
    if (weekday(daysFromCivil(y, m, d)) >= 5)
        return false;
    if ((m == 12 && d == 31) || (m == 1 && d <= 3))
        return false;
    return true;
}

DemoCalendar DemoCalendar::build(int32_t lastDate, int count)
{
    DemoCalendar c;
    // When lastDate is closed, the walk starts from the trading day before it. Serials are
    // gathered newest first and reversed below.
    int64_t day = daysFromCivil(lastDate / 10000, lastDate / 100 % 100, lastDate % 100);
    std::vector<int64_t> serials;
    while (int(serials.size()) < count) {
        if (isTradingDay(ymdFromDays(day)))
            serials.push_back(day);
        --day;
    }
    std::reverse(serials.begin(), serials.end());
    for (size_t i = 0; i < serials.size(); ++i) {
        const int32_t ymd = ymdFromDays(serials[i]);
        c.days.push_back(ymd);
        const int64_t monday = serials[i] - weekday(serials[i]);
        // Two days share a week when their Monday serials match. weeks.back() and months.back()
        // keep being overwritten, so each group ends up dated by its last trading day.
        const bool newWeek = i == 0 || serials[i - 1] - weekday(serials[i - 1]) != monday;
        const bool newMonth = i == 0 || c.days[i - 1] / 100 != ymd / 100;
        if (newWeek)
            c.weeks.push_back(ymd);
        else
            c.weeks.back() = ymd;
        if (newMonth)
            c.months.push_back(ymd);
        else
            c.months.back() = ymd;
        c.weekOfDay.push_back(int(c.weeks.size()) - 1);
        c.monthOfDay.push_back(int(c.months.size()) - 1);
    }
    return c;
}

} // namespace demo
