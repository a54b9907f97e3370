/*
 * Runs a local HTTP server on a thread of its own that answers test clients with FakeMarket data
 * and with faults armed from the test's thread. The owner's calls only touch the shared State
 * under its mutex: they append faults, set latency and read counters. In the server thread, each
 * socket's readyRead goes to serve(), which splits off requests with takeRequest(). serve() passes
 * each request to respond(), which checks the rate, the faults, the method and the key, then asks
 * answerApiRequest. finish() and send() write the answer, immediately, after a timer, as a stream
 * or a byte at a time. start() must succeed before baseUrl() gives an address, and the destructor
 * sets `stopping` and joins the thread.
 */
#include "tests/support/FakeJQuants.h"

#include "tests/support/FakeJQuantsApi.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>

#include <zlib.h>

namespace testsupport {

namespace {

// A head still without its blank line past this many buffered bytes is answered 431, so a client
// can't make the buffer grow without bound.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
// Content-Length above this (1 MiB) is answered 431 before any of the body is read.
constexpr qsizetype maxBodyBytes = 1024 * 1024;

// One armed fault; it is copied out when it fires. `times` counts down per matching request, and
// the fault is erased when it reaches zero or less, so a value of 0 still fires once.
struct Fault {
    enum Kind { Fail, Cut, Garbage, Body, AddRow, Endless, Trickle, Pad, GzipBomb } kind = Fail;
    QByteArray match;
    int status = 0;
    int times = 0;
    int retryAfter = -1;
    QByteArray bytes; // Body: the body; AddRow: the row
    qint64 amount = 0; // Trickle: ms between bytes; Pad, GzipBomb: the page's bytes
};

// A page {"data":[]} of exactly `bytes` (at least 12), blanks before its
// closing brace, made a piece at a time.
class PaddedPage {
public:
    // Sizes below 12 are raised to 12, the length of the empty page, so the head and closing brace
    // always fit.
    explicit PaddedPage(qint64 bytes) : m_left(std::max<qint64>(bytes, 12)) {}
    // The next piece; empty at the end.
    QByteArray next()
    {
        // Ten bytes, sent once at the start; the brace that closes the object is held back as the
        // last piece.
        static const QByteArray head = "{\"data\":[]";
        QByteArray out;
        if (!m_started) {
            m_started = true;
            out = head;
            m_left -= head.size();
        }
        // Blanks fill the piece up to 64 KiB while one byte (the brace) is left over. For example,
        // 12 bytes gives "{\"data\":[]" plus one blank (11 bytes), then "}" alone, then empty.
        const qint64 blanks = std::min<qint64>(m_left - 1, 64 * 1024 - out.size());
        if (blanks > 0) {
            out.append(QByteArray(blanks, ' '));
            m_left -= blanks;
        } else if (m_left == 1) {
            out.append('}');
            m_left = 0;
        }
        return out;
    }

private:
    qint64 m_left;
    bool m_started = false;
};

// A padded page compressed with gzip as it goes.
class GzipBomb {
public:
    // Window bits 15 + 16 ask zlib for a gzip wrapper rather than a zlib one. If init fails,
    // m_ready stays false and next() is empty at once, so the stream ends with no body.
    explicit GzipBomb(qint64 bytes) : m_page(bytes)
    {
        m_ready = deflateInit2(&m_z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~GzipBomb()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    GzipBomb(const GzipBomb&) = delete;
    GzipBomb& operator=(const GzipBomb&) = delete;

    QByteArray next()
    {
        QByteArray out;
        // Keeps feeding input until deflate yields output or the stream is done. With Z_NO_FLUSH
        // deflate may buffer a whole 64 KiB piece of blanks and emit nothing, and an empty return
        // would end the stream early.
        while (m_ready && !m_done && out.isEmpty()) {
            const QByteArray in = m_page.next();
            // PaddedPage returns empty only after its closing brace, so this round finishes the
            // gzip stream with no more input.
            const bool last = in.isEmpty();
            m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            m_z.avail_in = uInt(in.size());
            // Flushed every MB: blanks alone fill no block for many MB, and
            // the client would wait for its first byte.
            m_unflushed += in.size();
            // With 64 KiB pieces the counter reaches 1 << 20 after 16 pieces, and that round ends
            // with a sync flush, so compressed bytes keep reaching the client.
            const int flush = last ? Z_FINISH : m_unflushed >= (1 << 20) ? Z_SYNC_FLUSH : Z_NO_FLUSH;
            if (flush == Z_SYNC_FLUSH)
                m_unflushed = 0;
            int rc = Z_OK;
            // Drains deflate into 16 KiB chunks. A full output buffer means more may be pending.
            // On Z_FINISH it goes on until the gzip trailer is written (Z_STREAM_END) or zlib
            // reports a stream error.
            do {
                char buffer[16384];
                m_z.next_out = reinterpret_cast<Bytef*>(buffer);
                m_z.avail_out = sizeof buffer;
                rc = deflate(&m_z, flush);
                out.append(buffer, qsizetype(sizeof buffer - m_z.avail_out));
            } while (m_z.avail_out == 0 || (last && rc != Z_STREAM_END && rc != Z_STREAM_ERROR));
            // After the finishing round, m_done makes every later call return empty, which tells
            // pump() to close the connection.
            m_done = last;
        }
        return out;
    }

private:
    PaddedPage m_page;
    z_stream m_z {};
    bool m_ready = false;
    bool m_done = false;
    qint64 m_unflushed = 0;
};

// Only the phrase on the status line; an unlisted status still gets a well-formed line with
// "Error".
const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
    }
}

// The text for an injected failure's {"message": ...} body; statuses without a text of their own
// reuse the status phrase.
QString faultMessage(int status)
{
    switch (status) {
    case 401: return QStringLiteral("The API key is invalid.");
    case 413: return QStringLiteral("Response data is too large. Specify a narrower range.");
    case 429: return QStringLiteral("Too many requests. Please retry later.");
    default: return QString::fromLatin1(reasonPhrase(status));
    }
}

// One parsed request. keepAlive follows the version's default: HTTP/1.0 needs a keep-alive token,
// HTTP/1.1 closes only on a close token.
struct Request {
    QByteArray method, target, apiKey;
    bool keepAlive = true;
    bool http10 = false;
};

// One answer on the wire. `sendBytes` < body size cuts the body short. A
// `stream` gives the body a piece at a time (empty at its end) as the socket
// drains, so a huge one is never held; `trickleMs` sends the body a byte at a
// time. Either closes the connection after it.
struct Answer {
    QByteArray head, body;
    qsizetype sendBytes = -1;
    bool close = false;
    std::function<QByteArray()> stream;
    int trickleMs = 0;
};

// The status line always says HTTP/1.1. For a client speaking HTTP/1.0 that is not closing,
// "Connection: keep-alive" is added, since 1.0 would otherwise expect the connection to close.
// `extraHeaders` must end in CRLF.
Answer httpAnswer(int status, QByteArray body, bool close, bool http10, const QByteArray& extraHeaders = {})
{
    Answer a;
    a.head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
             + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
             + QByteArray::number(body.size()) + "\r\n" + extraHeaders;
    if (close)
        a.head += "Connection: close\r\n";
    else if (http10)
        a.head += "Connection: keep-alive\r\n";
    a.head += "\r\n";
    a.body = std::move(body);
    a.close = close;
    return a;
}

// Compares each comma-separated token, trimmed and case-insensitively, so "Keep-Alive, Upgrade"
// has "keep-alive".
bool hasToken(const QByteArray& headerValue, const char* token)
{
    const QList<QByteArray> parts = headerValue.split(',');
    return std::any_of(parts.begin(), parts.end(),
                       [&](const QByteArray& p) { return p.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

enum class Parse { Incomplete, Done, Malformed, TooLarge };

// Takes one request (head and any Content-Length body) off the front of `buffer`.
Parse takeRequest(QByteArray& buffer, Request& request)
{
    // Nothing is taken off the buffer until the whole head and the whole body are there.
    // Incomplete leaves `buffer` unchanged, so the next read appends to it and the parse starts
    // over.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > maxHeaderBytes ? Parse::TooLarge : Parse::Incomplete;
    // Splitting on '\n' leaves a '\r' on each line; the trims below drop it from the request line,
    // names and values.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.front().trimmed().split(' ');
    // Needs exactly three parts ("GET /v2/x HTTP/1.1"), so a doubled space between them also
    // counts as malformed.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || first[1].isEmpty())
        return Parse::Malformed;
    request.method = first[0];
    request.target = first[1];
    request.http10 = first[2] == "HTTP/1.0";
    QByteArray connection;
    qsizetype bodyBytes = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with the colon first (an empty name), makes the whole request
        // malformed.
        if (colon <= 0)
            return Parse::Malformed;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "x-api-key") {
            request.apiKey = value;
        } else if (name == "connection") {
            connection = value;
        } else if (name == "transfer-encoding") {
            return Parse::Malformed; // GET only: no chunked bodies
        } else if (name == "content-length") {
            bool ok = false;
            bodyBytes = value.toLongLong(&ok);
            if (!ok || bodyBytes < 0)
                return Parse::Malformed;
            if (bodyBytes > maxBodyBytes)
                return Parse::TooLarge;
        }
    }
    // Computed from the last Connection header seen. A repeated header replaces the earlier one,
    // and so does a repeated x-api-key.
    request.keepAlive = request.http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    if (buffer.size() < headEnd + 4 + bodyBytes)
        return Parse::Incomplete;
    // Drops the head, its blank line (4 bytes) and the body unread. For "GET /v2/a
    // HTTP/1.1\r\n\r\n" (22 bytes), headEnd is 18 and 22 bytes go, leaving any pipelined request
    // at the front.
    buffer.remove(0, headEnd + 4 + bodyBytes);
    return Parse::Done;
}

} // namespace

// Lives in the owner, shared by reference with the server thread. The const members are fixed
// before start(), and the rest is touched only under `mutex`.
struct FakeJQuants::State {
    State(FakeMarketOptions options, QByteArray key)
        : market(std::move(options)), apiKey(std::move(key)), encodedKey(QUrl::toPercentEncoding(QString::fromUtf8(apiKey))),
          lastPublished(market.options().lastPublished)
    {
    }

