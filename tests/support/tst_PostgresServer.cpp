// The test's own PostgreSQL server: unprivileged, socket only, with the roles
// the store relies on; it survives a crash with its committed data and ends
// with its owner. The delaying proxy in front of it: each way costs the
// delay, and large transfers in both directions come through intact.
#include "tests/support/DelayProxy.h"
#include "tests/support/PostgresServer.h"

#include <QtTest>

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

// Declared for posix_spawn in Holder::start, which passes the test's own environment on to
// pg_server_holder.
extern char** environ;

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::DelayProxy;
using testsupport::PostgresServer;

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// libpq hands back a PGconn even when connecting fails, so callers check PQstatus and read
// PQerrorMessage from the same object; the deleter closes it on every exit path, including a
// QVERIFY that returns early.
Connection connectTo(const std::string& conninfo)
{
    return Connection(PQconnectdb(conninfo.c_str()), &PQfinish);
}

// What one synchronous statement left behind: on failure the SQLSTATE and the connection's
// message; on success the first column of the first row, or a null string when there was no row.
struct Outcome {
    QString sqlState; // empty on success
    QString message;
    QString firstValue;
};

// PQexec sends the whole string as one simple query, so the CREATE and INSERT pairs in these tests
// go together and the result seen is the last statement's, or the error that stopped them.
Outcome run(PGconn* connection, const std::string& sql)
{
    const Result result(PQexec(connection, sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    // A lost connection may give no SQLSTATE at all, so the message is the part that marks the
    // failure; killedServerRestartsWithCommittedData checks the message for that reason.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return {QString::fromUtf8(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)),
                QString::fromUtf8(PQerrorMessage(connection)), {}};
    // Commands such as INSERT return no rows, so firstValue stays a null QString, which compares
    // equal to the empty strings in the expected columns.
    const bool hasValue = PQntuples(result.get()) > 0 && PQnfields(result.get()) > 0;
    return {{}, {}, hasValue ? QString::fromUtf8(PQgetvalue(result.get(), 0, 0)) : QString()};
}

// Sends a query and waits (bounded) for its result: bytes a broken proxy
// loses would otherwise leave both ends waiting for ever.
Result awaitResult(PGconn* connection, int timeoutMs)
{
    // One deadline covers the whole wait, not each poll; a poll that times out returns 0 and the
    // next pass sees the expired deadline, while a poll error or a failed PQconsumeInput ends at
    // once with a null result.
    const QDeadlineTimer deadline(timeoutMs);
    pollfd socket {PQsocket(connection), POLLIN, 0};
    while (PQisBusy(connection)) {
        if (deadline.hasExpired() || ::poll(&socket, 1, int(deadline.remainingTime())) < 0 || !PQconsumeInput(connection))
            return Result(nullptr, &PQclear);
    }
    // libpq will not take the next query on this connection until PQgetResult has returned null,
    // so any further results are read and dropped here.
    Result result(PQgetResult(connection), &PQclear);
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
    return result;
}

// A null parameter sends the query with no parameters; otherwise the single value goes as text,
// ending at its first NUL, so the 20 MB payload needs no quoting or escaping.
Result runWithin(PGconn* connection, const char* sql, const char* parameter, int timeoutMs)
{
    const char* values[] = {parameter};
    if (!PQsendQueryParams(connection, sql, parameter ? 1 : 0, nullptr, values, nullptr, nullptr, 0))
        return Result(nullptr, &PQclear);
    return awaitResult(connection, timeoutMs);
}

// The one correct password: every reader connection appends it, and passwordRoleAuthenticates
// checks it against a wrong one and none.
const std::string kRightPassword = PostgresServer::Password;

// pg_server_holder, started with posix_spawn (ThreadSanitizer cannot follow
// QProcess's clone); it holds its server until its standard input closes.
class Holder {
public:
    // Closing the input first lets the holder end on its own; a child still recorded in pid_ is
    // then killed and reaped so no process outlives the test.
    ~Holder()
    {
        closeInput();
        if (output_ >= 0)
            ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Both pipes are close-on-exec, so the child keeps only the copies dup2 places on stdin and
    // stdout; if it inherited the write end of its own input, closing the parent's copy would
    // never give it end of file.
    bool start()
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The holder is expected in the test executable's own folder; posix_spawn, unlike
        // posix_spawnp, does not search PATH, so the full path is needed.
        const std::string program = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/pg_server_holder")).toStdString();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const bool started = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) == 0;
        // The parent drops the child's pipe ends: holding the read end of the input or the write
        // end of the output itself would keep either side from seeing the other close.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        return started;
    }
    // Its first line, waiting up to timeoutMs.
    QByteArray readLine(int timeoutMs)
    {
        // One byte per read, so nothing after the newline is taken from the pipe; end of file, a
        // read error, a poll timeout or the deadline each return whatever was read so far,
        // possibly without a newline.
        const QDeadlineTimer deadline(timeoutMs);
        QByteArray line;
        char c = 0;
        pollfd readable {output_, POLLIN, 0};
        while (!line.endsWith('\n') && !deadline.hasExpired()
               && ::poll(&readable, 1, int(deadline.remainingTime())) > 0 && ::read(output_, &c, 1) == 1)
            line += c;
        return line;
    }
    // Resetting to -1 makes a second call, and the one in the destructor, do nothing instead of
    // closing a descriptor number that may have been reused.
    void closeInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    // Sends the signal only; waitForExit reaps the child.
    void kill() { ::kill(pid_, SIGKILL); }
    // Blocks with no timeout; clearing pid_ afterwards keeps the destructor from signalling a
    // process id that is no longer this child.
    bool waitForExit()
    {
        const bool ended = ::waitpid(pid_, nullptr, 0) == pid_;
        pid_ = 0;
        return ended;
    }

private:
    // 0 means no child to kill or reap.
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
};

} // namespace

