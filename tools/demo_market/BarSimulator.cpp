/*
 * Builds one issue's bars. simulateBars walks the calendar from the listing day and picks one case
 * for each day: a split, a day without trading, a limit move, a forced new high or low, or an
 * ordinary random step. It keeps each close as the next day's reference. aggregate then folds the
 * days into week and month bars, using the calendar's group index for each day. limitStep is
 * shared with the database writer, which uses it to tell which latest days were limit moves.
 */
#include "BarSimulator.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Rounds, then clamps into 1..kMaxStoredPrice, so every stored price is positive and fits 16 bits:
// 0.4 becomes 1 and 61234.6 becomes 60000.
uint16_t price16(double value)
{
    return uint16_t(std::clamp<long>(std::lround(value), 1, kMaxStoredPrice));
}

// Only powers 1 and 2 scale (by 10 and 100); 0 or any other value gives 1.
int32_t scaleOf(int power)
{
    return power == 1 ? 10 : power == 2 ? 100 : 1;
}

// Value-initialised, so volume and AdjustRatio stay 0; it serves both as a day without trading and
// as the seed of a group.
quor::BarRecord flatBar(uint16_t price)
{
    quor::BarRecord bar{};
    bar.Open = bar.High = bar.Low = bar.Close = price;
    return bar;
}

// Week or month bars from the days of each group. Prices of days before an
// adjustment inside the group are brought to the group's last day, and the
// group carries the combined ratio, so that it compares with the group before.
std::vector<quor::BarRecord> aggregate(const std::vector<quor::BarRecord>& days, int firstDay,
                                       const std::vector<int>& groupOfDay)
{
    std::vector<quor::BarRecord> groups;
    size_t i = 0;
    while (i < days.size()) {
        // days[i] is calendar day firstDay + i, so groupOfDay must cover firstDay + days.size()
        // entries. A group is a run of consecutive days with the same index, and the listing week
        // or month may be short.
        const int group = groupOfDay[size_t(firstDay) + i];
        size_t end = i;
        while (end < days.size() && groupOfDay[size_t(firstDay) + end] == group)
            ++end;
        double factor = 1.0;
        double ratio = 1.0;
        long volume = 0;
        quor::BarRecord bar{};
        // Walks from newest to oldest, so a day's AdjustRatio enters factor only after that day:
        // it scales the days before it. With ratio 50000 (factor 0.5), an earlier day with High
        // 1010 counts as 505. Open is overwritten at each step and ends as the oldest day's
        // adjusted open.
        for (size_t k = end; k-- > i;) {
            const quor::BarRecord& day = days[k];
            auto adjust = [&](uint16_t p) { return price16(p * factor); };
            if (k == end - 1) {
                bar = flatBar(day.Close);
                bar.High = day.High;
                bar.Low = day.Low;
            }
            bar.Open = adjust(day.Open);
            bar.High = std::max(bar.High, adjust(day.High));
            bar.Low = std::min(bar.Low, adjust(day.Low));
            // Volumes are summed without adjustment.
            volume += day.Volume;
            if (day.AdjustRatio != 0) {
                factor *= day.AdjustRatio / 100000.0;
                ratio *= day.AdjustRatio / 100000.0;
            }
        }
        // A week or month counts volume in ten of the day's units (the list's
        // unit text says so): the sum rounded, and a traded group never 0.
        const long tens = volume > 0 ? std::max<long>((volume + 5) / 10, 1) : 0;
        bar.Volume = uint16_t(std::min<long>(tens, 65535));
        // The product of the ratios goes back to the 100000 scale: two 50000 days in one week give
        // 25000. A product of exactly 1 stores 0, the same as no adjustment.
        bar.AdjustRatio = ratio != 1.0 ? int32_t(std::lround(ratio * 100000)) : 0;
        groups.push_back(bar);
        i = end;
    }
    return groups;
}

} // namespace

// Looks up the band at the scaled previous close, using tokyoBands when the profile has none,
// unless specialWidth replaces the band. It divides the width back by the scale, rounding up, with
// a minimum of 1. With scalePower 1 and a width of 150 the step is (150+9)/10 = 15; a width of 5
// still gives 1.
int32_t limitStep(const IssueProfile& profile, int32_t previousClose)
{
    const int32_t scale = scaleOf(profile.scalePower);
    const int32_t width = profile.specialWidth
                              ? profile.specialWidth
                              : bandWidth(profile.bands ? *profile.bands : tokyoBands(),
                                          previousClose * scale);
    return std::max<int32_t>(1, (width + scale - 1) / scale);
}

