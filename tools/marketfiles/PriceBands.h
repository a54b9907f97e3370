// Daily price-limit bands: set 1 is the Tokyo exchange's current table (as far
// as the record's 30 bands hold, the last one open-ended), set 2 the table
// JASDAQ issues used before the markets were joined (the demo market keeps it).
#pragma once

#include <cstdint>
#include <vector>

#include "quor/records.h"

namespace marketfiles {

struct Band {
    int32_t bound; // prices below it use width
    int32_t width;
};

const std::vector<Band>& tokyoBands();
const std::vector<Band>& jasdaqBands();

// The width for previous close price (already scaled), as the list reads it:
// the first band whose bound is above price and whose width is not 0, else
// the last band's width.
int32_t bandWidth(const std::vector<Band>& bands, int32_t price);

void fillPriceLimitTable(quor::PriceLimitTable& table, const std::vector<uint16_t>& specialCodes,
                         const std::vector<uint16_t>& specialWidths);

} // namespace marketfiles
