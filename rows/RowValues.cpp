#include "rows/RowValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "rows/CellTexts.h"

namespace rows {

namespace {

// Magnitudes whose market sign is "指" (an index): the price-limit test does
// not apply to them.
bool isIndexSign(int magnitude)
{
    return magnitude == 0 || (magnitude >= 11 && magnitude <= 20) || magnitude > 30;
}

int64_t saturatingMultiply(int64_t value, int64_t factor)
{
    if (value != 0 && std::abs(value) > std::numeric_limits<int64_t>::max() / factor)
        return value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;
    return value * factor;
}

// 10 to the power `scale`, held at the largest power an int64 has room for; a
// scale that large comes only from a damaged record.
int64_t powerOfTen(int scale)
{
    int64_t result = 1;
    for (int i = 0; i < std::min(scale, 18); ++i)
        result *= 10;
    return result;
}

} // namespace

int64_t roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return static_cast<int64_t>(result);
}

int64_t adjustedClose(int32_t close, int32_t adjustRatio)
{
    return roundHalfEven(double(close) * double(adjustRatio) / 100000.0);
}

int highLowScanLimit(uint8_t barPeriod)
{
    return barPeriod == 1 ? 300 : 150;
}

const int32_t* periodDates(const market::DateTable& dates, uint8_t barPeriod)
{
    switch (barPeriod) {
    case 2:
        return dates.Dates.data() + quor::kWeekDatesStart;
    case 3:
        return dates.Dates.data() + quor::kMonthDatesStart;
    default:
        return dates.Dates.data();
    }
}

int periodDateCount(uint8_t barPeriod)
{
    return barPeriod == 2 ? quor::kWeekBars : barPeriod == 3 ? quor::kMonthBars : quor::kDayBars;
}

int yearWindowLength(const int32_t* periodDates, int dateCount, uint8_t barPeriod)
{
    const int limit = highLowScanLimit(barPeriod);
    const int y0 = dateYear(periodDates[0]);
    const int m0 = dateMonth(periodDates[0]);
    // January to March: this year and the whole previous one; later: this year.
    const bool early = m0 >= 1 && m0 <= 3;
    const int oldestYear = early ? y0 - 1 : y0;
    const int looked = std::min(early ? limit : limit + 1, dateCount);
    for (int i = 0; i < looked; ++i)
        if (dateYear(periodDates[i]) < oldestYear)
            return i;
    // Also when no earlier year comes up within limit + 1 dates (a date table
    // the library does not give): the window is the longest scan.
    return limit;
}

bool scanYearWindow(BarSeries bars, const int32_t* periodDates, int dateCount, uint8_t barPeriod,
                    const std::atomic<bool>* terminated, YearWindow& out)
{
    int n = yearWindowLength(periodDates, dateCount, barPeriod);
    n = std::clamp(n, 1, bars.count);
    int32_t high = bars.bars[n - 1].High;
    int32_t low = bars.bars[n - 1].Low;
    int hi = n;
    int lo = n;
    // Oldest to newest with strict comparisons: of equal highs the older keeps
    // its date. An adjustment makes the older bars incomparable.
    for (int k = n; k >= 2; --k) {
        const quor::BarRecord& bar = bars.bars[k - 1];
        if (bar.High > high) {
            high = bar.High;
            hi = k;
        }
        if (bar.Low < low) {
            low = bar.Low;
            lo = k;
        }
        if (bar.AdjustRatio != 0) {
            high = bar.High;
            low = bar.Low;
            hi = k;
            lo = k;
        }
        if (terminated && terminated->load(std::memory_order_relaxed))
            return false;
    }
    const int y0 = dateYear(periodDates[0]);
    out.PeriodHigh = high;
    out.PeriodLow = low;
    out.PeriodHighDate = periodDates[hi - 1];
    out.PeriodLowDate = periodDates[lo - 1];
    out.HighLastYear = dateYear(out.PeriodHighDate) < y0 ? 1 : 2;
    out.LowLastYear = dateYear(out.PeriodLowDate) < y0 ? 1 : 2;
    return true;
}

int YearWindowEnd(const market::DateTable& dates)
{
    const int32_t d0 = dates.dayDate(0);
    const int ys = dateYear(d0) - (dateMonth(d0) < 4 ? 1 : 0);
    for (int p = 2; p <= 300; ++p) {
        const int32_t d = dates.dayDate(p - 1);
        if (dateYear(d) < ys && dateMonth(d) == 12)
            return p - 1;
    }
    return 300;
}

uint8_t NewHighLowFlag(BarSeries dayBars, const market::DateTable& dates)
{
    int w = YearWindowEnd(dates);
    if (w == 300 || dayBars.count < 1)
        return 0;
    const quor::BarRecord* bars = dayBars.bars;
    if (bars[0].Close == 0)
        return 0;

    // The latest week: a day that closes a week belongs to WeekDates[0].
    const int32_t week = dates.dayDate(0) == dates.weekDate(0) ? dates.weekDate(1) : dates.weekDate(0);
    int e = quor::kDayBars + 1;
    for (int p = 2; p <= quor::kDayBars; ++p) {
        if (dates.dayDate(p - 1) <= week) {
            e = p;
            break;
        }
    }
    if (e > dayBars.count)
        return 0;
    for (int i = 0; i < e; ++i)
        if (bars[i].AdjustRatio != 0)
            return 0;

    w = std::min(w, dayBars.count);
    for (int i = 0; i < w; ++i) {
        if (bars[i].AdjustRatio != 0) {
            w = i + 1;
            break;
        }
    }

    const uint16_t h = bars[0].High;
    const uint16_t l = bars[0].Low;
    bool higherOrEqual = false;
    bool lowerOrEqual = false;
    int p = w;
    do {
        const quor::BarRecord& bar = bars[p - 1];
        higherOrEqual = higherOrEqual || bar.High >= h;
        lowerOrEqual = lowerOrEqual || bar.Low <= l;
        if (higherOrEqual && lowerOrEqual)
            break;
        --p;
    } while (p >= 2);

    if (!lowerOrEqual)
        return 2;
    if (!higherOrEqual)
        return 1;
    return 0;
}

