// The Tokyo boxes hang together: 東証全 stands for 東証１部 + 東証２部 +
// 東証マザーズ, and 東証信用 is checked and cleared with that group. The rules
// run only when the mouse is released over one of these five boxes.
#pragma once

#include <array>
#include <cstdint>

#include "selection/MarketChoice.h"

namespace selection {

enum class BoxState : uint8_t { Unchecked, Checked, Grayed };
using MarketBoxes = std::array<BoxState, kMarketCount>;

// The boxes whose mouse release runs a rule: 東証全, 東証１部, 東証２部, 東証信用, 東証マザーズ.
bool hasRelatedRule(int index);

void KanrenCheckt(MarketBoxes& boxes);
void KanrenCheckf(MarketBoxes& boxes);

// What the mouse-up handler of box `index` runs: KanrenCheckt when that box is
// now checked, KanrenCheckf otherwise; nothing for a box without a rule.
void applyRelatedRule(MarketBoxes& boxes, int index);

} // namespace selection
