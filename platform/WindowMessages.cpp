/*
 * Gives each window endpoint of this process a Unix socket plus a JSON info file (class, caption)
 * in the user's runtime folder, and sends synchronous messages to endpoints. A handle packs the
 * registering pid above a 20-bit per-process counter; the socket and info file names are derived
 * from it. MessageEndpoint listens, accepts only peers of the same uid, and gives each connection
 * to an IncomingConnection that reads one request frame, runs the handler and answers. listWindows
 * scans the info files and removes those whose owner is gone. sendMessage calls an endpoint of
 * this process directly (through the registry) and connects to the socket of any other process.
 */
#include "platform/WindowMessages.h"

#include "platform/MessageFrame.h"
#include "platform/PeerCheck.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A handle is (pid << 20) | counter. For example, pid 1234 with counter 5 gives 1234 * 1048576 +
// 5, with base name "win-1234-5".
constexpr int kCounterBits = 20;
constexpr int kIncomingTimeoutMs = 5000; // a peer that sends no whole frame is dropped

// Endpoints of this process, so that a send to one of them is a plain call.
std::mutex& registryMutex()
{
    // A function-local static, so it is built on first use, whatever the order in which other
    // statics start.
    static std::mutex m;
    return m;
}
// The handler is copied here so a send from another thread can take it while holding the registry
// lock only.
struct LocalEndpoint {
    MessageEndpoint* endpoint;
    MessageHandler handler;
};
std::map<WindowHandle, LocalEndpoint>& localEndpoints()
{
    static std::map<WindowHandle, LocalEndpoint> endpoints;
    return endpoints;
}

QString endpointBaseName(WindowHandle handle)
{
    return QStringLiteral("win-%1-%2").arg(handle >> kCounterBits).arg(handle & ((1u << kCounterBits) - 1));
}

// "win-<pid>-<counter>.info" -> handle; 0 for any other name.
WindowHandle handleFromInfoName(const QString& fileName)
{
    if (!fileName.startsWith(QLatin1String("win-")) || !fileName.endsWith(QLatin1String(".info")))
        return 0;
    // The name minus "win-" (4 characters) and ".info" (5). For example, "win-1234-5.info" gives
    // "1234-5", then ["1234", "5"].
    const QStringList parts = fileName.mid(4, fileName.size() - 9).split(QLatin1Char('-'));
    if (parts.size() != 2)
        return 0;
    bool okPid = false, okCounter = false;
    const qulonglong pid = parts[0].toULongLong(&okPid);
    const qulonglong counter = parts[1].toULongLong(&okCounter);
    // Rejects names that could not have come from a handle of this file: pid 0, a pid wider than
    // 32 bits, or a counter of 20 bits or more.
    if (!okPid || !okCounter || pid == 0 || pid > 0xFFFFFFFFull || counter >= (1u << kCounterBits))
        return 0;
    return (WindowHandle(pid) << kCounterBits) | counter;
}

bool uidOfPeerIsOurs(int fd)
{
    // Used on both ends of a connection, so a message goes neither to nor from a socket of another
    // uid.
    return peerAllowed(peerCredentials(fd), ::getuid());
}