    // Replaces the raw key and its percent-encoded form with "<key>", so the log never holds the
    // key. With an empty key nothing is replaced, since every target would contain it.
    QByteArray redacted(QByteArray target) const
    {
        if (!apiKey.isEmpty())
            target.replace(apiKey, "<key>").replace(encodedKey, "<key>");
        return target;
    }
    bool containsKey(const QByteArray& target) const
    {
        return !apiKey.isEmpty() && (target.contains(apiKey) || target.contains(encodedKey));
    }

    // Set before the thread starts, read-only afterwards.
    const FakeMarket market;
    const QByteArray apiKey, encodedKey;
    // Written by the server thread in listen() before the promise is set. start() reads the future
    // before baseUrl() can return an address, which orders the write before that read.
    quint16 port = 0;
    // The only cross-thread signal to stop: the server's 10 ms timer polls it and quits the loop.
    std::atomic<bool> stopping {false};

    QMutex mutex; // guards everything below
    QList<Fault> faults;
    int delayMs = 0;
    QDate lastPublished;
    // inFlight rises in respond() and falls in finish() or, for a connection dropped while its
    // answer waits, in dropped(). maxInFlight keeps its peak.
    int requests = 0, connections = 0, inFlight = 0, maxInFlight = 0;
    int refusedForRate = 0;
    qint64 bytesSent = 0;
    qint64 endlessPages = 0;
    std::deque<qint64> served, refused; // ms since `clock`'s start, within the last minute
    // In the same milliseconds as `served`; -1 means no block is in force.
    qint64 blockedUntil = -1;
    const std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
    QList<QByteArray> log;
    bool everyRequestHadKey = true, keyEverInUrl = false;
};

// The server's thread. Everything it serves with lives inside run(). Qt's
// own locks, which order the thread's end before wait() returns, are not
// visible to ThreadSanitizer, so the thread is stopped without a call into
// its event loop from outside (the loop's wake-up descriptor would be written
// by the owner and closed by the thread): it looks at `stopping` on a short
// timer and quits by itself. Its last step takes the state's lock, which the
// owner takes again after wait(), so that all it did is ordered before the
// teardown.
class FakeJQuants::Thread : public QThread {
public:
    // Holds a reference: the State must outlive the thread, which the owner's destructor ensures
    // by waiting for it.
    explicit Thread(State& state) : m_state(state) {}

