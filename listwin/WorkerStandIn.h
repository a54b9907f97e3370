// Stands in for the list window's row builder until the real one exists: it
// "runs" from its creation and ends on the next turn of the event loop, or,
// once held, when finish() is called. A terminate request is only recorded,
// as the real builder only looks at it between issues.
#pragma once

#include <QObject>

namespace listwin {

class WorkerStandIn : public QObject {
    Q_OBJECT
public:
    explicit WorkerStandIn(QObject* parent = nullptr);

    bool isRunning() const { return running_; }
    bool terminateRequested() const { return terminate_; }
    void Terminate() { terminate_ = true; }

    // Keeps the worker running until finish().
    void hold() { held_ = true; }
    void finish();

signals:
    void ended(); // OnTerminate, in the main thread

private:
    bool running_ = true;
    bool held_ = false;
    bool terminate_ = false;
};

} // namespace listwin
