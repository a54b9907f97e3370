/*
 * Wraps the store procedures so that renewing, holding and using a store all tolerate null entries
 * in fakes. A hold becomes a shared pointer whose deleter releases it. StoreUse points the calling
 * thread at a hold for as long as it lives.
 */
#include "suite/StoreHolds.h"

namespace suite {

bool renewStore(const MarketDataProcedures& procedures, int32_t* code)
{
    uint8_t renewed = 0;
    // A missing procedure counts as success, but renewed stays 0, so the function returns false.
    const int32_t result = procedures.RenewMarketStore ? procedures.RenewMarketStore(&renewed) : 0;
    if (code)
        *code = result;
    return result == 0 && renewed;
}

StoreHoldRef holdStore(const MarketDataProcedures& procedures, const quor::StoreHold* from)
{
    if (!procedures.HoldMarketStore || !procedures.ReleaseMarketStore)
        return {};
    quor::StoreHold* hold = nullptr;
    if (procedures.HoldMarketStore(from, &hold) != 0 || !hold)
        return {};
    // The release procedure is copied into the deleter, so the hold can outlive the table it came
    // from.
    const quor::ReleaseMarketStoreProc release = procedures.ReleaseMarketStore;
    return StoreHoldRef(hold, [release](const quor::StoreHold* held) {
        release(const_cast<quor::StoreHold*>(held));
    });
}

StoreUse::StoreUse(const MarketDataProcedures& procedures, const quor::StoreHold* hold)
{
    if (hold && procedures.UseMarketStore) {
        use_ = procedures.UseMarketStore;
        use_(hold);
    }
}

StoreUse::~StoreUse()
{
    // Only an object whose constructor switched the thread passes null to end the use.
    if (use_)
        use_(nullptr);
}

} // namespace suite
