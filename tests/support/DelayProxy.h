// A forwarding proxy between Unix sockets that holds back every chunk of bytes
// for a fixed one-way delay, in both directions and in order: a round trip
// through it costs twice the delay more than a direct one. For benchmarks of
// a store whose server sits across a network.
//
// One thread of its own serves every connection (poll, nonblocking writes,
// queued chunks with due times); a direction stops reading while a few MB
// wait for its slow reader, so large transfers pass without piling up.
#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <thread>

namespace testsupport {

class DelayProxy {
public:
    // Listens on listenPath (which must not exist yet) and forwards to targetPath.
    DelayProxy(QString listenPath, QString targetPath, std::chrono::microseconds delay);
    ~DelayProxy(); // stop()
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    bool start(QString* error = nullptr);
    // Closes every connection, joins the thread and removes the listening socket.
    void stop();

    QString listenPath() const { return listenPath_; }

private:
    struct Loop;

    QString listenPath_;
    QString targetPath_;
    std::chrono::microseconds delay_;
    std::unique_ptr<Loop> loop_;
    std::thread thread_;
};

} // namespace testsupport
