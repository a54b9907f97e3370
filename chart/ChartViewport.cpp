/*
 * Keeps the chart's bar window as three integers: total_, first_ and visible_. Every mutator ends
 * in clamp, so a non-empty history keeps first..last inside 0..total-1. The free functions derive
 * what the axes need from the bars first..last: the price and volume ranges, tick steps, month or
 * year ticks, the bar under an x value and date text.
 */
#include "chart/ChartViewport.h"

#include <algorithm>
#include <cmath>

namespace chart {

void ChartViewport::reset(int total, int visible)
{
    total_ = std::max(0, total);
    visible_ = visible;
    // When visible exceeds total, first_ goes negative here; clamp pulls it back to 0.
    first_ = total_ - visible;
    clamp();
}

void ChartViewport::clamp()
{
    // The floor is kMinVisible unless the history is shorter. Example: total 6 with visible 120
    // gives visible 6 and first 0; total 0 gives 0 and 0.
    visible_ = std::clamp(visible_, std::min(kMinVisible, total_), total_);
    first_ = std::clamp(first_, 0, total_ - visible_);
}

void ChartViewport::zoom(int steps, double anchor)
{
    if (total_ == 0 || steps == 0)
        return;
    anchor = std::clamp(anchor, 0.0, 1.0);
    // The pivot is the fractional bar under the anchor. Example: first 100, visible 50, anchor 1
    // gives pivot 149; one zoom-in step gives size 40, first round(149 - 39) = 110, and the view
    // ends at 149 again.
    const double pivot = first_ + anchor * (visible_ - 1);
    double size = visible_;
    for (int i = 0; i < std::abs(steps); ++i)
        size = steps > 0 ? size * 0.8 : size / 0.8;
    const int wanted = int(std::lround(size));
    // Every step changes the view by at least a bar.
    visible_ = steps > 0 ? std::min(wanted, visible_ - 1) : std::max(wanted, visible_ + 1);
    visible_ = std::clamp(visible_, std::min(kMinVisible, total_), total_);
    first_ = int(std::lround(pivot - anchor * (visible_ - 1)));
    clamp();
}

void ChartViewport::scroll(int bars)
{
    first_ += bars;
    clamp();
}

void ChartViewport::toOldest()
{
    first_ = 0;
    clamp();
}

void ChartViewport::toNewest()
{
    first_ = total_ - visible_;
    clamp();
}

int initialVisibleBars(uint8_t barPeriod)
{
    // About half a year of days, two years of weeks, ten years of months.
    return barPeriod == 1 ? 120 : barPeriod == 2 ? 104 : 120;
}

AxisRange priceRange(const std::vector<ChartBar>& bars, int first, int last)
{
    first = std::max(0, first);
    last = std::min(int(bars.size()) - 1, last);
    if (first > last)
        return {};
    double lo = bars[size_t(first)].low;
    double hi = bars[size_t(first)].high;
    for (int i = first + 1; i <= last; ++i) {
        lo = std::min(lo, bars[size_t(i)].low);
        hi = std::max(hi, bars[size_t(i)].high);
    }
    // A quarter of the span above and below: room for the marks that stand
    // above a high or below a low (two levels of them on the newest bar).
    const double room = std::max((hi - lo) * 0.25, std::max(1.0, hi * 0.01));
    return {std::max(0.0, lo - room), hi + room};
}

AxisRange volumeRange(const std::vector<ChartBar>& bars, int first, int last)
{
    double hi = 0;
    for (int i = std::max(0, first); i <= last && i < int(bars.size()); ++i)
        hi = std::max(hi, bars[size_t(i)].volume);
    // The headroom is 10%; a view whose volumes are all zero gets the range 0..1, so the axis
    // never has zero length.
    return {0.0, hi > 0 ? hi * 1.1 : 1.0};
}

double niceTickStep(double span, int maxTicks)
{
    if (!(span > 0) || maxTicks < 1)
        return 1;
    const double raw = span / maxTicks;
    // Example: span 730 with 7 ticks gives raw 104.3 and power 100; 1×100 is too small, so the
    // step is 200.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

std::vector<TimeTick> timeTicks(const std::vector<ChartBar>& bars, int first, int last, uint8_t barPeriod,
                                int maxTicks)
{
    first = std::max(0, first);
    last = std::min(int(bars.size()) - 1, last);
    std::vector<TimeTick> ticks;
    if (first > last || maxTicks < 1)
        return ticks;
    // Boundaries of months, counted in months since year 0.
    struct Boundary {
        int index;
        int month;
    };
    std::vector<Boundary> boundaries;
    for (int i = std::max(1, first); i <= last; ++i) {
        const int32_t a = bars[size_t(i - 1)].date;
        const int32_t b = bars[size_t(i)].date;
        // Dates are YYYYMMDD, so dividing by 100 compares year and month; a boundary is the first
        // bar of a new month.
        if (a / 100 != b / 100)
            boundaries.push_back({i, (b / 10000) * 12 + (b / 100) % 100 - 1});
    }
    static const int monthSteps[] = {1, 2, 3, 6, 12, 24, 60, 120, 240};
    for (int step : monthSteps) {
        // Month bars only try steps of a year or more, so their labels are always years.
        if (barPeriod == 3 && step < 12)
            continue;
        ticks.clear();
        for (const Boundary& b : boundaries) {
            if (b.month % step != 0)
                continue;
            const int year = b.month / 12;
            const int month = b.month % 12 + 1;
            const QString label = step >= 12 ? QString::number(year)
                                             : QStringLiteral("%1/%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
            ticks.push_back({b.index, label});
        }
        // The finest step whose boundaries fit in maxTicks wins; the list goes from monthly up to
        // every 20 years.
        if (int(ticks.size()) <= maxTicks)
            return ticks;
    }
    // If even 240 months gives too many ticks, only the oldest maxTicks boundaries of that step
    // are kept.
    ticks.resize(size_t(maxTicks));
    return ticks;
}

int barAt(double x, int total)
{
    if (!std::isfinite(x))
        return -1;
    // The nearest bar wins: 2.4 gives bar 2 and 2.6 gives bar 3. A value outside 0..total-1 gives
    // -1.
    const long i = std::lround(x);
    return i >= 0 && i < total ? int(i) : -1;
}

QString dateText(int32_t date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date / 10000)
        .arg((date / 100) % 100, 2, 10, QLatin1Char('0'))
        .arg(date % 100, 2, 10, QLatin1Char('0'));
}

} // namespace chart