// One server and one database serve every test, and QtTest runs the slots in the order written:
// readersOnlyRead relies on the table made in initTestCase, and the proxy tests run against the
// server that killedServerRestartsWithCommittedData restarted.
class TstPostgresServer : public QObject {
    Q_OBJECT
private slots:
    // A QSKIP here skips the whole test case, since every test needs the server.
    void initTestCase()
    {
        if (PostgresServer::binFolder().isEmpty())
            QSKIP("needs Debian's postgresql (./test.sh installs it)");
        QString error;
        QVERIFY2(server_.start(&error), qPrintable(error));
        database_ = server_.createDatabase(&error);
        QVERIFY2(!database_.empty(), qPrintable(error));
        // The writer makes its table after the grants: the readers see it all the same.
        const Connection writer = connectTo(server_.conninfo(database_));
        QVERIFY2(PQstatus(writer.get()) == CONNECTION_OK, PQerrorMessage(writer.get()));
        // Row 1301 is the one the readers select in readersOnlyRead.
        const Outcome made = run(writer.get(), "CREATE TABLE issues(code int PRIMARY KEY, name text);"
                                               "INSERT INTO issues VALUES (1301, 'kyokuyo')");
        QVERIFY2(made.sqlState.isEmpty(), qPrintable(made.message));
    }

    // The owner of the /proc entry is the postmaster's user: it may never be root, and when the
    // test itself is not root it must be the test's own user.
    void runsUnprivilegedOnTheSocketOnly()
    {
        struct stat process {};
        QCOMPARE(::stat(qPrintable(QStringLiteral("/proc/%1").arg(server_.postmasterPid())), &process), 0);
        QVERIFY(process.st_uid != 0);
        if (::geteuid() != 0)
            QCOMPARE(process.st_uid, ::geteuid());

        const Connection admin = connectTo(server_.conninfo("postgres", PostgresServer::AdminRole));
        QVERIFY2(PQstatus(admin.get()) == CONNECTION_OK, PQerrorMessage(admin.get()));
        // An empty listen_addresses means no TCP listener, and the socket folder must be the
        // server's own, so the socket is the only way in.
        QCOMPARE(run(admin.get(), "SHOW listen_addresses").firstValue, QString());
        QCOMPARE(run(admin.get(), "SHOW unix_socket_directories").firstValue, server_.socketFolder());
    }

