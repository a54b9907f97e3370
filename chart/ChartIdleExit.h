// velkora-chart serves the suite's frames: it ends by itself once its window
// is closed (hidden) and no program of the suite has a window any more. Until
// it has served someone (a window of another program seen, or a chart
// shown), it waits, so that a chart program started by hand before the list
// stays up for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

namespace chart {

class ChartIdleExit : public QObject {
    Q_OBJECT
public:
    // `othersRunning`: whether another process has a window in the message
    // layer; by default asked of the message layer.
    explicit ChartIdleExit(const QWidget* window, std::function<bool()> othersRunning = {},
                           QObject* parent = nullptr);

    static constexpr int kCheckMs = 1000;

    static bool shouldEnd(bool windowShown, bool othersRunning, bool served)
    {
        return !windowShown && !othersRunning && served;
    }

    // One check now (the timer runs them every kCheckMs).
    void check();
    // A chart was shown for a request.
    void markServed() { served_ = true; }

signals:
    void idle();

private:
    QPointer<const QWidget> window_;
    std::function<bool()> othersRunning_;
    bool served_ = false;
    QTimer timer_;
};

} // namespace chart
