#include "platform/MessageFrame.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

QString msgtool() { return QCoreApplication::applicationDirPath() + "/velkora-msgtool"; }

// A window of another process, played by velkora-msgtool.
struct RemoteWindow {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    WindowHandle handle = 0;

    bool start(const QString& cls, const QString& caption, int reply)
    {
        process->start(msgtool(), {"register", cls, caption, "--reply", QString::number(reply)});
        if (!process->waitForStarted() || !process->waitForReadyRead(30000))
            return false;
        const QByteArray line = process->readLine().trimmed();
        if (!line.startsWith("handle "))
            return false;
        handle = line.mid(7).toULongLong();
        return handle != 0;
    }
    // The next "msg wParam lParam" line the tool printed.
    QByteArray nextLine()
    {
        if (!process->canReadLine())
            process->waitForReadyRead(30000);
        return process->readLine().trimmed();
    }
    ~RemoteWindow()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
};

QString socketPathOf(WindowHandle handle)
{
    return runtimeFolder() + "/win-" + QString::number(handle >> 20) + "-" + QString::number(handle & 0xFFFFF);
}

// A sender of another process as the wire sees it: writes one request, waits
// up to waitMs for the reply and closes. Runs on its own thread, so the
// endpoint's thread stays free to answer.
std::optional<int64_t> rawSend(const QString& socketPath, const frame::Request& request, int waitMs)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= int(sizeof addr.sun_path))
        return std::nullopt;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<int64_t> result;
    const QByteArray bytes = frame::encodeRequest(request);
    // The frame in two parts, the last byte after a pause, as a sender on a busy
    // machine may write it: the endpoint has accepted the connection by then and
    // runs the handler from the socket's own read notice.
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0
                && ::send(fd, bytes.constData(), size_t(bytes.size() - 1), MSG_NOSIGNAL) == bytes.size() - 1;
    if (sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sent = ::send(fd, bytes.constData() + bytes.size() - 1, 1, MSG_NOSIGNAL) == 1;
    }
    if (sent) {
        QByteArray reply(frame::kReplySize, '\0');
        int got = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (got < reply.size()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            pollfd p {fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                break;
            const ssize_t n = ::recv(fd, reply.data() + got, size_t(reply.size() - got), 0);
            if (n <= 0)
                break;
            got += int(n);
        }
        if (got == reply.size())
            result = frame::decodeReply(reply);
    }
    ::close(fd);
    return result;
}

// Notes every incoming socket of the endpoint (it receives ChildAdded for its
// timeout timer) and whether one is destroyed while a handler runs. Qt itself
// is not built with AddressSanitizer, so its own reads of a freed socket after
// the handler go unseen; the destruction is what the test can watch.
class SocketWatch : public QObject {
public:
    bool handlerRunning = false;
    int destroyedDuringHandler = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An endpoint's incoming connection gains its socket notifier as a child.
        if (event->type() == QEvent::ChildAdded)
            if (QObject* socket = watched;
                QByteArray(socket->metaObject()->className()).endsWith("IncomingConnection") && !seen_.contains(socket)) {
                seen_.insert(socket);
                connect(socket, &QObject::destroyed, this, [this, socket] {
                    seen_.remove(socket);
                    ++gone_;
                    if (handlerRunning)
                        ++destroyedDuringHandler;
                });
            }
        return false;
    }

public:
    int seen() const { return int(seen_.size()) + gone_; }

private:
    QSet<QObject*> seen_;
    int gone_ = 0;
};

} // namespace

class TestWindowMessages : public QObject {
    Q_OBJECT
private slots:
    void framesRoundTrip()
    {
        const frame::Request r {6422, 0x0105, (int64_t(7203) << 16) | 1};
        const QByteArray bytes = frame::encodeRequest(r);
        QCOMPARE(bytes.size(), frame::kRequestSize);
        const auto back = frame::decodeRequest(bytes);
        QVERIFY(back);
        QCOMPARE(back->message, r.message);
        QCOMPARE(back->wParam, r.wParam);
        QCOMPARE(back->lParam, r.lParam);
        QCOMPARE(frame::decodeReply(frame::encodeReply(-5)), std::optional<int64_t>(-5));
    }