    // The default role of conninfo(database) must own the database and be able to create and fill
    // a table in it.
    void writerUsesItsDatabase()
    {
        const Connection writer = connectTo(server_.conninfo(database_));
        QVERIFY2(PQstatus(writer.get()) == CONNECTION_OK, PQerrorMessage(writer.get()));
        const Outcome owner = run(writer.get(), "SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()");
        QCOMPARE(owner.firstValue, QString::fromLatin1(PostgresServer::WriterRole));
        const Outcome inserted = run(writer.get(), "CREATE TABLE bars(code int, day date);"
                                                   "INSERT INTO bars VALUES (7203, '2026-12-01'), (7203, '2026-12-02')");
        QVERIFY2(inserted.sqlState.isEmpty(), qPrintable(inserted.message));
        QCOMPARE(run(writer.get(), "SELECT count(*) FROM bars").firstValue, QStringLiteral("2"));
    }

    // Both reader roles can select and are refused inserts and new tables with SQLSTATE 42501;
    // only ReaderRole is also tried with an update and a temporary table.
    void readersOnlyRead_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlState"); // empty: succeeds
        QTest::addColumn<QString>("value");
        const QString insufficientPrivilege = QStringLiteral("42501");
        for (const char* role : {PostgresServer::ReaderRole, PostgresServer::PasswordRole}) {
            const QString r = QString::fromLatin1(role);
            QTest::addRow("%s select", role) << r << "SELECT name FROM issues WHERE code = 1301" << QString() << "kyokuyo";
            QTest::addRow("%s insert", role) << r << "INSERT INTO issues VALUES (9999, 'x')" << insufficientPrivilege << "";
            QTest::addRow("%s create", role) << r << "CREATE TABLE mine(a int)" << insufficientPrivilege << "";
        }
        QTest::newRow("reader update") << QString::fromLatin1(PostgresServer::ReaderRole) << "UPDATE issues SET name = 'y'"
                                       << insufficientPrivilege << "";
        QTest::newRow("reader temporary table") << QString::fromLatin1(PostgresServer::ReaderRole)
                                                << "CREATE TEMP TABLE scratch(a int)" << insufficientPrivilege << "";
    }
    void readersOnlyRead()
    {
        QFETCH(QString, role);
        QFETCH(QString, sql);
        QFETCH(QString, sqlState);
        QFETCH(QString, value);
        // Every role gets the right password appended, so only the grants decide each row's
        // outcome.
        const Connection reader = connectTo(server_.conninfo(database_, role.toStdString()) + " password=" + kRightPassword);
        QVERIFY2(PQstatus(reader.get()) == CONNECTION_OK, PQerrorMessage(reader.get()));
        const Outcome outcome = run(reader.get(), sql.toStdString());
        // The expected SQLSTATE is compared first; the message travels along so a wrong outcome
        // shows why.
        QVERIFY2(outcome.sqlState == sqlState, qPrintable(outcome.sqlState + u' ' + outcome.message));
        QCOMPARE(outcome.firstValue, value);
    }

    // A null password leaves the keyword out entirely, which is not the same as an empty one.
    void passwordRoleAuthenticates_data()
    {
        QTest::addColumn<QString>("password"); // null: none given
        QTest::addColumn<QString>("failure");  // empty: connects
        QTest::newRow("right") << QString::fromStdString(kRightPassword) << QString();
        QTest::newRow("wrong") << QStringLiteral("wrong-secret-pw") << QStringLiteral("password authentication failed");
        QTest::newRow("none") << QString() << QStringLiteral("no password supplied");
    }
    void passwordRoleAuthenticates()
    {
        QFETCH(QString, password);
        QFETCH(QString, failure);
        std::string info = server_.conninfo(database_, PostgresServer::PasswordRole);
        if (!password.isNull())
            info += " password=" + password.toStdString();
        const Connection connection = connectTo(info);
        const QString message = QString::fromUtf8(PQerrorMessage(connection.get()));
        // Connects exactly when no failure text is expected; for those rows the empty failure text
        // is contained in any message, so the next check passes.
        QCOMPARE(PQstatus(connection.get()) == CONNECTION_OK, failure.isEmpty());
        QVERIFY2(message.contains(failure), qPrintable(message));
    }

    // The scoped writer commits and disconnects before the crash, while the open connection stays
    // across it to show that live sessions do not survive.
    void killedServerRestartsWithCommittedData()
    {
        const std::string info = server_.conninfo(database_);
        {
            const Connection writer = connectTo(info);
            const Outcome committed = run(writer.get(), "CREATE TABLE survivors(n int); INSERT INTO survivors SELECT generate_series(1, 500)");
            QVERIFY2(committed.sqlState.isEmpty(), qPrintable(committed.message));
        }
        const Connection open = connectTo(info);
        QVERIFY2(PQstatus(open.get()) == CONNECTION_OK, PQerrorMessage(open.get()));
        const qint64 crashed = server_.postmasterPid();
        // After the kill the wrapper must report no postmaster, the old process must be gone and
        // nothing may answer on the socket.
        QVERIFY(server_.kill());
        // The crash took the sessions with it.
        QVERIFY(!run(open.get(), "SELECT 1").message.isEmpty());
        QCOMPARE(server_.postmasterPid(), 0);
        QVERIFY(PostgresServer::processEnded(crashed));
        QCOMPARE(PQping(info.c_str()), PQPING_NO_RESPONSE);

        QString error;
        // Recovery must bring back every committed row: 1 + 2 + … + 500 = 500 × 501 / 2 = 125250.
        QVERIFY2(server_.restart(&error), qPrintable(error));
        QVERIFY(server_.postmasterPid() != 0);
        const Connection writer = connectTo(info);
        QVERIFY2(PQstatus(writer.get()) == CONNECTION_OK, PQerrorMessage(writer.get()));
        QCOMPARE(run(writer.get(), "SELECT sum(n) FROM survivors").firstValue, QStringLiteral("125250"));
    }

    // The server ends with the program that started it, however that program ends.
    void serverEndsWithItsOwner_data()
    {
        // true ends the owner with SIGKILL; false closes its input, the orderly way.
        QTest::addColumn<bool>("crash");
        QTest::newRow("owner exits") << false;
        QTest::newRow("owner killed") << true;
    }
    // The holder's first line is "<postmaster pid> <folder>", so a folder containing a space would
    // split into more than two parts and fail the size check; 60 s allows for the server's start.
    void serverEndsWithItsOwner()
    {
        QFETCH(bool, crash);
        Holder owner;
        QVERIFY(owner.start());
        const QStringList started = QString::fromLocal8Bit(owner.readLine(60000)).trimmed().split(u' ');
        QCOMPARE(started.size(), 2);
        const qint64 postmaster = started[0].toLongLong();
        const QString folder = started[1];
        QVERIFY(postmaster > 0);
        // Whatever this test finds, it leaves no server behind.
        const auto cleanup = qScopeGuard([&] {
            // Runs on every way out, including a failed check: a postmaster still alive is killed,
            // and the folder is removed in both rows because a crash leaves it behind.
            if (!PostgresServer::processEnded(postmaster))
                ::kill(pid_t(postmaster), SIGKILL);
            QDir(folder).removeRecursively();
        });
        // The server must be running before the owner ends, or its ending afterwards would prove
        // nothing.
        QVERIFY(!PostgresServer::processEnded(postmaster));
        if (crash)
            owner.kill();
        else
            owner.closeInput();
        // The server's end follows the owner's asynchronously, so after reaping the owner the test
        // polls for up to 15 s.
        QVERIFY(owner.waitForExit());
        QTRY_VERIFY_WITH_TIMEOUT(PostgresServer::processEnded(postmaster), 15000);
        // Only an orderly end has time to clear away its folder.
        QCOMPARE(QFileInfo::exists(folder), crash);
    }

    // libpq looks for the socket file .s.PGSQL.<port> in the host folder, so the proxy listens
    // under the same name as the server's socket and forwards to it.
    void proxyDelaysEachWay()
    {
        QTemporaryDir dir(QStringLiteral("/tmp/velkora-proxy-XXXXXX"));
        DelayProxy proxy(dir.filePath(QStringLiteral(".s.PGSQL.5432")), server_.socketFolder() + QStringLiteral("/.s.PGSQL.5432"),
                         std::chrono::milliseconds(20));
        QString error;
        QVERIFY2(proxy.start(&error), qPrintable(error));
        // libpq takes the last of a repeated keyword: the proxy's folder.
        const Connection connection = connectTo(server_.conninfo(database_) + " host=" + dir.path().toStdString());
        QVERIFY2(PQstatus(connection.get()) == CONNECTION_OK, PQerrorMessage(connection.get()));
        // The clock starts after the connection is made, so only the query counts: 20 ms in and 20
        // ms back give the 40 ms floor.
        QElapsedTimer clock;
        clock.start();
        const Result one = runWithin(connection.get(), "SELECT 1", nullptr, 30000);
        QVERIFY2(PQresultStatus(one.get()) == PGRES_TUPLES_OK, PQerrorMessage(connection.get()));
        QCOMPARE(PQgetvalue(one.get(), 0, 0), "1");
        QVERIFY2(clock.elapsed() >= 40, qPrintable(QString::number(clock.elapsed())));
    }

    // A 1 ms delay keeps the proxy in the path without making the 20 MB round trip slow.
    void proxyCarriesLargeTransfersAndManyConnections()
    {
        QTemporaryDir dir(QStringLiteral("/tmp/velkora-proxy-XXXXXX"));
        DelayProxy proxy(dir.filePath(QStringLiteral(".s.PGSQL.5432")), server_.socketFolder() + QStringLiteral("/.s.PGSQL.5432"),
                         std::chrono::milliseconds(1));
        QString error;
        QVERIFY2(proxy.start(&error), qPrintable(error));
        const std::string info = server_.conninfo(database_) + " host=" + dir.path().toStdString();

        // 20 MB up and the same back: any byte lost or out of order shows.
        std::string sent(20'000'000, '\0');
        // Every byte becomes a letter, so the text parameter is not cut short at a NUL; for
        // example i = 0 gives 'a' and i = 1 gives 7919 % 26 = 15, 'p', and the i / 65536 term
        // shifts the pattern from one 64 KiB block to the next so a swapped or repeated block
        // differs.
        for (size_t i = 0; i < sent.size(); ++i)
            sent[i] = static_cast<char>('a' + (i * 7919 + i / 65536) % 26);
        const Connection big = connectTo(info);
        QVERIFY2(PQstatus(big.get()) == CONNECTION_OK, PQerrorMessage(big.get()));
        const Result echoed = runWithin(big.get(), "SELECT $1::text", sent.c_str(), 60000);
        QVERIFY2(PQresultStatus(echoed.get()) == PGRES_TUPLES_OK, PQerrorMessage(big.get()));
        // The length is checked first, so a short echo fails here and not in the byte-wise
        // comparison, which stops at the first NUL in the returned value.
        QCOMPARE(PQgetlength(echoed.get(), 0, 0), int(sent.size()));
        QVERIFY(sent == PQgetvalue(echoed.get(), 0, 0));

        // Many sessions at once, each answered with its own result.
        std::vector<Connection> sessions;
        // PQsendQuery returns without waiting for the answer, so all 24 queries are in flight
        // before the first result is read.
        for (int i = 0; i < 24; ++i) {
            sessions.push_back(connectTo(info));
            QVERIFY2(PQstatus(sessions.back().get()) == CONNECTION_OK, PQerrorMessage(sessions.back().get()));
            QVERIFY(PQsendQuery(sessions.back().get(), qPrintable(QStringLiteral("SELECT %1 * 3").arg(i))));
        }
        // All were sent before any answer was read: the proxy serves them side by side.
        for (int i = 0; i < 24; ++i) {
            const Result answer = awaitResult(sessions[size_t(i)].get(), 30000);
            QVERIFY2(PQresultStatus(answer.get()) == PGRES_TUPLES_OK, PQerrorMessage(sessions[size_t(i)].get()));
            // Each session asks for a different product, i × 3, so an answer delivered to the
            // wrong session shows.
            QCOMPARE(QString::fromUtf8(PQgetvalue(answer.get(), 0, 0)), QString::number(i * 3));
        }
    }

private:
    // Started in initTestCase and shared by every test.
    PostgresServer server_;
    // Empty until initTestCase has made the database.
    std::string database_;
};

// A QCoreApplication is enough here, and Holder::start needs one for applicationDirPath.
QTEST_GUILESS_MAIN(TstPostgresServer)
#include "tst_PostgresServer.moc"