uint8_t PriceLimitFlag(int code, BarSeries dayBars, uint8_t priceScale, const quor::PriceLimitTable& limits,
                       const market::CodeTable& tentou)
{
    if (dayBars.count < 2)
        return 0;
    const quor::BarRecord* bars = dayBars.bars;
    int64_t c = bars[0].Close;
    int64_t p = bars[1].Close;
    if (c == 0 || p == 0)
        return 0;
    if (bars[0].AdjustRatio != 0)
        p = adjustedClose(int32_t(p), bars[0].AdjustRatio);
    if (priceScale != 255) {
        const int64_t factor = powerOfTen(priceScale);
        c = saturatingMultiply(c, factor);
        p = saturatingMultiply(p, factor);
    }

    int64_t width = 0;
    bool found = false;
    const int specials = std::min<int>(limits.SpecialCount, 10);
    for (int i = 0; i < specials && !found; ++i) {
        if (limits.SpecialCode[i] == code) {
            width = limits.SpecialWidth[i];
            found = true;
        }
    }
    if (!found) {
        const bool second = code >= 0 && code < quor::kCodeSpace && tentou[size_t(code)] == 1 && limits.BandCount2 > 0;
        const int count = std::min<int>(second ? limits.BandCount2 : limits.BandCount1, 30);
        // Member access, not pointers: the record is packed.
        const auto bound = [&](int i) { return second ? limits.BandBound2[i] : limits.BandBound1[i]; };
        const auto widthOf = [&](int i) { return second ? limits.BandWidth2[i] : limits.BandWidth1[i]; };
        for (int i = 0; i < std::max(count, 1) && !found; ++i) {
            if (bound(i) > p && widthOf(i) != 0) {
                width = widthOf(i);
                found = true;
            }
        }
        if (!found) {
            // A chosen set without entries gives no width: no limit can be judged.
            if (count == 0)
                return 0;
            width = widthOf(count - 1);
        }
    }

    // Saturated: a damaged series (a negative ratio with a huge scale) may put
    // the two prices at opposite ends of the range.
    int64_t d = 0;
    if (__builtin_sub_overflow(c, p, &d))
        d = c > p ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    if (d <= -width)
        return 2;
    if (d >= width)
        return 1;
    return 0;
}

bool priceLimitApplies(int8_t attribute)
{
    return attribute != 9 && !isIndexSign(std::abs(int(attribute)));
}

RowResult computeRowValues(int code, const quor::IndexRecord& index, uint8_t barPeriod, BarSeries bars,
                           BarSeries dayBars, const RowTables& tables, const IssueNameFn& issueName,
                           const std::atomic<bool>* terminated, RowValues& row)
{
    // A period without a bar has no latest bar and no window: nothing to show.
    if (bars.count < 1)
        return RowResult::NoBars;
    const int8_t attribute = tables.attributes[size_t(code)];
    const int magnitude = std::abs(int(attribute));

    row.NewHighLow = NewHighLowFlag(dayBars, tables.dates);
    row.PriceLimit = attribute == 9 ? 0 : PriceLimitFlag(code, dayBars, index.PriceScale, tables.priceLimits, tables.tentou);

    // Cleared first: a call that writes nothing must not leave the previous
    // issue's name in this row.
    std::memset(row.IssueName, 0, sizeof row.IssueName);
    if (issueName)
        issueName(uint16_t(code), row.IssueName);

    row.MarkText = MarkText(code, attribute);
    if (isIndexSign(magnitude))
        row.PriceLimit = 0;

    row.ExRights = 0;
    row.HighLastYear = 0;
    row.LowLastYear = 0;

    const quor::BarRecord& latest = bars.bars[0];
    row.LastOpen = latest.Open;
    row.LastHigh = latest.High;
    row.LastLow = latest.Low;
    row.LastClose = latest.Close;
    row.LastVolume = latest.Volume;

    row.UnitText = UnitText(code, index, barPeriod);

    if (bars.count == 1) {
        row.Change = kNoChange;
        row.VolumeChange = kNoChange;
        // No previous bar: nothing to compare the close with.
        row.PrevClose = 0;
    } else {
        const quor::BarRecord& previous = bars.bars[1];
        row.Change = row.LastClose - previous.Close;
        row.VolumeChange = row.LastVolume - previous.Volume;
        row.PrevClose = previous.Close;
    }

    if (latest.AdjustRatio != 0) {
        row.ExRights = 1;
        if (bars.count >= 2)
            row.Change = int32_t(row.LastClose - adjustedClose(bars.bars[1].Close, latest.AdjustRatio));
    }

    YearWindow window;
    if (!scanYearWindow(bars, periodDates(tables.dates, barPeriod), periodDateCount(barPeriod), barPeriod,
                        terminated, window))
        return RowResult::Terminated;
    row.PeriodHigh = window.PeriodHigh;
    row.PeriodLow = window.PeriodLow;
    row.PeriodHighDate = window.PeriodHighDate;
    row.PeriodLowDate = window.PeriodLowDate;
    row.HighLastYear = window.HighLastYear;
    row.LowLastYear = window.LowLastYear;
    return RowResult::Computed;
}

} // namespace rows
