#include "chart/ChartRequest.h"

#include "listwin/FrameMessages.h"
#include "quor/issuecode.h"
#include "quor/records.h"

namespace chart {

std::optional<ChartRequest> decodeChartRequest(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message != frame_messages::WM_SUITECHART)
        return std::nullopt;
    // wParam: the tool in bits 0-7, 1 in bits 8-15, nothing above.
    const uint64_t tool = wParam & 0xFF;
    if (((wParam >> 8) & 0xFF) != 1 || (wParam >> 16) != 0 || tool == 0 || tool >= uint64_t(quor::kSuiteTools))
        return std::nullopt;
    // lParam: the period in bits 0-7, 0 in bits 8-15, the code in bits 16-31.
    if (lParam < 0 || lParam > 0xFFFFFFFFll)
        return std::nullopt;
    const uint64_t bits = uint64_t(lParam);
    const uint64_t period = bits & 0xFF;
    const uint64_t code = bits >> 16;
    // Code 0 means "no data"; any other number must be a held code (10000 is none).
    if (period < 1 || period > 3 || ((bits >> 8) & 0xFF) != 0 || !quor::isHeldCode(int(code)))
        return std::nullopt;
    return ChartRequest{uint8_t(tool), uint8_t(period), uint16_t(code)};
}

uint64_t encodeChartWParam(uint8_t tool) { return uint64_t(tool) | (uint64_t(1) << 8); }

int64_t encodeChartLParam(uint8_t barPeriod, uint16_t code) { return int64_t(barPeriod) | (int64_t(code) << 16); }

} // namespace chart