    // Set once by run() with whether listening succeeded; start() blocks on it.
    std::promise<bool> listening;

protected:
    void run() override;

private:
    class Server;
    State& m_state;
};

// The listening socket and the connections, in the server's thread.
class FakeJQuants::Thread::Server {
public:
    explicit Server(State& state) : m_state(state) {}
    // Sockets are children of m_server and are destroyed with it. Their disconnected signals would
    // otherwise call dropped() on a map that is already gone.
    ~Server()
    {
        for (const auto& [socket, connection] : m_connections)
            socket->disconnect(); // the sockets die with m_server and must not call back
        m_connections.clear();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool listen()
    {
        // Port 0 lets the system choose a free port; serverPort() then gives the one it chose.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_state.port = m_server.serverPort();
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        QObject::connect(&m_stopTimer, &QTimer::timeout, &m_stopTimer, [this] {
            if (m_state.stopping.load())
                QThread::currentThread()->quit();
        });
        // The loop quits within about 10 ms of `stopping` being set, without the owner calling
        // into this thread.
        m_stopTimer.start(10);
        return true;
    }

private:
    // Per-socket state, keyed by the socket pointer. `buffer` keeps unparsed bytes between reads,
    // and so holds pipelined requests while `busy`.
    struct Connection {
        QByteArray buffer;
        bool busy = false;    // a request's answer is still to be sent (delayed)
        bool closing = false; // the connection is being closed: read nothing more
    };

    void accept()
    {
        // Drains every pending connection, since one newConnection signal may stand for several.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            {
                QMutexLocker lock(&m_state.mutex);
                ++m_state.connections;
            }
            m_connections.emplace(socket, Connection {});
            // Each lambda has the socket as its context, so it is disconnected when the socket is
            // deleted.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { dropped(socket); });
        }
    }

