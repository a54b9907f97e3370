// Runs a call that reads a path which is a FIFO (or a link to one), with a time
// bound. A reader that blocks in open() or read() is released by opening the
// FIFO for writing and closing it again, so a failing test ends instead of
// hanging; the bound only limits how long a hang is waited for.
#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// True when `call` returned within the bound without help.
inline bool returnsWithoutBlocking(const std::function<void()>& call, const QString& fifoPath,
                                   std::chrono::milliseconds bound = std::chrono::seconds(5))
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool returned = done.wait_for(bound) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // A writer that comes and goes lets a blocked open() return and a read see the end.
        const int fd = ::open(QFile::encodeName(fifoPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    runner.join();
    return returned;
}

} // namespace testsupport
