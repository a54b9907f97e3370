// Bound procedures for frame tests that need a frame but no market data: an
// empty data folder, no running copies, empty tables, and codes divisible by 3
// without data.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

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
inline int32_t fakeAttributes(quor::WideAttributeRecord*) { return 0; }
inline int32_t fakeDates(quor::DateTableRecord*) { return 0; }
// Codes whose index call waits in a worker while they are held: a list
// window's worker reaching such a code keeps loading until the test lets it go.
inline std::array<std::atomic<bool>, quor::kCodeSpace>& heldCodes()
{
    static std::array<std::atomic<bool>, quor::kCodeSpace> held{};
    return held;
}

// Lets every held code go when it leaves scope, so that a failing test never
// leaves a worker waiting.
struct HeldCodes {
    explicit HeldCodes(std::initializer_list<uint16_t> codes)
    {
        for (uint16_t code : codes)
            heldCodes()[code] = true;
    }
    ~HeldCodes()
    {
        for (auto& held : heldCodes())
            held = false;
    }
};

inline int32_t fakeIndex(uint16_t code, quor::IndexRecord* record)
{
    // Only a worker waits: the frame's own calls run in the main thread.
    while (code < quor::kCodeSpace && heldCodes()[code].load() && QThread::currentThread() != qApp->thread())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    record->DataNo = code % 3 == 0 ? 0 : 5;
    return 0;
}

inline void useFakeStartupProcedures(app::FrameEnvironment& env)
{
    env.procedures.registry.GetQuorPath = &fakeGetQuorPath;
    env.procedures.registry.GetQuorAppHandle = &fakeGetQuorAppHandle;
    env.procedures.market.GetRegulateCodeEx = &fakePriceLimits;
    env.procedures.market.GetZokuseiDataWide = &fakeAttributes;
    env.procedures.market.GetIndexData = &fakeIndex;
    env.procedures.market.GetKabuDateEx = &fakeDates;
}

} // namespace frametest
