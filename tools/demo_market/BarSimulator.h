// Price bars of one demo issue: a mean-reverting random walk of daily bars in
// the issue's stored price units, with the events the list must show (splits,
// limit moves, days without trading, new highs and lows), and week and month
// bars built from the days.
#pragma once

#include <cstdint>
#include <vector>

#include "DemoCalendar.h"
#include "DemoRandom.h"
#include "PriceBands.h"
#include "quor/records.h"

namespace demo {

using marketfiles::Band;
using marketfiles::bandWidth;
using marketfiles::jasdaqBands;
using marketfiles::tokyoBands;

enum class LastDay { Normal, NewHigh, NewLow, LimitUp, LimitDown, NoTrade, Split };

struct IssueProfile {
    int listedDay = 0;          // calendar index of the first bar
    double basePrice = 1000;    // stored units
    double volatility = 0.02;   // daily, of the log price
    double noTradeChance = 0;   // per day
    double meanVolume = 1000;   // day volume in the issue's unit
    int scalePower = 0;         // prices compare as stored * 10^scalePower
    const std::vector<Band>* bands = nullptr;
    int32_t specialWidth = 0;   // 0 = from the bands
    bool limitMoves = true;     // random limit-up and limit-down days
    int splitDay = -1;          // calendar index of an adjustment, -1 = none
    int32_t splitRatio = 50000; // AdjustRatio of that bar
    LastDay lastDay = LastDay::Normal;
};

constexpr int kMaxStoredPrice = 60000;

struct SimulatedBars {
    std::vector<quor::BarRecord> days;   // oldest first, from the listing day
    std::vector<quor::BarRecord> weeks;  // oldest first, from the listing week
    std::vector<quor::BarRecord> months; // oldest first, from the listing month
};

// The stored limit step for previous close price: the smallest move that
// reaches the width once scaled.
int32_t limitStep(const IssueProfile& profile, int32_t previousClose);

SimulatedBars simulateBars(const DemoCalendar& calendar, const IssueProfile& profile,
                           DemoRandom& random);

} // namespace demo
