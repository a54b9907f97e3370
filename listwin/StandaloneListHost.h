// The frame as a list window sees it, for programs that show list windows
// without a frame (benchmarks, tests): its own settings, state and request,
// the start-up tables and the store's procedures; the frame's buttons are
// plain states and its commands do nothing. It counts the lists whose worker
// has ended.
#pragma once

#include <memory>

#include "listwin/FrameMessages.h"
#include "listwin/ListWindowHost.h"

namespace listwin {

class StandaloneListHost : public ListWindowHost {
public:
    app::FrameState state;
    app::AppSettings appSettings;
    selection::DisplayRequest request;
    std::shared_ptr<market::StartupTables> tables = std::make_shared<market::StartupTables>();
    suite::MarketDataProcedures procedures = suite::linkedProcedures().market;
    int listsDone = 0;

    int64_t sendFrameMessage(uint32_t message, uint64_t, int64_t) override
    {
        listsDone += message == frame_messages::WM_LISTDONE ? 1 : 0;
        return 0;
    }
    app::FrameState& frameState() override { return state; }
    app::AppSettings& settings() override { return appSettings; }
    const selection::DisplayRequest& displayRequest() const override { return request; }
    // The tables with a hold on the store opened now.
    market::MarketSnapshotRef listMarket() const override
    {
        return std::make_shared<const market::MarketSnapshot>(
            market::MarketSnapshot{tables, suite::holdStore(procedures, nullptr)});
    }
    const suite::MarketDataProcedures& marketProcedures() const override { return procedures; }
    bool exitButtonEnabled() const override { return true; }
    void runExitCommand() override {}
    // The frame's buttons as plain states, so that a window follows them as it
    // would follow the frame's.
    void setScrollButtons(std::optional<bool> forward, std::optional<bool> backward) override
    {
        forwardDown_ = forward.value_or(forwardDown_);
        backwardDown_ = backward.value_or(backwardDown_);
    }
    void setRegistrationEnabled(bool enabled) override { registrationEnabled_ = enabled; }
    void setChartEnabled(bool) override {}
    void setPrintEnabled(bool enabled) override { printEnabled_ = enabled; }
    bool scrollForwardDown() const override { return forwardDown_; }
    bool scrollBackwardDown() const override { return backwardDown_; }
    bool registrationEnabled() const override { return registrationEnabled_; }
    bool printEnabled() const override { return printEnabled_; }
    void runChartCommand() override {}

    // Every code with data, in code order (all issues, indexes included).
    void requestEveryCodeWithData()
    {
        request.reset();
        for (int c = 0; c < quor::kCodeSpace; ++c) {
            if (tables->hasData[size_t(c)]) {
                request.CodeMask[size_t(c)] = 1;
                request.CodeCount += 1;
            }
        }
    }

private:
    bool forwardDown_ = false;
    bool backwardDown_ = false;
    bool registrationEnabled_ = true;
    bool printEnabled_ = true;
};

} // namespace listwin