    void dropped(QTcpSocket* socket)
    {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // The delayed answer's timer dies with the socket (its context), so finish() will never
        // run for it: the count it would have lowered is lowered here.
        if (it->second.busy) {
            QMutexLocker lock(&m_state.mutex);
            --m_state.inFlight;
        }
        m_connections.erase(it);
        // Deferred, since this runs inside the socket's own signal.
        socket->deleteLater();
    }

    // Answers the requests read so far, one at a time. The connection is
    // looked up afresh each round: closing it may drop it at once.
    void serve(QTcpSocket* socket)
    {
        for (;;) {
            const auto it = m_connections.find(socket);
            if (it == m_connections.end())
                return;
            Connection& connection = it->second;
            // Bytes are read even while busy or closing, so readyRead doesn't fire again for data
            // left in the socket. They wait in the buffer, and serve() runs again when the delayed
            // answer is sent.
            connection.buffer += socket->readAll();
            if (connection.busy || connection.closing)
                return;
            Request request;
            switch (takeRequest(connection.buffer, request)) {
            case Parse::Incomplete:
                return;
            case Parse::Malformed:
                // Malformed and oversized requests close the connection, since the rest of the
                // stream can't be framed; they never reach respond(), so the counters skip them.
                send(socket, httpAnswer(400, jsonMessage(QStringLiteral("The request is malformed.")), true, false));
                return;
            case Parse::TooLarge:
                send(socket, httpAnswer(431, jsonMessage(QStringLiteral("The request is too large.")), true, false));
                return;
            case Parse::Done:
                break;
            }
            int delay = 0;
            Answer answer = respond(request, delay);
            // Marks the request in flight before finish() (which clears it) so that a read
            // arriving during a delay queues behind it, keeping answers in order.
            connection.busy = true;
            if (delay <= 0) {
                finish(socket, std::move(answer));
                // With no delay the answer is already written, so the loop goes on to any request
                // already buffered. send() may have dropped the connection, which the next lookup
                // catches.
                continue;
            }
            // The socket is the timer's context: if the connection dies first the callback never
            // runs. The serve() call afterwards picks up requests read while this one waited.
            QTimer::singleShot(delay, socket, [this, socket, answer = std::move(answer)]() mutable {
                finish(socket, std::move(answer));
                serve(socket);
            });
            return;
        }
    }

