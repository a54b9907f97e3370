// Which bars the chart shows and how the axes follow them: a window of bars
// that zooms and moves through the history, the price and volume ranges of
// the bars in view, and the date labels of the time axis. No widgets.
#pragma once

#include <QString>
#include <vector>

#include "chart/ChartData.h"

namespace chart {

class ChartViewport {
public:
    static constexpr int kMinVisible = 10;

    // Shows the newest `visible` bars of `total`.
    void reset(int total, int visible);

    int total() const { return total_; }
    int first() const { return first_; }     // oldest bar in view
    int visible() const { return visible_; } // bars in view
    int last() const { return first_ + visible_ - 1; }

    // Zooms in (steps > 0) or out by a fifth of the view per step, keeping the
    // bar at `anchor` (0 the left edge, 1 the right edge) where it is.
    void zoom(int steps, double anchor = 1.0);
    // Moves by `bars` (negative: into the past), stopping at either end.
    void scroll(int bars);
    void toOldest();
    void toNewest();

private:
    void clamp();
    int total_ = 0;
    int first_ = 0;
    int visible_ = 0;
};

// How many bars a fresh chart shows, by period.
int initialVisibleBars(uint8_t barPeriod);

// The price axis range for the bars first..last (a little room above and
// below); the volume axis range starts at 0.
struct AxisRange {
    double min = 0;
    double max = 1;
};
AxisRange priceRange(const std::vector<ChartBar>& bars, int first, int last);
AxisRange volumeRange(const std::vector<ChartBar>& bars, int first, int last);

// A step of 1, 2 or 5 times a power of ten that divides `span` into at most
// `maxTicks` parts.
double niceTickStep(double span, int maxTicks);

// A labelled position of the time axis: the first bar of a month (year).
struct TimeTick {
    int index = 0;
    QString label;
};
// Labels at month starts ("2024/03") for day and week bars, at year starts
// ("2024") for month bars or when months would crowd; every n-th boundary so
// that at most `maxTicks` show between first and last.
std::vector<TimeTick> timeTicks(const std::vector<ChartBar>& bars, int first, int last, uint8_t barPeriod,
                                int maxTicks);

// The bar under an x value of the axis (bar i is centred on x = i); -1 when
// outside the bars.
int barAt(double x, int total);

// "2024/06/14" from YYYYMMDD.
QString dateText(int32_t date);

} // namespace chart