// Sole owner of a descriptor, closed on destruction; it cannot be copied, so a descriptor is never
// closed twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Connects to the endpoint's socket; -1 on any failure. errnoOut gets the reason.
int connectTo(const QString& socketPath, int timeoutMs, int* errnoOut = nullptr)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The zeroed sun_path must keep a terminating NUL, so a path filling the whole buffer is
    // refused.
    if (path.size() >= int(sizeof addr.sun_path)) {
        if (errnoOut)
            *errnoOut = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval tv {};
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errnoOut)
            *errnoOut = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an EPIPE failure instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send of 0 bytes also fails, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool readExactly(int fd, char* into, int size, std::chrono::steady_clock::time_point deadline)
{
    int done = 0;
    while (done < size) {
        // The time left is recomputed on every pass, so partial reads together still end by the
        // one deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p {fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, int(left));
        if (rc < 0 && errno == EINTR)
            continue;
        // rc 0 means poll timed out.
        if (rc <= 0)
            return false;
        const ssize_t n = ::recv(fd, into + done, size_t(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // recv returns 0 when the peer has closed before sending all `size` bytes.
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

std::optional<int64_t> sendToOtherProcess(const QString& socketPath, const frame::Request& request, int timeoutMs)
{
    // The deadline is set before connecting, so the reply wait shares timeoutMs with the connect
    // instead of adding a second full period.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Fd fd(connectTo(socketPath, timeoutMs));
    // The peer's uid is checked before anything is written.
    if (fd.get() < 0 || !uidOfPeerIsOurs(fd.get()))
        return std::nullopt;
    if (!writeAll(fd.get(), frame::encodeRequest(request)))
        return std::nullopt;
    QByteArray reply(frame::kReplySize, '\0');
    if (!readExactly(fd.get(), reply.data(), frame::kReplySize, deadline))
        return std::nullopt;
    return frame::decodeReply(reply);
}

bool processAlive(pid_t pid)
{
    // EPERM means the pid exists but belongs to another user, so it still counts as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

void removeEndpointFiles(const QString& folder, WindowHandle handle)
{
    // Removes all three files one endpoint can leave behind, including an unfinished ".info.part".
    const QString base = folder + QLatin1Char('/') + endpointBaseName(handle);
    QFile::remove(base + QStringLiteral(".info"));
    QFile::remove(base + QStringLiteral(".info.part"));
    QFile::remove(base);
}

// One incoming connection: reads one request frame, runs the handler, answers
// and closes. A handler may run a nested event loop (a modal box) for longer
// than the sender waits, or close the endpoint: the connection is out of the
// endpoint's children while the handler runs and is deleted only afterwards.
class IncomingConnection : public QObject {
    Q_OBJECT // its class name lets a test follow connections' lifetimes

public:
    IncomingConnection(int fd, MessageHandler handler, QObject* parent)
        : QObject(parent), fd_(fd), handler_(std::move(handler)), notifier_(fd, QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &IncomingConnection::readRequest);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &IncomingConnection::drop);
        // The timer bounds a peer that connects and then sends nothing or only part of a frame.
        timer_.start(kIncomingTimeoutMs);
    }

private:
    void drop()
    {
        // The notifier is disabled first so no further read fires between now and the deferred
        // deletion.
        notifier_.setEnabled(false);
        timer_.stop();
        deleteLater();
    }

    void readRequest()
    {
        // One byte beyond a frame is enough to tell an oversized request.
        char chunk[frame::kRequestSize + 1];
        // The read is capped so that received_ never holds more than kRequestSize + 1 bytes. For
        // example, with 10 bytes already held, at most kRequestSize + 1 - 10 more are read.
        const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk - size_t(received_.size()), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) { // the peer closed before a whole frame, or the socket failed
            drop();
            return;
        }
        received_.append(chunk, n);
        if (received_.size() < frame::kRequestSize)
            return;
        // From here on the connection reads nothing more and is not dropped by the timer, however
        // long the handler takes.
        notifier_.setEnabled(false);
        timer_.stop();
        // A sender writes one frame and waits: more bytes than a frame are no
        // request of ours, and nothing of them is handled.
        const auto request = received_.size() == frame::kRequestSize ? frame::decodeRequest(received_) : std::nullopt;
        if (!request) {
            deleteLater();
            return;
        }
        // The QPointer shows afterwards whether the handler deleted the endpoint;
        // setParent(nullptr) keeps that deletion from also deleting this object while its own
        // method runs.
        QPointer<QObject> endpoint(parent());
        setParent(nullptr);
        const int64_t result = handler_ ? handler_(request->message, request->wParam, request->lParam) : 0;
        // No reply is sent once the endpoint is gone, but the sender still sees the close and gets
        // an empty result.
        if (endpoint) {
            // A sender that stopped waiting has closed its end: the reply then
            // goes nowhere, harmlessly.
            const QByteArray reply = frame::encodeReply(result);
            (void)::send(fd_.get(), reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        deleteLater();
    }

    Fd fd_;
    MessageHandler handler_;
    QSocketNotifier notifier_;
    QTimer timer_;
    QByteArray received_;
};

// A listening Unix socket at path, reachable by the user alone; -1 on failure.
int listenAt(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= int(sizeof addr.sun_path))
        return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Non-blocking so the accept loop ends with EAGAIN once the backlog is empty, rather than
    // blocking the event loop.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // A file left by a crashed process whose pid came back would block the name.
    ::unlink(path.constData());
    // Access to the socket is limited to 0600 before listen, so no other user can connect at any
    // moment.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.constData(), 0600) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return -1;
    }
    return fd;
}

} // namespace

// Holds the endpoint state. handle stays 0 whenever the endpoint is not registered, and
// isListening and the destructor rely on that.
struct MessageEndpoint::Impl {
    QString windowClass;
    QString caption;
    MessageHandler handler;
    QString folder;
    WindowHandle handle = 0;
    std::unique_ptr<Fd> listener;
    std::unique_ptr<QSocketNotifier> accepting;

    QString socketPath() const { return folder + QLatin1Char('/') + endpointBaseName(handle); }
    QString infoPath() const { return socketPath() + QStringLiteral(".info"); }

    bool writeInfo() const
    {
        QJsonObject o;
        o.insert(QStringLiteral("class"), windowClass);
        o.insert(QStringLiteral("caption"), caption);
        // Written beside and renamed over, so a reader sees the old caption or
        // the new one, never half of one. Not synced to disk: the runtime folder
        // does not outlive the session, and a sync would cost every start a
        // disk flush.
        const QString path = infoPath();
        const QString partial = path + QStringLiteral(".part");
        QFile file(partial);
        const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
        // If any step fails, the partial file is removed, so no ".part" file outlives a failed
        // write.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
            file.close();
            QFile::remove(partial);
            return false;
        }
        file.close();
        // rename replaces the info file in one step on the same filesystem, which is the atomicity
        // the comment above relies on.
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(partial);
            return false;
        }
        return true;
    }

    void stopListening()
    {
        // The notifier is destroyed before its descriptor is closed, so it never watches a closed
        // or reused fd.
        accepting.reset();
        if (listener) {
            listener.reset();
            // The socket file is removed only when a listener existed; when listenAt failed, it
            // had already cleaned up.
            QFile::remove(socketPath());
        }
    }
};