    // Sends a request's answer and takes it out of flight.
    void finish(QTcpSocket* socket, Answer answer)
    {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // The lookup guards a socket whose connection was dropped.
        it->second.busy = false;
        {
            QMutexLocker lock(&m_state.mutex);
            --m_state.inFlight;
        }
        send(socket, std::move(answer));
    }

    void sent(qint64 bytes)
    {
        // Counts bytes handed to the socket, not bytes the peer received; a cut or a drop
        // mid-stream still counts what was written.
        QMutexLocker lock(&m_state.mutex);
        m_state.bytesSent += bytes;
    }

    void closeAfterThis(QTcpSocket* socket)
    {
        // Closing stops serve() from parsing further requests on a connection whose answer ends
        // it.
        if (const auto it = m_connections.find(socket); it != m_connections.end())
            it->second.closing = true;
    }

    // Writes the stream's pieces as the socket drains, then closes. The
    // connections die with the socket, and the stream with them.
    void pump(QTcpSocket* socket, std::function<QByteArray()> stream)
    {
        closeAfterThis(socket);
        // Held in shared pointers since `more` is copied into the signal connection and also
        // called once here. All copies see the same stream and the same end flag.
        auto source = std::make_shared<std::function<QByteArray()>>(std::move(stream));
        auto done = std::make_shared<bool>(false);
        // One piece at a time: each written piece brings the next, and the
        // event loop sends every one as it comes.
        const auto more = [this, socket, source, done] {
            // Writes nothing while 256 KiB or more are queued, so a slow reader holds the stream
            // back. Each bytesWritten brings one more piece, so memory stays near one queue's
            // worth. After the end, `done` keeps the stream from being called again.
            if (*done || socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() >= 256 * 1024)
                return;
            const QByteArray piece = (*source)();
            if (piece.isEmpty()) {
                *done = true;
                // Queued bytes are still sent before the close, since the body's end is where the
                // connection ends.
                socket->disconnectFromHost();
                return;
            }
            sent(piece.size());
            socket->write(piece);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    void trickle(QTcpSocket* socket, QByteArray body, int intervalMs)
    {
        closeAfterThis(socket);
        // The timer is a child of the socket, so it is deleted with it and can't fire on a dead
        // socket.
        auto* timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, socket, timer, at, body = std::move(body)] {
            // Stops on the body's end or on a lost connection, closing after the last byte (or
            // what remains queued).
            if (*at >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            sent(1);
            socket->write(body.constData() + (*at)++, 1);
        });
        timer->start(intervalMs);
    }

    void send(QTcpSocket* socket, Answer answer)
    {
        // The head is counted and written for every kind of answer, before the body's form is
        // chosen.
        sent(answer.head.size());
        socket->write(answer.head);
        if (answer.stream) {
            pump(socket, std::move(answer.stream));
            return;
        }
        if (answer.trickleMs > 0) {
            trickle(socket, std::move(answer.body), answer.trickleMs);
            return;
        }
        // A negative sendBytes sends the whole body. Otherwise the body is cut to it: for a
        // 1000-byte body with sendBytes 500, the head promises 1000 and 500 arrive before the
        // close.
        sent(answer.sendBytes < 0 ? answer.body.size() : std::min(answer.sendBytes, answer.body.size()));
        socket->write(answer.sendBytes < 0 ? answer.body : answer.body.left(answer.sendBytes));
        // A cut body always closes, since the client can't frame the next answer after a short
        // one.
        if (answer.close || answer.sendBytes >= 0) {
            if (const auto it = m_connections.find(socket); it != m_connections.end())
                it->second.closing = true;
            socket->disconnectFromHost(); // after what is written; may drop the connection at once
        }
    }

    // Whether a request now goes beyond the plan's rate; the caller holds the
    // state's lock.
    bool overRate()
    {
        // A rate of 0 or below turns the limit off, and no timestamps are kept.
        const int rate = m_state.market.options().requestsPerMinute;
        if (rate <= 0)
            return false;
        // Clamped to 1 ms so a zero or negative minute still makes a window.
        const qint64 minute = std::max(1, m_state.market.options().minuteMs);
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                 - m_state.clock)
                               .count();
        const auto forget = [&](std::deque<qint64>& times) {
            // A time exactly one minute old is dropped, so the window is the last `minute` ms,
            // excluding its start.
            while (!times.empty() && times.front() <= now - minute)
                times.pop_front();
        };
        forget(m_state.served);
        forget(m_state.refused);
        // Refused while blocked or once `rate` requests were served in the window. Refused
        // requests don't enter `served`, so they don't push back when the next one may pass.
        if (now < m_state.blockedUntil || qsizetype(m_state.served.size()) >= rate) {
            m_state.refused.push_back(now);
            // Heavy excess: as many refused as allowed within a minute blocks the key.
            if (now >= m_state.blockedUntil && qsizetype(m_state.refused.size()) >= rate)
                m_state.blockedUntil = now + 5 * minute;
            return true;
        }
        m_state.served.push_back(now);
        return false;
    }

