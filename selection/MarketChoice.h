// The ten market check boxes of the selection dialog: which codes a chosen
// market admits, and the caption text of a market choice.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "market/StartupTables.h"

namespace selection {

// Index order of the check boxes (CheckBox1 .. CheckBox10).
enum MarketIndex : int {
    MarketToshoAll = 0,
    MarketTosho1 = 1,
    MarketTosho2 = 2,
    MarketDaisho = 3,
    MarketShinyo = 4,
    MarketMeisho = 5,
    MarketJasdaq = 6,
    MarketGaikoku = 7,
    MarketMothers = 8,
    MarketHercules = 9,
};
constexpr int kMarketCount = 10;
using MarketChoice = std::array<bool, kMarketCount>;

// Whether market `index` admits `code` (membership, or a margin issue of the
// Tokyo exchange by its attribute). A number that is no held code
// (quor/issuecode.h) is never admitted.
bool marketAdmits(int index, int code, const market::StartupTables& tables);
bool choiceAdmits(const MarketChoice& choice, int code, const market::StartupTables& tables);

// "東証全" and the names of the other chosen markets, joined by "."; empty when
// nothing is chosen.
QString marketCaption(const MarketChoice& choice);

} // namespace selection