MessageEndpoint::MessageEndpoint(const QString& windowClass, const QString& caption, MessageHandler handler,
                                 QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->windowClass = windowClass;
    d->caption = caption;
    d->handler = std::move(handler);
    d->folder = runtimeFolder();
    // Without a runtime folder the endpoint stays unregistered with handle 0, and the handler is
    // never reachable.
    if (d->folder.isEmpty())
        return;

    static std::atomic<uint32_t> counter {0};
    // The counter runs from 1 to 1048575 and never reaches 0. For example, fetch_add returning
    // 1048574 gives 1048575, and the next call gives 1048575 % 1048575 + 1 = 1.
    const uint32_t n = (counter.fetch_add(1) % ((1u << kCounterBits) - 1)) + 1;
    const WindowHandle handle = (WindowHandle(uint32_t(::getpid())) << kCounterBits) | n;
    d->handle = handle;

    const int fd = listenAt(d->socketPath());
    if (fd >= 0)
        d->listener = std::make_unique<Fd>(fd);
    // A socket without an info file would be invisible to listWindows, so either failure undoes
    // both files and leaves the endpoint unregistered.
    if (fd < 0 || !d->writeInfo()) {
        d->stopListening();
        QFile::remove(d->infoPath());
        d->handle = 0;
        return;
    }

    d->accepting = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(d->accepting.get(), &QSocketNotifier::activated, this, [this, fd] {
        // The loop accepts every pending connection on one notice, since the notifier may not fire
        // again for connections that are already queued.
        for (;;) {
            const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) {
                if (errno == EINTR)
                    continue;
                return; // EAGAIN: none left; anything else: try on the next notice
            }
            // A peer of another uid is closed before a byte of it is read.
            if (!uidOfPeerIsOurs(peer)) {
                ::close(peer);
                continue;
            }
            // Its first bytes are read from the event loop, never inside this
            // notice: a handler may close the endpoint and with it the listener.
            new IncomingConnection(peer, d->handler, this);
        }
    });

    // The endpoint enters the registry only once it listens, so a same-process send never finds a
    // half-built endpoint.
    std::lock_guard lock(registryMutex());
    localEndpoints()[d->handle] = LocalEndpoint {this, d->handler};
}

MessageEndpoint::~MessageEndpoint()
{
    if (d->handle == 0)
        return;
    {
        // The registry entry goes first, so a concurrent local send finds nothing rather than an
        // endpoint being torn down.
        std::lock_guard lock(registryMutex());
        localEndpoints().erase(d->handle);
    }
    QFile::remove(d->infoPath());
    d->stopListening(); // removes the socket file
}