    Answer respond(const Request& request, int& delay)
    {
        std::optional<Fault> fault;
        QDate lastPublished;
        QByteArray endlessKey;
        {
            QMutexLocker lock(&m_state.mutex);
            ++m_state.requests;
            // Counted here for every request, a 429 or a fault too. finish() lowers it again for
            // each, so the count stays balanced.
            m_state.maxInFlight = std::max(m_state.maxInFlight, ++m_state.inFlight);
            m_state.log.append(request.method + ' ' + m_state.redacted(request.target));
            if (request.apiKey != m_state.apiKey)
                m_state.everyRequestHadKey = false;
            if (m_state.containsKey(request.target))
                m_state.keyEverInUrl = true;
            // The rate comes before the faults: a refused request consumes no fault. It also gets
            // no delayEach wait, since `delay` is still 0 when it returns.
            if (overRate()) {
                ++m_state.refusedForRate;
                return httpAnswer(429, jsonMessage(QStringLiteral("Too Many Requests")), !request.keepAlive,
                                  request.http10);
            }
            // Faults fire in the order they were armed. Only the first match is used and
            // decremented. The erase is followed at once by break, so the invalidated iterator is
            // never advanced.
            for (auto it = m_state.faults.begin(); it != m_state.faults.end(); ++it) {
                if (request.target.contains(it->match)) {
                    fault = *it;
                    if (--it->times <= 0)
                        m_state.faults.erase(it);
                    break;
                }
            }
            delay = m_state.delayMs;
            // Copied under the lock so the answer uses the published day at the time of this
            // request, even if the test changes it meanwhile.
            lastPublished = m_state.lastPublished;
            if (fault && fault->kind == Fault::Endless)
                endlessKey = "endless-" + QByteArray::number(++m_state.endlessPages);
        }
        const bool close = !request.keepAlive;
        const bool http10 = request.http10;

        // Fail, Garbage, Body, Endless, Pad and GzipBomb answer before the method and key checks.
        // Trickle, Cut and AddRow act on the real answer, so they need a valid GET with the right
        // key.
        if (fault && fault->kind == Fault::Fail) {
            const QByteArray retry =
                fault->retryAfter >= 0 ? "Retry-After: " + QByteArray::number(fault->retryAfter) + "\r\n" : QByteArray();
            return httpAnswer(fault->status, jsonMessage(faultMessage(fault->status)), close, http10, retry);
        }
        if (fault && fault->kind == Fault::Garbage)
            return httpAnswer(200, "{\"data\":[{\"Date\":\"2025-01-06\",\"Code\":<html>upstream error</html>", close, http10);
        if (fault && fault->kind == Fault::Body)
            return httpAnswer(fault->status, fault->bytes, close, http10);
        if (fault && fault->kind == Fault::Endless)
            return httpAnswer(200, "{\"data\":[],\"pagination_key\":\"" + endlessKey + "\"}", close, http10);
        if (fault && fault->kind == Fault::Pad) {
            Answer a;
            a.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                     + QByteArray::number(std::max<qint64>(fault->amount, 12)) + "\r\nConnection: close\r\n\r\n";
            // The page is held in a shared pointer so the std::function holding it can be copied
            // and still share one position.
            a.stream = [page = std::make_shared<PaddedPage>(fault->amount)] { return page->next(); };
            return a;
        }
        if (fault && fault->kind == Fault::GzipBomb) {
            Answer a;
            // Having no Content-Length, the compressed body can only end at the close; its
            // compressed size isn't known ahead.
            a.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Encoding: gzip\r\n"
                     "Connection: close\r\n\r\n"; // the body ends where the connection does
            a.stream = [bomb = std::make_shared<GzipBomb>(fault->amount)] { return bomb->next(); };
            return a;
        }
        if (request.method != "GET")
            return httpAnswer(405, jsonMessage(QStringLiteral("Only GET is allowed.")), true, http10, "Allow: GET\r\n");
        if (request.apiKey != m_state.apiKey)
            return httpAnswer(403, jsonMessage(QStringLiteral("The incoming api key is invalid or expired.")), close,
                              http10);

        ApiAnswer api = answerApiRequest(m_state.market, request.target, lastPublished);
        if (fault && fault->kind == Fault::Trickle) {
            // Always closes, since the body goes out a byte at a time under a timer and no further
            // request is served.
            Answer slow = httpAnswer(api.status, std::move(api.body), true, http10);
            slow.trickleMs = int(std::max<qint64>(1, fault->amount));
            return slow;
        }
        if (fault && fault->kind == Fault::Cut) {
            // The cut answer is always 200, even when the real answer was an error.
            Answer cut = httpAnswer(200, std::move(api.body), true, http10);
            cut.sendBytes = cut.body.size() / 2;
            return cut;
        }
        static const QByteArray dataStart = "{\"data\":[";
        if (fault && fault->kind == Fault::AddRow && api.status == 200 && api.body.startsWith(dataStart)) {
            // An empty list ("{\"data\":[]") takes the row with no comma; a list with rows gets
            // "row," in front of the first.
            const bool alone = api.body.at(dataStart.size()) == ']';
            api.body.insert(dataStart.size(), fault->bytes + (alone ? "" : ","));
        }
        return httpAnswer(api.status, std::move(api.body), close, http10);
    }

