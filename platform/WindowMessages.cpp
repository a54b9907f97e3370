#include "platform/WindowMessages.h"

#include "platform/MessageFrame.h"
#include "platform/PeerCheck.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kCounterBits = 20;
constexpr int kIncomingTimeoutMs = 5000; // a peer that sends no whole frame is dropped
// Properties of an incoming socket: its handler runs; its peer closed meanwhile.
constexpr const char* kHandling = "velkoraHandling";
constexpr const char* kGone = "velkoraGone";

// Endpoints of this process, so that a send to one of them is a plain call.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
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
    const QStringList parts = fileName.mid(4, fileName.size() - 9).split(QLatin1Char('-'));
    if (parts.size() != 2)
        return 0;
    bool okPid = false, okCounter = false;
    const qulonglong pid = parts[0].toULongLong(&okPid);
    const qulonglong counter = parts[1].toULongLong(&okCounter);
    if (!okPid || !okCounter || pid == 0 || pid > 0xFFFFFFFFull || counter >= (1u << kCounterBits))
        return 0;
    return (WindowHandle(pid) << kCounterBits) | counter;
}

bool uidOfPeerIsOurs(int fd)
{
    return peerAllowed(peerCredentials(fd), ::getuid());
}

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
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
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
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p {fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, int(left));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        const ssize_t n = ::recv(fd, into + done, size_t(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

std::optional<int64_t> sendToOtherProcess(const QString& socketPath, const frame::Request& request, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Fd fd(connectTo(socketPath, timeoutMs));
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
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

void removeEndpointFiles(const QString& folder, WindowHandle handle)
{
    const QString base = folder + QLatin1Char('/') + endpointBaseName(handle);
    QFile::remove(base + QStringLiteral(".info"));
    QFile::remove(base);
}

} // namespace

struct MessageEndpoint::Impl {
    QString windowClass;
    QString caption;
    MessageHandler handler;
    QString folder;
    WindowHandle handle = 0;
    QLocalServer server;

    QString socketPath() const { return folder + QLatin1Char('/') + endpointBaseName(handle); }
    QString infoPath() const { return socketPath() + QStringLiteral(".info"); }

    bool writeInfo() const
    {
        QJsonObject o;
        o.insert(QStringLiteral("class"), windowClass);
        o.insert(QStringLiteral("caption"), caption);
        QSaveFile file(infoPath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
        return file.commit();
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
    if (d->folder.isEmpty())
        return;

    static std::atomic<uint32_t> counter {0};
    const uint32_t n = (counter.fetch_add(1) % ((1u << kCounterBits) - 1)) + 1;
    const WindowHandle handle = (WindowHandle(uint32_t(::getpid())) << kCounterBits) | n;
    d->handle = handle;

    d->server.setSocketOptions(QLocalServer::UserAccessOption);
    // A file left by a crashed process whose pid came back would block the name.
    QLocalServer::removeServer(d->socketPath());
    if (!d->server.listen(d->socketPath()) || !d->writeInfo()) {
        d->server.close();
        QFile::remove(d->infoPath());
        d->handle = 0;
        return;
    }

    Impl* impl = d.get();
    QPointer<MessageEndpoint> self(this);
    connect(&d->server, &QLocalServer::newConnection, this, [impl, self] {
        while (QLocalSocket* socket = impl->server.nextPendingConnection()) {
            // A handler may run a nested event loop (a modal box) for longer than
            // the sender waits; the sender then closes its end. The socket must
            // outlive the handler all the same: deleting it inside its own
            // readyRead emission would leave Qt's read path on freed memory.
            connect(socket, &QLocalSocket::disconnected, socket, [socket] {
                if (socket->property(kHandling).toBool())
                    socket->setProperty(kGone, true); // deleted once the handler has returned
                else
                    socket->deleteLater();
            });
            if (!uidOfPeerIsOurs(int(socket->socketDescriptor()))) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto* timer = new QTimer(socket);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); socket->deleteLater(); });
            timer->start(kIncomingTimeoutMs);
            auto onReady = [impl, self, socket, timer] {
                if (socket->property("velkoraAnswered").toBool() || socket->bytesAvailable() < frame::kRequestSize)
                    return;
                socket->setProperty("velkoraAnswered", true);
                timer->stop();
                // A sender writes one frame and waits: more bytes than a frame
                // are no request of ours, and nothing of them is handled.
                const bool oversized = socket->bytesAvailable() > frame::kRequestSize;
                const auto request = frame::decodeRequest(socket->read(frame::kRequestSize));
                if (!request || oversized) {
                    socket->abort();
                    socket->deleteLater();
                    return;
                }
                const MessageHandler handler = impl->handler;
                // Out of the server's children while the handler runs, so that
                // an endpoint closed meanwhile does not delete it either.
                socket->setProperty(kHandling, true);
                socket->setParent(nullptr);
                const int64_t result = handler ? handler(request->message, request->wParam, request->lParam) : 0;
                socket->setProperty(kHandling, false);
                if (!self) { // the endpoint went away while the handler ran
                    socket->deleteLater();
                    return;
                }
                socket->setParent(&impl->server);
                if (socket->property(kGone).toBool() || socket->state() != QLocalSocket::ConnectedState) {
                    socket->deleteLater(); // the sender stopped waiting: nobody to answer
                    return;
                }
                socket->write(frame::encodeReply(result));
                socket->flush();
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, socket, onReady);
            // Bytes that came with the connection are handled from the event
            // loop too, never inside the server's own signal: a handler may
            // close the endpoint and with it the server.
            QMetaObject::invokeMethod(socket, onReady, Qt::QueuedConnection);
        }
    });

    std::lock_guard lock(registryMutex());
    localEndpoints()[d->handle] = LocalEndpoint {this, d->handler};
}

MessageEndpoint::~MessageEndpoint()
{
    if (d->handle == 0)
        return;
    {
        std::lock_guard lock(registryMutex());
        localEndpoints().erase(d->handle);
    }
    QFile::remove(d->infoPath());
    d->server.close(); // removes the socket file
}

bool MessageEndpoint::isListening() const { return d->handle != 0; }
WindowHandle MessageEndpoint::handle() const { return d->handle; }
QString MessageEndpoint::windowClass() const { return d->windowClass; }
QString MessageEndpoint::caption() const { return d->caption; }

void MessageEndpoint::setCaption(const QString& caption)
{
    d->caption = caption;
    if (d->handle != 0)
        d->writeInfo();
}

std::vector<WindowInfo> listWindows()
{
    std::vector<WindowInfo> windows;
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return windows;
    const QStringList names = QDir(folder).entryList({QStringLiteral("win-*.info")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const WindowHandle handle = handleFromInfoName(name);
        if (handle == 0)
            continue;
        const pid_t pid = pid_t(handle >> kCounterBits);
        if (pid == ::getpid()) {
            std::lock_guard lock(registryMutex());
            if (localEndpoints().count(handle) == 0) {
                removeEndpointFiles(folder, handle);
                continue;
            }
        } else {
            bool stale = !processAlive(pid);
            if (!stale) {
                int err = 0;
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
