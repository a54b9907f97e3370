/*
 * A timer calls check every kCheckMs. Each check first looks at the chart window, then, only while
 * it is hidden, asks whether another process has a window. Once the window is hidden, no other
 * window is seen and something has been served, the timer stops and idle is emitted, just once.
 */
#include "chart/ChartIdleExit.h"

#include <QWidget>

#include "platform/WindowMessages.h"

namespace chart {

namespace {
bool anotherProcessHasAWindow()
{
    // Any window in the platform's list that is not this process's own counts.
    for (const platform::WindowInfo& w : platform::listWindows())
        if (!platform::isOwnWindow(w.handle))
            return true;
    return false;
}
} // namespace

ChartIdleExit::ChartIdleExit(const QWidget* window, std::function<bool()> othersRunning, QObject* parent)
    : QObject(parent), window_(window),
      othersRunning_(othersRunning ? std::move(othersRunning) : std::function<bool()>(anotherProcessHasAWindow))
{
    timer_.setInterval(kCheckMs);
    connect(&timer_, &QTimer::timeout, this, &ChartIdleExit::check);
    timer_.start();
}

void ChartIdleExit::check()
{
    // The QPointer turns null when the window is destroyed, which then counts as hidden.
    const bool shown = window_ && window_->isVisible();
    // While the window shows, the user closes it first; the message layer is
    // not asked.
    if (shown) {
        served_ = true;
        return;
    }
    const bool others = othersRunning_();
    served_ = served_ || others;
    if (shouldEnd(shown, others, served_)) {
        timer_.stop();
        emit idle();
    }
}

} // namespace chart