    State& m_state;
    // Declared before m_server so it is destroyed after it, while the sockets' signals may still
    // reach dropped().
    std::unordered_map<QTcpSocket*, Connection> m_connections; // outlives m_server, whose children the sockets are
    QTcpServer m_server;
    QTimer m_stopTimer;
};

void FakeJQuants::Thread::run()
{
    {
        // Scoped so the server, its sockets and its timer are gone before the final lock below.
        Server server(m_state);
        const bool ok = server.listen();
        // Set before exec(), so start() learns the outcome and the port without waiting for the
        // loop.
        listening.set_value(ok);
        if (ok)
            exec();
    }
    QMutexLocker lock(&m_state.mutex);
}

FakeJQuants::FakeJQuants(FakeMarketOptions options, QByteArray apiKey)
    : m_state(std::make_unique<State>(std::move(options), std::move(apiKey)))
{
}

FakeJQuants::~FakeJQuants()
{
    if (m_thread) {
        // The thread sees this on its next timer tick and quits its own loop.
        m_state->stopping.store(true);
        m_thread->wait();
        QMutexLocker lock(&m_state->mutex); // see Thread
    }
}

bool FakeJQuants::start()
{
    // A second start() fails and leaves the running server alone.
    if (m_thread)
        return false;
    auto thread = std::make_unique<Thread>(*m_state);
    auto listening = thread->listening.get_future();
    thread->start();
    // Blocks until the thread has tried to listen. On failure the thread is joined and dropped, so
    // m_thread stays null and baseUrl() stays empty.
    if (!listening.get()) {
        thread->wait();
        QMutexLocker lock(&m_state->mutex); // see Thread
        return false;
    }
    m_thread = std::move(thread);
    return true;
}

QString FakeJQuants::baseUrl() const
{
    // Empty until start() has succeeded, so a test can't aim a client at port 0.
    return m_thread ? QStringLiteral("http://127.0.0.1:%1/v2").arg(m_state->port) : QString();
}

void FakeJQuants::failNext(const QByteArray& match, int status, int times, int retryAfterSeconds)
{
    QMutexLocker lock(&m_state->mutex);
    // Fields follow Fault's member order: kind, match, status, times, retryAfter. Every arming
    // appends, so earlier faults with a matching substring fire first.
    m_state->faults.append(Fault {Fault::Fail, match, status, times, retryAfterSeconds});
}

void FakeJQuants::cutNext(const QByteArray& match, int times)
{
    QMutexLocker lock(&m_state->mutex);
    // Status here is unused by respond(), which always cuts a 200.
    m_state->faults.append(Fault {Fault::Cut, match, 200, times});
}

void FakeJQuants::garbageNext(const QByteArray& match, int times)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append(Fault {Fault::Garbage, match, 200, times});
}

