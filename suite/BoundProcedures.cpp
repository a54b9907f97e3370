/*
 * Builds the default procedure tables from the addresses of the linked suite functions, so every
 * entry points at the real library; a test then overwrites single entries in its own copy.
 */
#include "suite/BoundProcedures.h"

namespace suite {

BoundProcedures linkedProcedures()
{
    BoundProcedures p;
    p.market.GetIndexData = &::GetIndexData;
    p.market.GetDayKabuDataEx = &::GetDayKabuDataEx;
    p.market.GetWeekKabuDataEx = &::GetWeekKabuDataEx;
    p.market.GetMonthKabuDataEx = &::GetMonthKabuDataEx;
    p.market.GetUserInputDataEx = &::GetUserInputDataEx;
    p.market.GetMeigaraName = &::GetMeigaraName;
    p.market.GetKabuDateEx = &::GetKabuDateEx;
    p.market.GetZokuseiDataWide = &::GetZokuseiDataWide;
    p.market.GetRegulateCodeEx = &::GetRegulateCodeEx;
    p.market.GetQuorFileInfo = &::GetQuorFileInfo;
    p.market.CregistAddition2 = &::CregistAddition2;
    // The store procedures are filled here too; the null checks in StoreHolds only matter for
    // tables built elsewhere.
    p.market.RenewMarketStore = &::RenewMarketStore;
    p.market.HoldMarketStore = &::HoldMarketStore;
    p.market.ReleaseMarketStore = &::ReleaseMarketStore;
    p.market.UseMarketStore = &::UseMarketStore;
    p.registry.GetQuorAppHandle = &::GetQuorAppHandle;
    p.registry.GetQuorPath = &::GetQuorPath;
    // Returned by value, so each caller owns its table and replacing one entry leaves other copies
    // unchanged.
    return p;
}

} // namespace suite
