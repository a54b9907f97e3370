// Days since 1970-01-01 of a proleptic Gregorian date, for calendars that
// count weekdays and group days into weeks.
#pragma once

#include <cstdint>

namespace marketfiles {

constexpr int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(2026, 12, 16) == 20803);

} // namespace marketfiles
