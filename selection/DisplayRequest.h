// What the next list window shows: a set of codes (CodeMask) or an ordered
// list (Codes). Held by the frame, rebuilt by every OK of the selection dialog,
// copied by a list window's worker when it starts.
#pragma once

#include <array>
#include <cstdint>

#include "quor/records.h"

namespace selection {

struct DisplayRequest {
    int32_t CodeCount = 0;
    std::array<uint8_t, quor::kCodeSpace> CodeMask{};
    std::array<uint16_t, quor::kCodeSpace> Codes;
    uint8_t UseCodeList = 0;

    DisplayRequest() { reset(); }
    void reset()
    {
        CodeCount = 0;
        CodeMask.fill(0);
        Codes.fill(quor::kEmptyCode);
        UseCodeList = 0;
    }
};

} // namespace selection