void FakeJQuants::answerNext(const QByteArray& match, int status, const QByteArray& body, int times)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append(Fault {Fault::Body, match, status, times, -1, body});
}

void FakeJQuants::addRowNext(const QByteArray& match, const QByteArray& row, int times)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append(Fault {Fault::AddRow, match, 200, times, -1, row});
}

void FakeJQuants::endlessPagesNext(const QByteArray& match, int times)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append(Fault {Fault::Endless, match, 200, times});
}

void FakeJQuants::trickleNext(const QByteArray& match, int intervalMs, int times)
{
    QMutexLocker lock(&m_state->mutex);
    // The interval goes in `amount`; respond() raises it to at least 1 ms.
    m_state->faults.append(Fault {Fault::Trickle, match, 200, times, -1, {}, intervalMs});
}

void FakeJQuants::padNext(const QByteArray& match, qint64 bytes, int times)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append(Fault {Fault::Pad, match, 200, times, -1, {}, bytes});
}

void FakeJQuants::gzipBombNext(const QByteArray& match, qint64 bytes, int times)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.append(Fault {Fault::GzipBomb, match, 200, times, -1, {}, bytes});
}

void FakeJQuants::delayEach(int milliseconds)
{
    QMutexLocker lock(&m_state->mutex);
    // Negative values count as 0. The value applies to requests parsed from now on; answers
    // already waiting keep their delay.
    m_state->delayMs = std::max(0, milliseconds);
}

void FakeJQuants::setLastPublished(QDate day)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->lastPublished = day;
}

int FakeJQuants::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

int FakeJQuants::connections() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->connections;
}

int FakeJQuants::maxConcurrent() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->maxInFlight;
}

int FakeJQuants::refusedForRate() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->refusedForRate;
}

qint64 FakeJQuants::bytesSent() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->bytesSent;
}

QList<QByteArray> FakeJQuants::requestLog() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->log;
}

bool FakeJQuants::everyRequestHadKey() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->everyRequestHadKey;
}

bool FakeJQuants::keyEverInUrl() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->keyEverInUrl;
}

QList<FakeJQuants::Bar> FakeJQuants::bars(const QByteArray& code) const
{
    QDate lastPublished;
    {
        QMutexLocker lock(&m_state->mutex);
        // Only the day is read under the lock; the market is const after construction, so the bars
        // are built outside it.
        lastPublished = m_state->lastPublished;
    }
    return m_state->market.bars(code, lastPublished);
}

QList<QDate> FakeJQuants::tradingDays() const
{
    return m_state->market.tradingDays();
}

QList<QByteArray> FakeJQuants::codes() const
{
    return m_state->market.codes();
}

const FakeMarketOptions& FakeJQuants::options() const
{
    return m_state->market.options();
}

} // namespace testsupport
