/*
 * Picks the smallest power-of-ten price divisor and volume unit under which an issue's largest
 * values fit 65535, then turns each raw bar into a 16-bit record under that choice. chooseFit runs
 * first over the whole issue so all its bars share one fit; toRecord then rounds and clamps,
 * reporting through saturated when any field hit the ceiling.
 */
#include "RecordFit.h"

#include <cmath>

namespace importer {

namespace {

double power10(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// std::nearbyint rounds halves to the even neighbour in the default mode.
double rounded(double value, int digits) { return std::nearbyint(value / power10(digits)); }

uint16_t field(double value, bool& saturated)
{
    // The negated test also catches NaN, which becomes 0 like a negative value.
    if (!(value >= 0))
        return 0;
    if (value > 65535) {
        saturated = true;
        return 65535;
    }
    return uint16_t(value);
}

} // namespace

RecordFit chooseFit(double maxPrice, double maxDayVolume, double maxGroupVolume)
{
    RecordFit fit;
    // E.g. 123456 yen needs one digit: 12345.6 rounds to 12346, which fits. Past kMaxPriceDigits
    // the price is held at 65535 later.
    while (fit.priceDigits < kMaxPriceDigits && rounded(maxPrice, fit.priceDigits) > 65535)
        ++fit.priceDigits;
    // The group test uses one exponent more, since week and month volumes are stored in the next
    // larger unit.
    while (fit.unitExponent < kMaxUnitExponent
           && (rounded(maxDayVolume, fit.unitExponent) > 65535
               || rounded(maxGroupVolume, fit.unitExponent + 1) > 65535))
        ++fit.unitExponent;
    return fit;
}

quor::BarRecord toRecord(const RawBar& bar, const RecordFit& fit, bool group, bool& saturated)
{
    quor::BarRecord r{};
    r.Open = field(rounded(bar.open, fit.priceDigits), saturated);
    r.High = field(rounded(bar.high, fit.priceDigits), saturated);
    r.Low = field(rounded(bar.low, fit.priceDigits), saturated);
    r.Close = field(rounded(bar.close, fit.priceDigits), saturated);
    double volume = rounded(bar.volume, fit.unitExponent + (group ? 1 : 0));
    if (volume == 0 && bar.volume > 0)
        volume = 1;
    r.Volume = field(volume, saturated);
    r.AdjustRatio = bar.factor > 0 ? adjustRatio(bar.factor) : 0;
    return r;
}

int32_t adjustRatio(double factor)
{
    // A factor 0.5 gives 50000; results below 1 are held at 1 and those beyond int32 at its
    // maximum.
    const double ratio = std::nearbyint(factor * 100000);
    return ratio < 1 ? 1 : ratio > 2147483647.0 ? 2147483647 : int32_t(ratio);
}

} // namespace importer
