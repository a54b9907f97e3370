#include "listwin/ScrollCommands.h"

#include <algorithm>
#include <cstdint>

namespace listwin {

namespace {

ScrollOutcome stopped(ScrollView view)
{
    view.scrollState = 0;
    ScrollOutcome out{view, false, false, true, true};
    return out;
}

int lastDataRow(const ScrollView& v)
{
    return std::max(1, v.rowCount - 1);
}

// The row a step lands on, within the data rows. Worked out in 64 bits: a
// stored Step may be as large as a 32-bit number goes.
int steppedRow(const ScrollView& v, int64_t delta)
{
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
    return ScrollOutcome{before, {}, {}, {}, {}};
}

} // namespace listwin
