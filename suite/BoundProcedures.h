// The suite procedures that are bound when the program loads (not looked up by
// name). Callers reach them through these tables so that a test can put a
// recorder or a fake in place of one; by default each entry is the linked one.
#pragma once

#include "quor/quorreg.h"
#include "quor/quorstd.h"

namespace suite {

struct MarketDataProcedures {
    quor::GetIndexDataProc GetIndexData;
    quor::GetBarsProc GetDayKabuDataEx;
    quor::GetBarsProc GetWeekKabuDataEx;
    quor::GetBarsProc GetMonthKabuDataEx;
    quor::GetUserInputDataExProc GetUserInputDataEx;
    quor::GetMeigaraNameProc GetMeigaraName;
    quor::GetKabuDateExProc GetKabuDateEx;
    quor::GetZokuseiDataWideProc GetZokuseiDataWide;
    quor::GetRegulateCodeExProc GetRegulateCodeEx;
    quor::GetQuorFileInfoProc GetQuorFileInfo;
    quor::CregistAddition2Proc CregistAddition2;
    // Renewing the store and holding one for a list (suite/StoreHolds.h);
    // null in fakes without a store.
    quor::RenewMarketStoreProc RenewMarketStore;
    quor::HoldMarketStoreProc HoldMarketStore;
    quor::ReleaseMarketStoreProc ReleaseMarketStore;
    quor::UseMarketStoreProc UseMarketStore;
};

struct RegistryProcedures {
    quor::GetQuorAppHandleProc GetQuorAppHandle;
    quor::GetQuorPathProc GetQuorPath;
};

struct BoundProcedures {
    MarketDataProcedures market;
    RegistryProcedures registry;
};

// The procedures of the linked PQUORSTD and PQUORREG.
BoundProcedures linkedProcedures();

} // namespace suite
