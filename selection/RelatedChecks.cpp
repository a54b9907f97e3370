/*
 * Applies the Tokyo box rules in place to an array of box states. Only Checked counts as checked,
 * so a grayed box acts as unchecked.
 */
#include "selection/RelatedChecks.h"

namespace selection {

namespace {
bool checked(const MarketBoxes& b, int i) { return b[i] == BoxState::Checked; }
bool groupChecked(const MarketBoxes& b)
{
    return checked(b, MarketTosho1) && checked(b, MarketTosho2) && checked(b, MarketMothers);
}
} // namespace

bool hasRelatedRule(int index)
{
    return index == MarketToshoAll || index == MarketTosho1 || index == MarketTosho2
           || index == MarketShinyo || index == MarketMothers;
}

// Checking 東証全 checks the group and 東証信用. Checking a member checks 東証全 and 東証信用 if that completes
// the group, for example 東証１部 while 東証２部 and マザーズ are already checked; otherwise 東証全 is cleared.
void KanrenCheckt(MarketBoxes& b)
{
    if (checked(b, MarketToshoAll)) {
        b[MarketTosho1] = BoxState::Checked;
        b[MarketTosho2] = BoxState::Checked;
        b[MarketShinyo] = BoxState::Checked;
        b[MarketMothers] = BoxState::Checked;
    }
    if (groupChecked(b)) {
        b[MarketToshoAll] = BoxState::Checked;
        b[MarketShinyo] = BoxState::Checked;
        return;
    }
    b[MarketToshoAll] = BoxState::Unchecked;
}

void KanrenCheckf(MarketBoxes& b)
{
    // Clearing 東証全 while the whole group is still checked clears the group and 東証信用; then any
    // unchecked member clears 東証全.
    if (!checked(b, MarketToshoAll) && groupChecked(b)) {
        b[MarketTosho1] = BoxState::Unchecked;
        b[MarketTosho2] = BoxState::Unchecked;
        b[MarketShinyo] = BoxState::Unchecked;
        b[MarketMothers] = BoxState::Unchecked;
    }
    if (!checked(b, MarketTosho1))
        b[MarketToshoAll] = BoxState::Unchecked;
    if (!checked(b, MarketTosho2))
        b[MarketToshoAll] = BoxState::Unchecked;
    if (!checked(b, MarketMothers))
        b[MarketToshoAll] = BoxState::Unchecked;
}

void applyRelatedRule(MarketBoxes& boxes, int index)
{
    if (!hasRelatedRule(index))
        return;
    if (boxes[index] == BoxState::Checked)
        KanrenCheckt(boxes);
    else
        KanrenCheckf(boxes);
}

} // namespace selection
