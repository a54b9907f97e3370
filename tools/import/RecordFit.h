// Fitting an issue's yen prices and share volumes into the 16-bit fields of a
// bar: the smallest price scale (stored price = yen / 10^n, the list's limit
// test multiplies back) and the smallest volume unit (10^k shares for a day,
// 10^(k+1) for a week or month, as the list's unit text reads them) under
// which the largest value still fits. Values are rounded to the nearest whole
// number, halves to the even neighbour; a traded volume never rounds to 0.
// Nothing is ever wrapped: what fits under no choice is held at 65535.
#pragma once

#include <cstdint>
#include <vector>

#include "PeriodBars.h"
#include "quor/records.h"

namespace importer {

struct RecordFit {
    int priceDigits = 0;  // n: stored price = yen / 10^n
    int unitExponent = 0; // k: a day's volume counts 10^k shares
    uint8_t priceScale() const { return priceDigits == 0 ? 255 : uint8_t(priceDigits); }
};

constexpr int kMaxPriceDigits = 9;
constexpr int kMaxUnitExponent = 6;

// From the largest price of any stored bar, the largest day volume and the
// largest week or month volume.
RecordFit chooseFit(double maxPrice, double maxDayVolume, double maxGroupVolume);

// group: a week or month bar (volume in the next larger unit). saturated is set
// when a value had to be held at 65535.
quor::BarRecord toRecord(const RawBar& bar, const RecordFit& fit, bool group, bool& saturated);

// The adjustment ratio of a price factor: previous close * ratio / 100000 is
// the comparable previous close.
int32_t adjustRatio(double factor);

} // namespace importer
