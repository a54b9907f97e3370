/*
 * A delaying relay between Unix stream sockets: each client accepted on the listen path is
 * connected to the target path, and the bytes of both directions are held for a fixed delay before
 * being passed on. start binds the listener and runs Loop::run on its own thread. run polls an
 * eventfd, the listener and both sockets of every connection, queues what it reads as timestamped
 * chunks, sends chunks once they are due, and drops a connection when both directions finish or it
 * breaks. stop wakes the loop through the eventfd, joins the thread and removes the socket file.
 */
#include "tests/support/DelayProxy.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t ChunkBytes = 64 * 1024;
// read() checks the limit before each recv of up to ChunkBytes, so a direction can hold just under
// QueueLimit + ChunkBytes; for example, at 4 MiB - 1 queued, one more 64 KiB chunk is still taken.
constexpr size_t QueueLimit = 4 * 1024 * 1024; // per direction, before its reading pauses

// Owns one descriptor and closes it on reset, move-assignment or destruction; -1 means none.
// Copying is implicitly deleted by the move members.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Rejects an empty path and any path with no room left for a terminating NUL, which the zeroed
// sun_path supplies; with a 108-byte sun_path, as on Linux, 107 bytes fit and 108 are refused.
std::optional<sockaddr_un> unixAddress(const QString& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return address;
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
    // Bytes of this chunk already accepted by send, so that a partial send resumes where it
    // stopped.
    size_t sent = 0;
};

// Bytes read from one socket of a connection on their way to the other.
struct Direction {
    std::deque<Chunk> queue;
    // Counts whole chunks, including bytes already sent from the front one, until that chunk is
    // popped.
    size_t queued = 0;
    bool sourceEnded = false; // the source sent its end; no more reading
    bool finished = false;    // all delivered and the end passed on, or the reader is gone

    bool wantsToRead() const { return !sourceEnded && queued < QueueLimit; }
    // Only the front is checked: chunks are queued in read order with the same delay on a steady
    // clock, so due times never decrease.
    bool hasDue(Clock::time_point now) const { return !finished && !queue.empty() && queue.front().due <= now; }
};

struct Connection {
    Fd fds[2];        // 0: the client, 1: the target
    Direction dirs[2]; // dirs[i] reads fds[i] and writes fds[1 - i]
    bool broken = false;

    bool done() const { return broken || (dirs[0].finished && dirs[1].finished); }
};

} // namespace

struct DelayProxy::Loop {
    Fd listener;
    Fd wake;
    std::string target;
    Clock::duration delay;
    std::list<Connection> connections;

    void run();
    void acceptAll();
    void read(Connection& c, int side, Clock::time_point now);
    void deliver(Connection& c, int side, Clock::time_point now);
};

// The poll set is rebuilt each round as wake, listener, then two entries per connection in list
// order; the second walk relies on that order, which is why dead connections are removed and new
// ones accepted only after it.
void DelayProxy::Loop::run()
{
    std::vector<pollfd> polled;
    for (;;) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> nextDue;
        polled.clear();
        polled.push_back({wake.get(), POLLIN, 0});
        polled.push_back({listener.get(), POLLIN, 0});
        for (Connection& c : connections) {
            for (int side = 0; side < 2; ++side) {
                const Direction& in = c.dirs[side];      // reads this side
                const Direction& out = c.dirs[1 - side]; // writes this side
                short events = 0;
                if (in.wantsToRead())
                    events |= POLLIN;
                if (out.hasDue(now))
                    events |= POLLOUT;
                else if (!out.finished && !out.queue.empty() && (!nextDue || out.queue.front().due < *nextDue))
                    nextDue = out.queue.front().due;
                // A side with nothing left to read or write is no longer watched.
                const bool idle = in.sourceEnded && out.finished;
                // A -1 descriptor is ignored by poll but keeps the entry's place in the index
                // sequence.
                polled.push_back({idle ? -1 : c.fds[side].get(), events, 0});
            }
        }

        // nextDue is only taken from chunks not yet due, so the wait is positive; a due delivery
        // waits on POLLOUT instead. A wait of 1.5 s gives tv_sec 1 and tv_nsec 500000000. With
        // nothing pending, ppoll waits for a descriptor event alone.
        timespec timeout {};
        if (nextDue) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(*nextDue - now);
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1000000000);
        }
        // An interrupted wait starts another round; any other failure ends the loop.
        if (::ppoll(polled.data(), polled.size(), nextDue ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            return;
        // Set by stop(); open connections are closed when stop destroys the Loop.
        if (polled[0].revents)
            return;

        const Clock::time_point after = Clock::now();
        size_t index = 2;
        for (Connection& c : connections) {
            for (int side = 0; side < 2; ++side, ++index) {
                const short revents = polled[index].revents;
                if (revents & POLLERR)
                    c.broken = true;
                else if (revents & (POLLIN | POLLHUP))
                    read(c, side, after);
                // A peer gone for good takes nothing more.
                if ((revents & POLLHUP) && c.dirs[side].sourceEnded) {
                    // Nothing more can be delivered to that side, so the direction writing it is
                    // dropped rather than left holding the connection open.
                    c.dirs[1 - side].queue.clear();
                    c.dirs[1 - side].finished = true;
                }
            }
            for (int side = 0; side < 2; ++side)
                deliver(c, side, after);
        }
        // Erasing a Connection closes both of its descriptors.
        connections.remove_if([](const Connection& c) { return c.done(); });
        if (polled[1].revents & POLLIN)
            acceptAll();
    }
}

