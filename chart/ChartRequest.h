// The chart request as the suite's tools send it to the menu window: the
// sender's tool number, the bar period and the issue code packed into the
// message's two parameters. Decoding is a plain function.
#pragma once

#include <cstdint>
#include <optional>

namespace chart {

struct ChartRequest {
    uint8_t tool = 0;      // the sending suite tool (1..19)
    uint8_t barPeriod = 1; // 1 day, 2 week, 3 month
    uint16_t code = 0;     // the held code (quor/issuecode.h); 0: the sender has no data for its issue
};

// The request a chart message carries; empty for any other message and for
// parameters that no suite tool builds (reserved bits set, a period other
// than 1..3, a number that is no held code, a tool number outside the suite).
std::optional<ChartRequest> decodeChartRequest(uint32_t message, uint64_t wParam, int64_t lParam);

// The parameters of a chart request, the way the list builds them.
uint64_t encodeChartWParam(uint8_t tool);
int64_t encodeChartLParam(uint8_t barPeriod, uint16_t code);

} // namespace chart
