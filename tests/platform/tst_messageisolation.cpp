// The message layer is reachable by the same user only: its folder and
// sockets carry no rights for others, a peer of another uid is refused before
// anything of its frame is read, and the checks hold with real other users
// where the test may create one (it runs as root: a child drops to uid
// 65534). An unprivileged user namespace cannot stand in for that: the only
// uid it may map is our own, so its processes reach us as ourselves.
#include "platform/MessageFrame.h"
#include "platform/PeerCheck.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <future>
#include <grp.h>
#include <chrono>
#include <cstring>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr uid_t kOtherUid = 65534; // nobody
constexpr gid_t kOtherGid = 65534;

// What the child of another uid saw (its exit status).
enum PeerOutcome : int {
    Answered = 0,      // got a reply frame: the endpoint handled its request
    Refused = 1,       // connected, and the endpoint closed without a reply
    NotReachable = 2,  // could not even connect (the folder keeps it out)
    ChildFailed = 3,   // could not become the other user
};

QString socketPathOf(WindowHandle handle)
{
    return runtimeFolder() + "/win-" + QString::number(handle >> 20) + "-" + QString::number(handle & 0xFFFFF);
}

bool canBecomeAnotherUser()
{
    return ::geteuid() == 0;
}

// Raises the given capabilities again after the uid change (kept in the
// permitted set by PR_SET_KEEPCAPS).
bool raiseCapabilities(std::initializer_list<int> caps)
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective = data[1].effective = 0;
    for (const int cap : caps)
        data[cap / 32].effective |= 1u << (cap % 32);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// In a child: become uid 65534 (keeping the right to pass the folder's
// permissions when passFolder is set), connect, send one good frame and see
// whether an answer comes. Only system calls after the fork.
[[noreturn]] void actAsAnotherUser(const QByteArray& socketPath, const QByteArray& frameBytes, bool passFolder)
{
    if (passFolder && ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0)
        ::_exit(ChildFailed);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGid, kOtherGid, kOtherGid) != 0
        || ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0 || ::getuid() != kOtherUid)
        ::_exit(ChildFailed);
    if (passFolder && !raiseCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}))
        ::_exit(ChildFailed);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        ::_exit(ChildFailed);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        ::_exit(errno == EACCES ? NotReachable : ChildFailed);
    ::send(fd, frameBytes.constData(), size_t(frameBytes.size()), MSG_NOSIGNAL);
    char reply[64];
    int got = 0;
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) // bounds a hang: the endpoint answers or closes at once
            break;
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - size_t(got), 0);
        if (n <= 0)
            break;
        got += int(n);
    }
    ::_exit(got >= frame::kReplySize ? Answered : Refused);
}

// Runs the child while this thread's event loop serves the endpoint; -1 when
// it did not end in time.
int runOtherUser(const QString& socketPath, bool passFolder)
{
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray bytes = frame::encodeRequest({6423, 10 << 16, 7});
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        actAsAnotherUser(path, bytes, passFolder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Our own uid over the socket, from a thread (the endpoint answers on this
// one): the reply's result, or empty.
std::optional<int64_t> sendOverSocket(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    auto reply = std::async(std::launch::async, [path]() -> std::optional<int64_t> {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return std::nullopt;
        QByteArray bytes(frame::kReplySize, '\0');
        int got = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            const QByteArray request = frame::encodeRequest({6422, 1, 2});
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            while (got < bytes.size()) {
                pollfd p {fd, POLLIN, 0};
                if (::poll(&p, 1, 10000) <= 0) // bounds a hang
                    break;
                const ssize_t n = ::recv(fd, bytes.data() + got, size_t(bytes.size() - got), 0);
                if (n <= 0)
                    break;
                got += int(n);
            }
        }
        ::close(fd);
        return got == bytes.size() ? frame::decodeReply(bytes) : std::nullopt;
    });
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return reply.get();
}

struct StatInfo {
    bool ok = false;
    mode_t mode = 0;
    uid_t uid = 0;
};

StatInfo statOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_mode, st.st_uid};
}

} // namespace

