// What a list window needs of the frame, so that the window does not depend on
// the frame's class: the frame's messages, its shared state and settings, the
// display request, and the frame buttons the window keeps in step.
#pragma once

#include <cstdint>
#include <optional>

#include "state/AppSettings.h"
#include "state/FrameState.h"
#include "market/MarketSnapshot.h"
#include "selection/DisplayRequest.h"
#include "suite/BoundProcedures.h"

namespace listwin {

class ListWindowHost {
public:
    virtual ~ListWindowHost() = default;

    // A blocking send to the frame (frame_messages::WM_*).
    virtual int64_t sendFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    virtual app::FrameState& frameState() = 0;
    virtual app::AppSettings& settings() = 0;
    virtual const selection::DisplayRequest& displayRequest() const = 0;
    // What the row builder reads: the market a list starting now reads (the
    // store and the start-up tables read from it), and the store's procedures.
    virtual market::MarketSnapshotRef listMarket() const = 0;
    virtual const suite::MarketDataProcedures& marketProcedures() const = 0;

    // The exit button (ToolbarButton973): disabled while an exit is pending.
    virtual bool exitButtonEnabled() const = 0;
    // The frame's exit command (disables the exit button and closes the frame).
    virtual void runExitCommand() = 0;

    // ToolbarButton974 (forward) and ToolbarButton977 (backward) down or up;
    // an empty value leaves that button as it is.
    virtual void setScrollButtons(std::optional<bool> forwardDown, std::optional<bool> backwardDown) = 0;
    virtual void setRegistrationEnabled(bool enabled) = 0; // ToolbarButton9710
    virtual void setChartEnabled(bool enabled) = 0;        // ToolbarButton978
    virtual void setPrintEnabled(bool enabled) = 0;        // ToolbarButton9715
    // What the painter reads back on every painted cell (cheap queries).
    virtual bool scrollForwardDown() const = 0;   // ToolbarButton974
    virtual bool scrollBackwardDown() const = 0;  // ToolbarButton977
    virtual bool registrationEnabled() const = 0; // ToolbarButton9710
    virtual bool printEnabled() const = 0;        // ToolbarButton9715

    // The frame's chart command for the active list window's current row
    // (a double-click on a data row asks for it).
    virtual void runChartCommand() = 0;
};

} // namespace listwin
