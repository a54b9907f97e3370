/*
 * Runs a throwaway PostgreSQL cluster for tests in a short temporary folder. The first start runs
 * initdb, writes a configuration that listens only on a Unix socket in that folder, launches the
 * postmaster and creates the roles; later starts only launch it again. spawn starts every program,
 * as nobody when the test runs as root, with its output appended to server.log, whose tail goes
 * into error messages. postmaster_ holds the running server's pid, or 0 when none runs, and
 * isRunning clears it once the server ends on its own. Each step reports failure through fail, and
 * createDatabase hands out numbered databases open only to the writer and reader roles.
 */
#include "tests/support/PostgresServer.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <libpq-fe.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

constexpr int Port = 5432; // names the socket file only: there is no TCP listener
constexpr int ReadyTimeoutMs = 60000;
constexpr int StopTimeoutMs = 30000;

// Who the server's programs run as: ourselves, or nobody when we are root.
struct ServerUser {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
    QString failure; // why no unprivileged user could be found
};

ServerUser serverUser()
{
    // When not root, drop stays false and the server runs as this process's own user; as root it
    // uses nobody, with the group nogroup if it exists, else nobody's primary group.
    ServerUser user;
    if (::geteuid() != 0)
        return user;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        user.failure = QStringLiteral("running as root, and there is no user nobody to run the server as");
        return user;
    }
    const group* nogroup = ::getgrnam("nogroup");
    user.drop = true;
    user.uid = nobody->pw_uid;
    user.gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;
    return user;
}