class TestMessageIsolation : public QObject {
    Q_OBJECT
private slots:
    void folderAndSocketBelongToTheUserAlone()
    {
        MessageEndpoint endpoint("TForm1", "isolated", [](uint32_t, uint64_t, int64_t) { return int64_t(1); });
        QVERIFY(endpoint.isListening());
        const StatInfo folder = statOf(runtimeFolder());
        QVERIFY(folder.ok);
        QVERIFY(S_ISDIR(folder.mode));
        QCOMPARE(folder.mode & 0777, mode_t(0700));
        QCOMPARE(folder.uid, ::getuid());

        const StatInfo socket = statOf(socketPathOf(endpoint.handle()));
        QVERIFY(socket.ok);
        QVERIFY(S_ISSOCK(socket.mode));
        QCOMPARE(socket.mode & 077, mode_t(0)); // nothing for group and others
        QCOMPARE(socket.uid, ::getuid());
        const StatInfo info = statOf(socketPathOf(endpoint.handle()) + ".info");
        QVERIFY(info.ok);
        QCOMPARE(info.mode & 022, mode_t(0)); // nobody else may rewrite class and caption
        qInfo("runtime folder %o, socket %o, info file %o", unsigned(folder.mode & 0777),
              unsigned(socket.mode & 0777), unsigned(info.mode & 0777));
    }

    // Another user's folder in our folder's place is never used: its owner
    // could read and replace our sockets.
    void aFolderOfAnotherUserIsRefused()
    {
        if (!canBecomeAnotherUser())
            QSKIP("needs root to give a folder to another user");
        QTemporaryDir runtime, tmp;
        QVERIFY(runtime.isValid() && tmp.isValid());
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedTmp = qgetenv("TMPDIR");
        for (const QString& path : {runtime.path() + "/velkora", tmp.path() + "/velkora-" + QString::number(::getuid())}) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0700) == 0);
            QVERIFY(::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherGid) == 0);
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString folder = runtimeFolder();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTmp);
        QCOMPARE(folder, QString());
    }

    // The peer check driven directly with made-up credentials.
    void peerCheck_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<uint>("peerUid");
        QTest::addColumn<uint>("peerGid");
        QTest::addColumn<uint>("self");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same user") << true << 1000u << 1000u << 1000u << true;
        QTest::newRow("same user, other group") << true << 1000u << 0u << 1000u << true;
        QTest::newRow("another user") << true << 1001u << 1000u << 1000u << false;
        QTest::newRow("root is another user too") << true << 0u << 0u << 1000u << false;
        QTest::newRow("nobody to root") << true << 65534u << 65534u << 0u << false;
        QTest::newRow("overflow uid of a namespace") << true << 65534u << 1000u << 1000u << false;
        QTest::newRow("credentials unknown") << false << 1000u << 1000u << 1000u << false;
    }
    void peerCheck()
    {
        QFETCH(bool, known);
        QFETCH(uint, peerUid);
        QFETCH(uint, peerGid);
        QFETCH(uint, self);
        QFETCH(bool, allowed);
        std::optional<ucred> peer;
        if (known)
            peer = ucred {4242, uid_t(peerUid), gid_t(peerGid)};
        QCOMPARE(peerAllowed(peer, uid_t(self)), allowed);
    }

    void credentialsOfARealPeer()
    {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
        const std::optional<ucred> cred = peerCredentials(fds[0]);
        ::close(fds[0]);
        ::close(fds[1]);
        QVERIFY(cred);
        QCOMPARE(cred->uid, ::getuid());
        QCOMPARE(cred->pid, ::getpid());
        QVERIFY(peerAllowed(cred, ::getuid()));
        QVERIFY(!peerCredentials(-1));
    }

    // A real process of another uid: kept out by the folder; and when it is
    // let through the folder (it keeps the capability to pass permissions),
    // the endpoint refuses it without handling its frame. A peer of our own
    // uid is answered all the same afterwards.
    void anotherUsersProcessIsRefused_data()
    {
        QTest::addColumn<bool>("passFolder");
        QTest::addColumn<int>("expected");
        QTest::newRow("stopped by the folder") << false << int(NotReachable);
        QTest::newRow("through the folder, refused by the peer check") << true << int(Refused);
    }
    void anotherUsersProcessIsRefused()
    {
        QFETCH(bool, passFolder);
        QFETCH(int, expected);
        if (!canBecomeAnotherUser())
            QSKIP("needs root to start a process of another user; the peer check is driven directly in peerCheck");
        int handled = 0;
        MessageEndpoint endpoint("TForm1", "guarded", [&](uint32_t, uint64_t, int64_t) {
            ++handled;
            return int64_t(5);
        });
        QVERIFY(endpoint.isListening());
        const int outcome = runOtherUser(socketPathOf(endpoint.handle()), passFolder);
        QCOMPARE(outcome, expected);
        QCoreApplication::processEvents();
        QCOMPARE(handled, 0);
        QCOMPARE(sendOverSocket(socketPathOf(endpoint.handle())), std::optional<int64_t>(5));
        QCOMPARE(handled, 1);
    }
};

QTEST_GUILESS_MAIN(TestMessageIsolation)
#include "tst_messageisolation.moc"
