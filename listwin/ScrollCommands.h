// The frame's scroll and step commands on a list window's scroll state: the
// state, timer, current row and frame buttons each command leaves.
#pragma once

#include <QByteArray>
#include <cstdint>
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

// One tick of Timer1, moving `rows` rows (see tickPace; forward: no more than
// the rows after the current one the worker has filled, 0 when the next is
// not filled yet; `workerRunning`: the window's worker still adds rows).
// Forward waits on the last filled row and stops (timer off) on a tick that
// starts on the last row of a complete list; backward stops on row 1 and
// leaves the timer on.
ScrollOutcome timerTick(const ScrollView& before, int rows, bool workerRunning);

// How many rows a tick moves. The user's milliseconds per row are the goal
// and the timer's ticks the means: a tick that comes late, or after missed
// ones, moves every row due since the last tick (elapsed plus what the last
// tick carried, over the interval) and carries the rest. A tick moves one
// row at least, as ever, so a list that keeps up moves one row per tick; an
// early tick's row is owed back from the next (no more than one row is owed,
// so ticks come no faster than the interval anyway). One tick moves at most
// `maxRows` (a screenful): the rest of a longer stall is dropped, not caught up.
struct TickPace {
    int rows = 1;
    int64_t carriedUs = 0; // towards the next row (below 0: owed), within one interval
};
TickPace tickPace(int64_t elapsedUs, int intervalMs, int64_t carriedUs, int maxRows);
// The rows a tick can take (filled rows ahead, rows above going back): fewer
// than due moves those and carries nothing, so a list that waited on its
// worker does not race to make up for the wait.
TickPace withinRows(TickPace pace, int rowsAvailable);

// The space key's pause and resume: the state saved by the last pause and the
// state after; the timer is never touched.
struct PauseOutcome {
    ScrollOutcome outcome;
    int pausedScrollState = 0;
};
PauseOutcome spaceKey(const ScrollView& before, int pausedScrollState);

// A filled row: its period-high month text reads as a whole number (blanks
// around it allowed, as the row builder pads it); empty or blank does not.
bool readsAsWholeNumber(const QByteArray& text);

} // namespace listwin
