// The frame's scroll and step commands on a list window's scroll state: the
// state, timer, current row and frame buttons each command leaves.
#pragma once

#include <optional>

namespace listwin {

enum class ScrollCommand { ForwardToggle, BackwardToggle, StepForward, StepBack };

struct ScrollView {
    int scrollState = 0; // -1 backward, 0 stopped, 1 forward
    bool timerOn = false;
    int currentRow = 1;
    int rowCount = 2;    // the header row included; data rows are 1 .. rowCount - 1
};

struct ScrollOutcome {
    ScrollView view;
    // Frame buttons: down/up for 974 and 977, enabled for 978 and 9710; empty = untouched.
    std::optional<bool> forwardDown;
    std::optional<bool> backwardDown;
    std::optional<bool> chartEnabled;
    std::optional<bool> registrationEnabled;
};

// A toggle on a state other than -1, 0, 1 changes nothing. Steps keep the
// timer as it is and the target row within the data rows (also for a Step
// below 1).
ScrollOutcome applyScrollCommand(ScrollCommand command, const ScrollView& before, int step);

} // namespace listwin