// Takes every pending client until accept4 fails, as it does once none is waiting on the
// non-blocking listener.
void DelayProxy::Loop::acceptAll()
{
    for (;;) {
        Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (client.get() < 0)
            return;
        Fd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // The target is resolved for each client, so a target started after the proxy is still
        // reached.
        const std::optional<sockaddr_un> address = unixAddress(QFile::decodeName(target.c_str()));
        // A local connect completes at once; a refused one closes the client.
        if (server.get() < 0 || !address
            || ::connect(server.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
            || !setNonBlocking(server.get()))
            continue;
        Connection& c = connections.emplace_back();
        c.fds[0] = std::move(client);
        c.fds[1] = std::move(server);
    }
}

// One recv per wakeup; level-triggered polling reports the socket again if more is waiting. A zero
// return is the peer's end, and a real error breaks the connection.
void DelayProxy::Loop::read(Connection& c, int side, Clock::time_point now)
{
    Direction& d = c.dirs[side];
    if (!d.wantsToRead())
        return;
    std::vector<char> bytes(ChunkBytes);
    const ssize_t n = ::recv(c.fds[side].get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n > 0) {
        bytes.resize(static_cast<size_t>(n));
        d.queued += bytes.size();
        d.queue.push_back({now + delay, std::move(bytes), 0});
    } else if (n == 0) {
        d.sourceEnded = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        c.broken = true;
    }
}

// Sends due chunks in order until one is only partly taken or the socket would block. Once the
// source has ended and the queue is empty, shutting down the write half passes the end to the
// receiver.
void DelayProxy::Loop::deliver(Connection& c, int side, Clock::time_point now)
{
    Direction& d = c.dirs[side];
    const int to = c.fds[1 - side].get();
    while (d.hasDue(now)) {
        Chunk& chunk = d.queue.front();
        const ssize_t n = ::send(to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                c.broken = true;
            return;
        }
        chunk.sent += static_cast<size_t>(n);
        if (chunk.sent < chunk.bytes.size())
            return;
        d.queued -= chunk.bytes.size();
        d.queue.pop_front();
    }
    if (d.sourceEnded && d.queue.empty() && !d.finished) {
        ::shutdown(to, SHUT_WR);
        d.finished = true;
    }
}

DelayProxy::DelayProxy(QString listenPath, QString targetPath, std::chrono::microseconds delay)
    : listenPath_(std::move(listenPath)), targetPath_(std::move(targetPath)), delay_(delay)
{
}

DelayProxy::~DelayProxy()
{
    stop();
}

// Both paths are checked before anything is created; on failure the partly built Loop is
// destroyed, closing its descriptors. The thread gets a raw pointer, which stays valid because
// stop joins before resetting loop_.
bool DelayProxy::start(QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (loop_)
        return fail(QStringLiteral("the proxy is already running"));
    const std::optional<sockaddr_un> address = unixAddress(listenPath_);
    if (!address || !unixAddress(targetPath_))
        return fail(QStringLiteral("a socket path is empty or too long: ") + listenPath_ + QStringLiteral(", ") + targetPath_);
    auto loop = std::make_unique<Loop>();
    loop->target = QFile::encodeName(targetPath_).toStdString();
    loop->delay = delay_;
    loop->wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    loop->listener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (loop->wake.get() < 0 || loop->listener.get() < 0
        || ::bind(loop->listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::listen(loop->listener.get(), SOMAXCONN) != 0)
        return fail(QStringLiteral("cannot listen on %1: %2").arg(listenPath_, QString::fromLocal8Bit(std::strerror(errno))));
    loop_ = std::move(loop);
    thread_ = std::thread([loop = loop_.get()] { loop->run(); });
    return true;
}

// Does nothing when not running; writing 1 makes the eventfd readable, which ends run. The socket
// file left by bind is then removed.
void DelayProxy::stop()
{
    if (!loop_)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(loop_->wake.get(), &one, sizeof one);
    thread_.join();
    loop_.reset();
    QFile::remove(listenPath_);
}

} // namespace testsupport
