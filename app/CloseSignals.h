// SIGTERM (what a desktop sends at logout), SIGHUP and SIGINT as a request to
// close, delivered in the main thread: the handler only writes a byte to a
// pipe, whose reading end a socket notifier watches. One instance at a time.
#pragma once

#include <QObject>
#include <cstddef>
#include <memory>
#include <signal.h>

class QSocketNotifier;

namespace app {

class CloseSignals : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kCount = 3; // SIGTERM, SIGHUP, SIGINT

    // Installs the handlers; what they receive waits in the pipe until
    // deliver() (a signal during the start is not lost to a nested loop that
    // runs before anyone listens).
    explicit CloseSignals(QObject* parent = nullptr);
    // Gives the signals the handling they had before.
    ~CloseSignals() override;
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // From now on, in the main thread's event loop, every request received
    // (also one received before) emits closeRequested once.
    void deliver();

signals:
    void closeRequested();

private:
    void drain();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    struct sigaction previous_[kCount] {};
    bool replaced_[kCount] {};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace app
