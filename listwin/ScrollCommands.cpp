/*
 * Pure functions that take a window's scroll state and current row, plus a command, a timer tick
 * or the space key, and return the state after it and the frame buttons to set. Nothing is kept
 * here: the caller holds the ScrollView and the paused state between calls and applies each
 * outcome. tickPace and withinRows decide how many rows a tick moves, and timerTick moves them.
 */
#include "listwin/ScrollCommands.h"

#include <algorithm>
#include <cstdint>

namespace listwin {

namespace {

// Every stop puts both scroll buttons up and enables chart and registration. timerOn is left as it
// was, so each caller decides about the timer.
ScrollOutcome stopped(ScrollView view)
{
    view.scrollState = 0;
    ScrollOutcome out{view, false, false, true, true};
    return out;
}

// With only the header row (rowCount 1) this still gives 1, so a step always has a row to land on.
int lastDataRow(const ScrollView& v)
{
    return std::max(1, v.rowCount - 1);
}

// The row a step lands on, within the data rows. Worked out in 64 bits: a
// stored Step may be as large as a 32-bit number goes.
int steppedRow(const ScrollView& v, int64_t delta)
{
    // Example: current row 5 and a step of -10 gives -5, which is clamped to row 1.
    return int(std::clamp<int64_t>(int64_t(v.currentRow) + delta, 1, lastDataRow(v)));
}

} // namespace

ScrollOutcome applyScrollCommand(ScrollCommand command, const ScrollView& before, int step)
{
    const int s = before.scrollState;
    switch (command) {
    case ScrollCommand::ForwardToggle:
    case ScrollCommand::BackwardToggle: {
        if (s < -1 || s > 1)
            return ScrollOutcome{before, {}, {}, {}, {}};
        const int direction = command == ScrollCommand::ForwardToggle ? 1 : -1;
        // Pressing the button of the running direction stops both the scroll and the timer.
        // Pressing the other button, or pressing from a stopped state, starts this direction: its
        // button goes down, the other goes up, registration is disabled and chart is left
        // untouched.
        if (s == direction) {
            ScrollOutcome out = stopped(before);
            out.view.timerOn = false;
            return out;
        }
        ScrollOutcome out{before, direction == 1, direction == -1, {}, false};
        out.view.scrollState = direction;
        out.view.timerOn = true;
        return out;
    }
    case ScrollCommand::StepForward: {
        ScrollOutcome out = stopped(before);
        out.view.currentRow = steppedRow(before, step);
        return out;
    }
    case ScrollCommand::StepBack: {
        ScrollOutcome out = stopped(before);
        out.view.currentRow = steppedRow(before, -int64_t(step));
        return out;
    }
    }
    // Reached only for a value outside the enum; it leaves everything unchanged.
    return ScrollOutcome{before, {}, {}, {}, {}};
}

ScrollOutcome timerTick(const ScrollView& before, int rows, bool workerRunning)
{
    ScrollOutcome out{before, {}, {}, {}, {}};
    // A negative row count moves nothing.
    const int64_t moved = std::max(rows, 0);
    if (before.scrollState == -1) {
        const int64_t target = int64_t(before.currentRow) - moved;
        // Example: row 3 with 5 rows due gives target -2, so the scroll lands on row 1 and stops.
        // The timer stays on, as the header says.
        if (target > 1) {
            out.view.currentRow = int(target);
            return out;
        }
        out.view.currentRow = 1;
        out.view.scrollState = 0;
        out.backwardDown = false;
        out.chartEnabled = true;
        out.registrationEnabled = true;
        return out;
    }
    if (before.scrollState == 1) {
        const int64_t next = int64_t(before.currentRow) + 1;
        // While a next row exists, the row moves by the rows due, capped at the last row. With 0
        // due (the next row is not filled yet), the row stays where it is and waits.
        if (next <= before.rowCount - 1) {
            out.view.currentRow = int(std::min(int64_t(before.currentRow) + moved, int64_t(before.rowCount - 1)));
            return out;
        }
        // The list is still growing, so the scroll waits on its last row instead of stopping.
        if (workerRunning)
            return out;
        out.view.scrollState = 0;
        out.view.timerOn = false;
        out.forwardDown = false;
        out.chartEnabled = true;
        out.registrationEnabled = true;
    }
    return out;
}

TickPace tickPace(int64_t elapsedUs, int intervalMs, int64_t carriedUs, int maxRows)
{
    // The interval is in microseconds and is at least 1 ms, so the divisions below never divide by
    // zero.
    const int64_t interval = int64_t(std::max(intervalMs, 1)) * 1000;
    const int64_t elapsed = std::max<int64_t>(elapsedUs, 0); // a clock never runs back; if it did, no time passed
    const int64_t carried = std::clamp<int64_t>(carriedUs, -interval, interval - 1);
    // (elapsed + carried) / interval, rounded down, without a sum that could overflow.
    int64_t due = elapsed / interval;
    // Example: interval 10000 µs, elapsed 25000, carried 3000. Then due is 2 and rest is 5000 +
    // 3000 = 8000, so 2 rows move and 8000 µs carry over.
    int64_t rest = elapsed % interval + carried; // -interval .. 2 * interval - 2
    if (rest < 0) {
        due -= 1;
        rest += interval;
    } else if (rest >= interval) {
        due += 1;
        rest -= interval;
    }
    const int cap = std::max(maxRows, 1);
    // Past the cap the remainder is dropped (carried 0), so a long stall does not cause a burst on
    // later ticks.
    if (due > cap)
        return TickPace{cap, 0};
    if (due < 1) // early: the row is owed back, up to one row
        return TickPace{1, std::max((due - 1) * interval + rest, -interval)};
    return TickPace{int(due), rest};
}

TickPace withinRows(TickPace pace, int rowsAvailable)
{
    // A negative rowsAvailable is treated as 0 rows.
    if (pace.rows <= rowsAvailable)
        return pace;
    return TickPace{std::max(rowsAvailable, 0), 0};
}

PauseOutcome spaceKey(const ScrollView& before, int pausedScrollState)
{
    PauseOutcome out{ScrollOutcome{before, {}, {}, {}, {}}, pausedScrollState};
    ScrollOutcome& o = out.outcome;
    // The running state is saved and scrolling stops with both buttons up. Otherwise the saved
    // state is restored, and the buttons change only when it is a real direction. The saved state
    // is kept after a resume.
    if (before.scrollState == -1 || before.scrollState == 1) { // PauseScroll
        out.pausedScrollState = before.scrollState;
        o.view.scrollState = 0;
        o.forwardDown = false;
        o.backwardDown = false;
    } else { // ResumeScroll
        o.view.scrollState = pausedScrollState;
        if (pausedScrollState == -1 || pausedScrollState == 1) {
            o.forwardDown = pausedScrollState == 1;
            o.backwardDown = pausedScrollState == -1;
        }
    }
    // Registration is enabled exactly when the result is stopped, on both the pause and the resume
    // paths.
    o.registrationEnabled = o.view.scrollState == 0;
    return out;
}

bool readsAsWholeNumber(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    // A sign needs at least one digit after it. " 12 " and "-7" pass; "+", "" and "1.5" fail.
    // There is no limit on the number of digits.
    int i = t.startsWith('-') || t.startsWith('+') ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

} // namespace listwin