bool MessageEndpoint::isListening() const { return d->handle != 0; }
WindowHandle MessageEndpoint::handle() const { return d->handle; }
QString MessageEndpoint::windowClass() const { return d->windowClass; }
QString MessageEndpoint::caption() const { return d->caption; }

void MessageEndpoint::setCaption(const QString& caption)
{
    d->caption = caption;
    // An unregistered endpoint only remembers the caption; there is no info file to rewrite.
    if (d->handle != 0)
        d->writeInfo();
}

std::vector<WindowInfo> listWindows()
{
    std::vector<WindowInfo> windows;
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return windows;
    // Sorted by name, so findWindow returns the first match in that order when several endpoints
    // share a class and caption.
    const QStringList names = QDir(folder).entryList({QStringLiteral("win-*.info")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const WindowHandle handle = handleFromInfoName(name);
        if (handle == 0)
            continue;
        const pid_t pid = pid_t(handle >> kCounterBits);
        if (pid == ::getpid()) {
            std::lock_guard lock(registryMutex());
            // A file with this process's pid but no registry entry cannot belong to a live
            // endpoint here, so its files are removed.
            if (localEndpoints().count(handle) == 0) {
                removeEndpointFiles(folder, handle);
                continue;
            }
        } else {
            bool stale = !processAlive(pid);
            if (!stale) {
                int err = 0;
                // A live pid may have been reused by another program. A refused connection or a
                // missing socket proves the endpoint is gone, but a timeout or other error keeps
                // it listed.
                const int fd = connectTo(folder + QLatin1Char('/') + endpointBaseName(handle), 1000, &err);
                if (fd >= 0)
                    ::close(fd);
                else
                    stale = (err == ECONNREFUSED || err == ENOENT);
            }
            if (stale) {
                removeEndpointFiles(folder, handle);
                continue;
            }
        }
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The read is limited to 64 KiB. Text that is not a JSON object parses to an empty object,
        // and the entry is skipped.
        const QJsonObject o = QJsonDocument::fromJson(file.read(64 * 1024)).object();
        if (o.isEmpty())
            continue;
        windows.push_back({handle, o.value(QStringLiteral("class")).toString(), o.value(QStringLiteral("caption")).toString()});
    }
    return windows;
}

WindowHandle findWindow(const QString& windowClass, const QString& caption)
{
    for (const WindowInfo& w : listWindows())
        if (w.windowClass == windowClass && w.caption == caption)
            return w.handle;
    return 0;
}

int64_t windowProcessId(WindowHandle handle) { return int64_t(handle >> kCounterBits); }

bool isOwnWindow(WindowHandle handle) { return handle != 0 && windowProcessId(handle) == ::getpid(); }

std::optional<int64_t> sendMessage(WindowHandle target, uint32_t message, uint64_t wParam, int64_t lParam,
                                   int timeoutMs)
{
    if (target == 0)
        return std::nullopt;
    // Same-process targets never touch the socket. The handler and endpoint are copied under the
    // lock, and the handler runs after the lock is released, so a handler that itself sends or
    // closes an endpoint does not deadlock on the registry.
    if (pid_t(target >> kCounterBits) == ::getpid()) {
        QPointer<MessageEndpoint> endpoint;
        MessageHandler handler;
        {
            std::lock_guard lock(registryMutex());
            const auto it = localEndpoints().find(target);
            if (it == localEndpoints().end())
                return std::nullopt;
            endpoint = it->second.endpoint;
            handler = it->second.handler;
        }
        if (!handler)
            return int64_t {0};
        if (!endpoint) // closed on its own thread since the look-up
            return std::nullopt;
        // On the endpoint's own thread the call is direct. From any other thread it is queued to
        // that thread, and this call blocks until the handler returns.
        if (QThread::currentThread() == endpoint->thread())
            return handler(message, wParam, lParam);
        int64_t result = 0;
        QMetaObject::invokeMethod(
            endpoint.data(), [&] { result = handler(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
        return result;
    }
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return std::nullopt;
    frame::Request request;
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    return sendToOtherProcess(folder + QLatin1Char('/') + endpointBaseName(target), request, timeoutMs);
}

} // namespace platform

#include "WindowMessages.moc"