SimulatedBars simulateBars(const DemoCalendar& calendar, const IssueProfile& profile,
                           DemoRandom& random)
{
    SimulatedBars out;
    const int total = int(calendar.days.size());
    // A listedDay past the calendar starts on the last day, and a negative one starts on day 0.
    const int first = std::clamp(profile.listedDay, 0, total - 1);
    // Ordinary days pull the log close toward this target. A split shifts the target by the log of
    // its ratio, so reversion aims at the adjusted level.
    double target = std::log(profile.basePrice);
    double previous = profile.basePrice;
    const double kappa = 0.004;
    const double vol = profile.volatility;
    // The oldest day whose prices compare with today's; the new-high and new-low scan never looks
    // before it.
    int sinceAdjust = first;

    for (int i = first; i < total; ++i) {
        const bool last = i == total - 1;
        const LastDay event = last ? profile.lastDay : LastDay::Normal;
        quor::BarRecord bar{};
        // An adjustment on the listing day is ignored. Otherwise the reference close is rescaled:
        // 1000 with ratio 50000 becomes 500.
        if (i > first && (i == profile.splitDay || event == LastDay::Split)) {
            const int32_t ratio = profile.splitRatio;
            previous = std::max(1.0, std::round(previous * ratio / 100000.0));
            target += std::log(ratio / 100000.0);
            bar.AdjustRatio = ratio;
            sinceAdjust = i;
        }
        const int32_t pc = int32_t(previous);
        const int32_t step = limitStep(profile, pc);
        const double volumeNoise = std::exp(0.5 * random.normal());
        const uint16_t volume =
            uint16_t(std::clamp<long>(std::lround(profile.meanVolume * volumeNoise), 1, 65000));

        // Random no-trade days fall only on ordinary days that are neither the first nor the last
        // and carry no adjustment. The listing day always trades, whatever its event.
        bool noTrade = event == LastDay::NoTrade
                       || (event == LastDay::Normal && !last && i > first && bar.AdjustRatio == 0
                           && random.chance(profile.noTradeChance));
        if (i == first)
            noTrade = false;
        LastDay kind = event;
        // Random limit moves happen on 0.15% of eligible days. A limit move set by lastDay applies
        // even when limitMoves is off.
        if (kind == LastDay::Normal && !last && i > first && profile.limitMoves
            && bar.AdjustRatio == 0 && random.chance(0.0015))
            kind = random.chance(0.5) ? LastDay::LimitUp : LastDay::LimitDown;
        // A limit move that would leave 1..kMaxStoredPrice is dropped, and the day runs as an
        // ordinary one.
        if (kind == LastDay::LimitUp && pc + step > kMaxStoredPrice)
            kind = LastDay::Normal;
        if (kind == LastDay::LimitDown && pc - step < 1)
            kind = LastDay::Normal;

        if (noTrade) {
            const int32_t ratio = bar.AdjustRatio;
            // Flat at the previous close with zero volume, keeping a split's ratio on the bar.
            bar = flatBar(uint16_t(pc));
            bar.AdjustRatio = ratio;
        } else if (kind == LastDay::LimitUp || kind == LastDay::LimitDown) {
            const bool up = kind == LastDay::LimitUp;
            // Example: previous close 1000, step 100, limit up gives close 1100, open 1050, high
            // 1100 and low 1050.
            bar.Close = uint16_t(up ? pc + step : pc - step);
            bar.Open = uint16_t(up ? pc + step / 2 : pc - step / 2);
            bar.High = up ? bar.Close : bar.Open;
            bar.Low = up ? bar.Open : bar.Close;
            bar.Volume = uint16_t(std::min<long>(long(volume) * 2, 65000));
        } else if (kind == LastDay::NewHigh || kind == LastDay::NewLow) {
            uint16_t high = 0, low = UINT16_MAX;
            // Scans back at most to total - 250, and never before the last adjustment; out.days[k
            // - first] is calendar day k. If the window holds no bar, high stays 0 and the
            // previous close serves as both extremes.
            for (int k = std::max(sinceAdjust, total - 250); k < i; ++k) {
                const quor::BarRecord& d = out.days[size_t(k - first)];
                high = std::max(high, d.High);
                low = std::min(low, d.Low);
            }
            if (high == 0)
                high = low = uint16_t(pc);
            bar.Open = uint16_t(pc);
            if (kind == LastDay::NewHigh) {
                // The close lands one to three units above the window's high.
                bar.Close = bar.High = price16(high + 1 + random.range(0, 2));
                bar.Low = std::min(bar.Open, bar.Close);
            } else {
                bar.Close = bar.Low = price16(std::max(1, int(low) - 1 - random.range(0, 2)));
                bar.High = std::max(bar.Open, bar.Close);
                if (bar.Low >= low) // already at the lowest price: a new low cannot be shown
                    bar.Close = bar.Low = bar.Open = bar.High = uint16_t(std::max<int>(1, low));
            }
            bar.Volume = uint16_t(std::min<long>(long(volume) * 2, 65000));
        } else {
            // The ordinary range stays one unit inside the limit on each side. So an ordinary
            // close never moves a full step, and the writer's limit test flags only forced limit
            // days.
            const double lo = std::max(1, pc - step + 1);
            const double hi = std::min(kMaxStoredPrice, pc + step - 1);
            // The previous log close, plus noise, minus kappa (0.4% a day) times its distance from
            // the target.
            const double logClose = std::log(std::max(1.0, previous)) + vol * random.normal()
                                    - kappa * (std::log(std::max(1.0, previous)) - target);
            const double close = std::clamp(std::exp(logClose), lo, hi);
            const double open = std::clamp(previous * std::exp(vol * 0.3 * random.normal()), lo, hi);
            const double high = std::clamp(std::max(open, close) * (1 + std::fabs(random.normal()) * vol * 0.4),
                                           std::max(open, close), hi);
            const double low = std::clamp(std::min(open, close) * (1 - std::fabs(random.normal()) * vol * 0.4),
                                          lo, std::min(open, close));
            bar.Open = price16(open);
            bar.Close = price16(close);
            // Taken again after rounding, so high is never below open or close and low never above
            // them.
            bar.High = std::max({price16(high), bar.Open, bar.Close});
            bar.Low = std::min({price16(low), bar.Open, bar.Close});
            bar.Volume = volume;
        }
        // Becomes the next day's reference; a no-trade day passes its flat price on unchanged.
        previous = bar.Close;
        out.days.push_back(bar);
    }
    out.weeks = aggregate(out.days, first, calendar.weekOfDay);
    out.months = aggregate(out.days, first, calendar.monthOfDay);
    return out;
}

} // namespace demo
