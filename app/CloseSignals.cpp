#include "app/CloseSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr std::array<int, CloseSignals::kCount> kCloseSignals = {SIGTERM, SIGHUP, SIGINT};

// What the handler reads: a sig_atomic_t is what a handler may safely read.
volatile std::sig_atomic_t handlerWriteEnd = -1;

extern "C" void onCloseSignal(int)
{
    const int savedErrno = errno;
    const int fd = handlerWriteEnd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a request; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

CloseSignals::CloseSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    handlerWriteEnd = writeEnd_;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    notifier_->setEnabled(false);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CloseSignals::drain);

    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
        struct sigaction& before = previous_[i];
        ::sigaction(kCloseSignals[i], nullptr, &before);
        // A signal the starter ignores (nohup, a background job) stays ignored.
        if (before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(kCloseSignals[i], &action, nullptr);
        replaced_[i] = true;
    }
}

CloseSignals::~CloseSignals()
{
    for (size_t i = 0; i < std::size(kCloseSignals); ++i)
        if (replaced_[i])
            ::sigaction(kCloseSignals[i], &previous_[i], nullptr);
    handlerWriteEnd = -1;
    notifier_.reset();
    if (readEnd_ >= 0)
        ::close(readEnd_);
    if (writeEnd_ >= 0)
        ::close(writeEnd_);
}

void CloseSignals::deliver()
{
    if (notifier_)
        notifier_->setEnabled(true);
}

void CloseSignals::drain()
{
    // Several signals before the loop came round are one request.
    char buffer[64];
    while (::read(readEnd_, buffer, sizeof buffer) > 0) {
    }
    emit closeRequested();
}

} // namespace app
