// The daily price-limit bands of the demo market: set 1 is the Tokyo
// exchange's table, set 2 the one JASDAQ issues use.
#pragma once

#include <cstdint>
#include <vector>

#include "quor/records.h"

namespace demo {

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

} // namespace demo