// Quotes a value for a libpq connection string, escaping quotes and backslashes: a'b becomes
// 'a\'b'.
std::string quoted(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// Starts program as `user` with its output appended to log, in folder. Plain
// fork and exec rather than QProcess: the child must set its user and death
// signal itself, and ThreadSanitizer cannot follow QProcess's clone.
pid_t spawn(const QString& program, const QStringList& arguments, const QString& folder, const QString& log,
            const ServerUser& user)
{
    // argv[0] holds the full path, which execve needs because it does no PATH search.
    std::vector<std::string> strings {QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments)
        strings.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The C locale keeps messages plain; a set zone spares initdb its search for one.
    std::vector<std::string> variables {"LC_ALL=C", "TZ=UTC"};
    // Passes on the rest of the environment, with LC_ALL and TZ replaced by the values above.
    for (char** e = environ; *e; ++e) {
        const std::string variable(*e);
        if (variable.rfind("LC_ALL=", 0) != 0 && variable.rfind("TZ=", 0) != 0)
            variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);

    // Both files are opened before the fork, so the child only has to dup2 them; the parent closes
    // its copies once the fork is done.
    const int output = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    // If either open failed, no process is forked and 0 is returned.
    const pid_t pid = (output < 0 || input < 0) ? -1 : ::fork();
    if (pid == 0) {
        // Only system calls from here to exec. The death signal comes after the
        // change of user, which would clear it.
        if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0
            || ::chdir(directory.constData()) != 0)
            ::_exit(127);
        ::close_range(3, ~0U, 0); // nothing of the test's: no socket or pipe stays open in the server
        // Groups are set before the user, because after setuid the process may no longer change
        // its groups.
        if (user.drop && (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
            ::_exit(126);
        // The getppid check catches a parent that died before the death signal was set; the exit
        // codes 127, 126 and 125 show in the log's absence which step failed.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (output >= 0)
        ::close(output);
    if (input >= 0)
        ::close(input);
    // 0 stands for failure, which callers test with !pid.
    return pid > 0 ? pid : 0;
}

// The wait status once pid has ended, waiting up to timeoutMs; nothing while it runs.
std::optional<int> waitForExit(pid_t pid, int timeoutMs)
{
    // Polls with WNOHANG every 2 ms; with a time out of 0 it checks once, and returns nothing if
    // the process still runs.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid)
            return status;
        if (reaped < 0 && errno != EINTR)
            return -1; // not ours to wait for: gone all the same
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(2);
    }
}

bool exitedCleanly(const std::optional<int>& status)
{
    // A status of -1 from waitForExit, meaning the process was not ours to wait for, is not a
    // clean exit.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Deleters that let unique_ptr finish a connection and clear a result on every return path.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};

QString trimmedMessage(const char* text)
{
    return QString::fromUtf8(text).trimmed();
}

// The fields of /proc/<pid>/stat after "pid (comm) " (state, ppid, ...); empty
// when there is no such process. The name may hold spaces: it ends at the last ')'.
QList<QByteArray> processStatus(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // Example: "812 (post gres) S 1 ..." gives the fields "S", "1", ..., so fields[0] is the state
    // and fields[1] the parent's pid.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

// Direct children of pid.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    // Scans every numeric entry under /proc and keeps those whose parent pid is pid.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t candidate = entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QList<QByteArray> fields = processStatus(candidate);
        if (fields.size() > 1 && fields[1].toInt() == pid)
            children.push_back(candidate);
    }
    return children;
}

} // namespace

// The same folder holds the data directory, the log and the server's socket, so its path must stay
// short.
PostgresServer::PostgresServer()
    : dir_(QStringLiteral("/tmp/velkora-pg-XXXXXX")) // short: a socket path has a limit of about 107 bytes
{
}

PostgresServer::~PostgresServer()
{
    // SIGQUIT asks for an immediate shutdown; if that does not end the server within the time out,
    // SIGKILL follows, and then the folder is removed either way.
    if (isRunning()) {
        ::kill(postmaster_, SIGQUIT); // immediate shutdown
        if (!waitForExit(postmaster_, StopTimeoutMs)) {
            ::kill(postmaster_, SIGKILL);
            waitForExit(postmaster_, StopTimeoutMs);
        }
    }
    dir_.remove();
}

QString PostgresServer::binFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Sorts highest version first: "9.6", "15" and "16" order as 16, 15, 9.6, so the newest
    // install with both programs wins.
    std::sort(versions.begin(), versions.end(), [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/postgres")).isExecutable() && QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
            return bin;
    }
    return {};
}

bool PostgresServer::processEnded(qint64 pid)
{
    const QList<QByteArray> fields = processStatus(pid);
    // A zombie counts as ended, as does a pid with no /proc entry.
    return fields.isEmpty() || fields[0] == "Z";
}

QString PostgresServer::folder() const
{
    return dir_.path();
}

bool PostgresServer::start(QString* error)
{
    if (isRunning())
        return true;
    // The first start runs initdb, which also launches the server; later starts only launch it.
    if (!initialised_)
        return initCluster(error);
    return launch(error);
}

bool PostgresServer::restart(QString* error)
{
    // A server that does not stop within the time out is killed by stop, so start can still run
    // afterwards.
    if (isRunning() && !stop())
        return fail(error, QStringLiteral("the server did not stop: ") + logTail());
    return start(error);
}

bool PostgresServer::stop()
{
    if (!isRunning())
        return true;
    ::kill(postmaster_, SIGINT); // fast shutdown
    const std::optional<int> status = waitForExit(postmaster_, StopTimeoutMs);
    if (!status) {
        kill();
        return false;
    }
    postmaster_ = 0;
    // True only when the postmaster exited with status 0.
    return exitedCleanly(status);
}

bool PostgresServer::kill()
{
    if (!isRunning())
        return false;
    // postmaster_ is cleared before the signals are sent, so isRunning reports no server from here
    // on.
    const pid_t pid = std::exchange(postmaster_, 0);
    // Held still, the postmaster forks no one while its children are listed.
    ::kill(pid, SIGSTOP);
    const std::vector<pid_t> children = childrenOf(pid);
    ::kill(pid, SIGKILL);
    const bool ended = waitForExit(pid, StopTimeoutMs).has_value();
    // The children notice their postmaster's death and leave; a new server on
    // this folder can start only once none of them still holds shared memory.
    const QDeadlineTimer deadline(StopTimeoutMs);
    // Waits up to the stop time out for the listed children to end, but the result depends only on
    // the postmaster's exit.
    while (!std::all_of(children.begin(), children.end(), processEnded) && !deadline.hasExpired())
        QThread::msleep(5);
    return ended;
}

bool PostgresServer::isRunning() const
{
    // Notices a postmaster that ended on its own.
    if (postmaster_ && waitForExit(postmaster_, 0))
        postmaster_ = 0;
    return postmaster_ != 0;
}

qint64 PostgresServer::postmasterPid() const
{
    return isRunning() ? postmaster_ : 0;
}

std::string PostgresServer::conninfo(const std::string& database, const std::string& role) const
{
    // A host that is a folder path makes libpq connect over the Unix socket in that folder, and
    // the port selects the socket file's name.
    return "host=" + quoted(folder().toStdString()) + " port=" + std::to_string(Port) + " dbname=" + quoted(database)
         + " user=" + quoted(role) + " connect_timeout=5";
}

std::string PostgresServer::createDatabase(QString* error)
{
    // Each call makes a new name from the counter: velkora_store_1, then velkora_store_2; an empty
    // string means failure.
    const std::string name = "velkora_store_" + std::to_string(++databases_);
    // Only the owner and the reader roles may connect; tables velkora_writer
    // makes later become readable to the readers as they are created.
    const bool made = execute("postgres", "CREATE DATABASE " + name + " OWNER " + WriterRole, error)
                   && execute(name,
                              "REVOKE ALL ON DATABASE " + name + " FROM PUBLIC;"
                              "GRANT CONNECT ON DATABASE " + name + " TO " + ReaderRole + ";"
                              "REVOKE CREATE ON SCHEMA public FROM PUBLIC;"
                              "GRANT USAGE ON SCHEMA public TO " + ReaderRole + ";"
                              "ALTER DEFAULT PRIVILEGES FOR ROLE " + WriterRole + " IN SCHEMA public GRANT SELECT ON TABLES TO "
                                  + ReaderRole + ";",
                              error);
    return made ? name : std::string();
}

bool PostgresServer::execute(const std::string& database, const std::string& sql, QString* error)
{
    // Every call opens a new connection as the admin role and closes it on return.
    const std::unique_ptr<PGconn, ConnectionCloser> connection(PQconnectdb(conninfo(database, AdminRole).c_str()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return fail(error, trimmedMessage(PQerrorMessage(connection.get())));
    const std::unique_ptr<PGresult, ResultClearer> result(PQexec(connection.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return fail(error, trimmedMessage(PQerrorMessage(connection.get())));
    return true;
}

bool PostgresServer::initCluster(QString* error)
{
    const QString bin = binFolder();
    if (bin.isEmpty())
        return fail(error, QStringLiteral("no PostgreSQL server installed under /usr/lib/postgresql (Debian package postgresql)"));
    if (!dir_.isValid())
        return fail(error, QStringLiteral("no temporary folder: ") + dir_.errorString());
    const ServerUser user = serverUser();
    if (!user.failure.isEmpty())
        return fail(error, user.failure);
    const QByteArray path = QFile::encodeName(folder());
    // As root, the folder goes to nobody so that initdb and the server, running as nobody, can
    // write in it.
    if (user.drop && ::chown(path.constData(), user.uid, user.gid) != 0)
        return fail(error, QStringLiteral("cannot hand the folder to nobody: ") + QString::fromLocal8Bit(strerror(errno)));

    const QString data = dir_.filePath(QStringLiteral("data"));
    // Trust authentication and the admin role as superuser let the tests connect without a
    // password; --no-sync skips flushing the new cluster to disk.
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(AdminRole), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync")},
                 error))
        return false;

    QFile conf(data + QStringLiteral("/postgresql.conf"));
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    // The settings are appended, and for a setting given twice the server uses the last one, so
    // these replace what initdb wrote.
    const bool configured =
        conf.open(QIODevice::WriteOnly | QIODevice::Append)
        && conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\nport = %2\n"
                                     "fsync = off\nshared_buffers = 16MB\n")
                          .arg(folder())
                          .arg(Port)
                          .toUtf8())
               > 0
        && hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && hba.write(QByteArray("local all ") + PasswordRole + " scram-sha-256\nlocal all all trust\n") > 0;
    // Both files are closed so that their contents are flushed before the server reads them.
    conf.close();
    hba.close();
    if (!configured)
        return fail(error, QStringLiteral("cannot write the server's configuration in ") + data);

    if (!launch(error))
        return false;
    // Set once the server is up, before the roles are made, so a later start launches this cluster
    // again instead of running initdb on existing data.
    initialised_ = true;
    return execute("postgres",
                   std::string("CREATE ROLE ") + WriterRole + " LOGIN CREATEDB;"
                       + "CREATE ROLE " + ReaderRole + " LOGIN;"
                       + "CREATE ROLE " + PasswordRole + " LOGIN PASSWORD " + quoted(Password) + " IN ROLE " + ReaderRole + ";",
                   error);
}

bool PostgresServer::launch(QString* error)
{
    // A pid of 0 means the spawn failed, and errno tells why.
    postmaster_ = startProgram(QStringLiteral("postgres"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data"))});
    if (!postmaster_)
        return fail(error, QStringLiteral("cannot start postgres: ") + QString::fromLocal8Bit(std::strerror(errno)));
    return waitUntilReady(error);
}

bool PostgresServer::waitUntilReady(QString* error)
{
    const std::string info = conninfo("postgres", AdminRole);
    const QDeadlineTimer deadline(ReadyTimeoutMs);
    // Polls until the server accepts connections; the 10 ms wait for the process serves as the
    // pause between tries and also detects a server that died while starting.
    while (PQping(info.c_str()) != PQPING_OK) {
        // Waiting for the process doubles as the pause between tries.
        if (waitForExit(postmaster_, 10)) {
            postmaster_ = 0;
            return fail(error, QStringLiteral("postgres ended while starting:\n") + logTail());
        }
        if (deadline.hasExpired())
            return fail(error, QStringLiteral("postgres does not accept connections:\n") + logTail());
    }
    return true;
}

bool PostgresServer::runTool(const QString& name, const QStringList& arguments, QString* error)
{
    const pid_t pid = startProgram(name, arguments);
    if (!pid)
        return fail(error, QStringLiteral("cannot start %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    // A tool gets 120 s; one that is still running after that is killed, reaped and reported with
    // the log tail.
    const std::optional<int> status = waitForExit(pid, 120000);
    if (!status) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, StopTimeoutMs);
        return fail(error, name + QStringLiteral(" did not finish:\n") + logTail());
    }
    // fail always returns false, so this gives true only on a clean exit and otherwise records the
    // reason.
    return exitedCleanly(status) || fail(error, name + QStringLiteral(" failed:\n") + logTail());
}

pid_t PostgresServer::startProgram(const QString& name, const QStringList& arguments) const
{
    // Looks up the bin folder and the server user again on every call, and sends every program's
    // output to the same server.log.
    return spawn(binFolder() + u'/' + name, arguments, folder(), dir_.filePath(QStringLiteral("server.log")), serverUser());
}

QString PostgresServer::logTail() const
{
    QFile log(dir_.filePath(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    // Only the last 3000 bytes are read, which keeps error messages short.
    log.seek(std::max<qint64>(0, log.size() - 3000));
    return QString::fromUtf8(log.readAll()).trimmed();
}

bool PostgresServer::fail(QString* error, const QString& reason) const
{
    // error may be null, in which case the reason is dropped and only false is returned.
    if (error)
        *error = reason;
    return false;
}

} // namespace testsupport
