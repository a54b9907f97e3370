// Bound procedures for frame tests that need a frame but no market data: an
// empty data folder, no running copies, empty tables, and codes divisible by 3
// without data.
#pragma once

#include <QByteArray>

#include "app/TForm1.h"

namespace frametest {

inline int32_t fakeGetQuorPath(const char** path)
{
    static const QByteArray none;
    *path = none.constData();
    return 0;
}
inline int32_t fakeGetQuorAppHandle(quor::SuiteWindowTable*) { return 0; }
inline int32_t fakePriceLimits(quor::PriceLimitTable*) { return 0; }
inline int32_t fakeAttributes(quor::AttributeRecord*) { return 0; }
inline int32_t fakeDates(quor::DateTableRecord*) { return 0; }
inline int32_t fakeIndex(uint16_t code, quor::IndexRecord* record)
{
    record->DataNo = code % 3 == 0 ? 0 : 5;
    return 0;
}

inline void useFakeStartupProcedures(app::FrameEnvironment& env)
{
    env.procedures.registry.GetQuorPath = &fakeGetQuorPath;
    env.procedures.registry.GetQuorAppHandle = &fakeGetQuorAppHandle;
    env.procedures.market.GetRegulateCodeEx = &fakePriceLimits;
    env.procedures.market.GetZokuseiDataEx = &fakeAttributes;
    env.procedures.market.GetIndexData = &fakeIndex;
    env.procedures.market.GetKabuDateEx = &fakeDates;
}

} // namespace frametest