    void malformedFramesDecodeToNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray good = frame::encodeRequest({1, 2, 3});
        QByteArray badMagic = good;
        badMagic[0] = 'X';
        QByteArray badVersion = good;
        badVersion[4] = char(9);
        QTest::newRow("bad magic") << badMagic;
        QTest::newRow("bad version") << badVersion;
        QTest::newRow("short") << good.left(20);
        QTest::newRow("long") << good + "x";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("reply as request") << frame::encodeReply(1);
    }
    void malformedFramesDecodeToNothing()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!frame::decodeRequest(bytes));
    }

    void inProcessEndpointIsAPlainCall()
    {
        int calls = 0;
        auto endpoint = std::make_unique<MessageEndpoint>("TForm1", QString::fromUtf8("株価一覧 Velkora 1"),
                                                          [&](uint32_t m, uint64_t w, int64_t l) {
                                                              ++calls;
                                                              return int64_t(m) + int64_t(w) + l;
                                                          });
        QVERIFY(endpoint->isListening());
        const WindowHandle h = findWindow("TForm1", QString::fromUtf8("株価一覧 Velkora 1"));
        QCOMPARE(h, endpoint->handle());
        QCOMPARE(sendMessage(h, 2025, 1, 2), std::optional<int64_t>(2028));
        QCOMPARE(calls, 1);
        QCOMPARE(findWindow("TForm1", "other caption"), WindowHandle(0));
        QCOMPARE(findWindow("TForm2", QString::fromUtf8("株価一覧 Velkora 1")), WindowHandle(0));

        endpoint->setCaption("renamed");
        QCOMPARE(findWindow("TForm1", "renamed"), h);
        QCOMPARE(findWindow("TForm1", QString::fromUtf8("株価一覧 Velkora 1")), WindowHandle(0));

        endpoint.reset();
        QCOMPARE(findWindow("TForm1", "renamed"), WindowHandle(0));
        QVERIFY(!sendMessage(h, 2025, 1, 2));
        QCOMPARE(calls, 1);
    }

    // A handler that shows a modal box runs a nested event loop; the sender
    // stops waiting and closes its end meanwhile. Its connection must outlive
    // the handler (under AddressSanitizer a freed socket shows at once), the
    // late answer goes nowhere, and the endpoint answers the next sender.
    void handlerOutlastingTheSender_data()
    {
        QTest::addColumn<bool>("endpointClosedMeanwhile");
        QTest::newRow("endpoint stays") << false;
        QTest::newRow("endpoint closed during the handler") << true;
    }
    void handlerOutlastingTheSender()
    {
        QFETCH(bool, endpointClosedMeanwhile);
        SocketWatch watch;
        QCoreApplication::instance()->installEventFilter(&watch);
        std::atomic<bool> senderGone {false};
        bool handlerReturned = false;
        int calls = 0;
        std::unique_ptr<MessageEndpoint> endpoint;
        endpoint = std::make_unique<MessageEndpoint>("TForm1", "nested", [&](uint32_t m, uint64_t, int64_t) {
            ++calls;
            if (m == 274) { // the close command, answered with a box the user closes late
                watch.handlerRunning = true;
                QEventLoop box;
                QTimer poll;
                poll.callOnTimeout([&] {
                    if (!senderGone)
                        return;
                    poll.stop();
                    if (endpointClosedMeanwhile)
                        endpoint.reset();
                    QTimer::singleShot(300, &box, &QEventLoop::quit); // the peer's close is seen meanwhile
                });
                poll.start(5);
                QTimer::singleShot(20000, &box, &QEventLoop::quit); // bounds a hang only
                box.exec();
                watch.handlerRunning = false;
                handlerReturned = true;
            }
            return int64_t(7);
        });
        QVERIFY(endpoint->isListening());
        const QString path = socketPathOf(endpoint->handle());

        std::future<std::optional<int64_t>> late = std::async(std::launch::async, [&] {
            auto reply = rawSend(path, {274, 0xF060, 0}, 200); // gives up long before the box closes
            senderGone = true;
            return reply;
        });
        QTRY_VERIFY_WITH_TIMEOUT(handlerReturned, 30000);
        QVERIFY(!late.get());
        QCOMPARE(calls, 1);
        QVERIFY(watch.seen() >= 1); // the watch follows the endpoint's connections
        QCOMPARE(watch.destroyedDuringHandler, 0);
        // Let the deferred deletions run on the outer loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);

        if (endpointClosedMeanwhile) {
            QVERIFY(!endpoint);
            QVERIFY(!QFile::exists(path));
            return;
        }
        std::future<std::optional<int64_t>> next =
            std::async(std::launch::async, [&] { return rawSend(path, {6423, 10u << 16, 7}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(next.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
        QCOMPARE(next.get(), std::optional<int64_t>(7));
        QCOMPARE(calls, 2);
    }

    void sendAndReplyBetweenProcesses()
    {
        RemoteWindow menu;
        QVERIFY(menu.start("TForm1", QString::fromUtf8("メニュー Velkora 1"), 42));
        const WindowHandle h = findWindow("TForm1", QString::fromUtf8("メニュー Velkora 1"));
        QCOMPARE(h, menu.handle);
        const int64_t lParam = (int64_t(7203) << 16) | 1;
        QCOMPARE(sendMessage(h, 6422, 0x0105, lParam), std::optional<int64_t>(42));
        QCOMPARE(menu.nextLine(), QByteArray("6422 261 ") + QByteArray::number(lParam));

        bool listed = false;
        for (const WindowInfo& w : listWindows())
            listed |= w.handle == h && w.windowClass == "TForm1" && w.caption == QString::fromUtf8("メニュー Velkora 1");
        QVERIFY(listed);
    }

    void anotherProcessSendsToUs()
    {
        QList<std::tuple<uint32_t, uint64_t, int64_t>> received;
        MessageEndpoint frame("TForm1", "receiver", [&](uint32_t m, uint64_t w, int64_t l) {
            received.append({m, w, l});
            return int64_t(-7);
        });
        QProcess sender;
        QSignalSpy finished(&sender, &QProcess::finished);
        // The tool's send blocks until we answer, so our event loop must run meanwhile.
        sender.start(msgtool(), {"send", "TForm1", "receiver", "6423", "655360", "7"});
        QVERIFY(finished.wait(30000));
        QCOMPARE(sender.exitCode(), 0);
        QCOMPARE(sender.readAllStandardOutput().trimmed(), QByteArray("-7"));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0], std::make_tuple(uint32_t(6423), uint64_t(655360), int64_t(7)));
    }

    void malformedFrameIsDroppedAndTheEndpointGoesOn_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QByteArray badMagic = frame::encodeRequest({6422, 1, 2});
        badMagic[1] = 'Z';
        QTest::newRow("bad magic") << badMagic;
        QTest::newRow("short then close") << QByteArray("VLKM");
        QTest::newRow("zeros") << QByteArray(frame::kRequestSize, '\0');
        const QByteArray good = frame::encodeRequest({6422, 1, 2});
        QTest::newRow("cut: a byte short, then close") << good.left(frame::kRequestSize - 1);
        QTest::newRow("oversized: a good frame and a byte more") << good + 'x';
        QTest::newRow("oversized: two good frames") << good + good;
        QTest::newRow("oversized: 64 KiB") << good + QByteArray(64 * 1024, 'V');
    }
    void malformedFrameIsDroppedAndTheEndpointGoesOn()
    {
        QFETCH(QByteArray, garbage);
        RemoteWindow remote;
        QVERIFY(remote.start("TForm1", "target", 5));
        {
            QLocalSocket socket;
            socket.connectToServer(runtimeFolder() + "/win-" + QString::number(remote.handle >> 20) + "-"
                                   + QString::number(remote.handle & 0xFFFFF));
            QVERIFY(socket.waitForConnected(30000));
            socket.write(garbage);
            QVERIFY(socket.waitForBytesWritten(30000));
            if (garbage.size() < frame::kRequestSize) {
                socket.disconnectFromServer();
            } else {
                // No reply: the endpoint closes the connection.
                if (socket.state() == QLocalSocket::ConnectedState)
                    socket.waitForDisconnected(30000);
                QCOMPARE(socket.readAll(), QByteArray());
            }
        }
        // The handler never saw the garbage: the next line is the good message.
        QCOMPARE(sendMessage(remote.handle, 6422, 9, 10), std::optional<int64_t>(5));
        QCOMPARE(remote.nextLine(), QByteArray("6422 9 10"));
    }

    void windowsOfEndedProcessesAreGone_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed") << true;
        QTest::newRow("stdin closed") << false;
    }
    void windowsOfEndedProcessesAreGone()
    {
        QFETCH(bool, killed);
        RemoteWindow remote;
        QVERIFY(remote.start("TForm1", "short-lived", 1));
        const WindowHandle h = remote.handle;
        QCOMPARE(findWindow("TForm1", "short-lived"), h);
        if (killed)
            remote.process->kill();
        else
            remote.process->closeWriteChannel();
        QVERIFY(remote.process->waitForFinished(30000));
        QCOMPARE(findWindow("TForm1", "short-lived"), WindowHandle(0));
        QVERIFY(!sendMessage(h, 1, 2, 3));
        // Nothing of the dead window is left in the runtime folder.
        const QString base = "win-" + QString::number(h >> 20) + "-" + QString::number(h & 0xFFFFF);
        QVERIFY(!QFile::exists(runtimeFolder() + "/" + base + ".info"));
    }

    void sendToANeverSeenHandleFails_data()
    {
        QTest::addColumn<quint64>("handle");
        QTest::newRow("zero") << quint64(0);
        QTest::newRow("no such process") << (quint64(0x3fffff) << 20 | 1);
        QTest::newRow("our pid, no endpoint") << (quint64(QCoreApplication::applicationPid()) << 20 | 0xFFFFE);
    }
    void sendToANeverSeenHandleFails()
    {
        QFETCH(quint64, handle);
        QVERIFY(!sendMessage(handle, 6422, 0, 0, 2000));
    }

    void staleInfoFilesAreIgnoredAndCleaned()
    {
        // A crashed process left its files behind (pid 0x3ffffe is never alive here).
        const QString base = runtimeFolder() + "/win-4194302-3";
        QFile info(base + ".info");
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"class":"TForm1","caption":"ghost"})");
        info.close();
        QCOMPARE(findWindow("TForm1", "ghost"), WindowHandle(0));
        QVERIFY(!QFile::exists(base + ".info"));
    }
};

QTEST_GUILESS_MAIN(TestWindowMessages)
#include "tst_windowmessages.moc"
