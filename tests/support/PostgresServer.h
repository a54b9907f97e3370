// A PostgreSQL server of the test's own: a fresh cluster in a short folder
// under /tmp, reachable only through a Unix socket in that folder (no TCP).
//
// Roles: velkora_admin (superuser, trusted), velkora_writer (creates and owns
// store databases), velkora_reader (read-only in the databases made by
// createDatabase()), velkora_pw (reader rights, password "right-secret-pw",
// the only role that must authenticate).
//
// Run as root, the server runs as nobody/nogroup (PostgreSQL refuses root);
// the test process connects over the socket either way. The postmaster is
// started with a parent-death signal: when the thread that started it dies
// (with the test process, however it ends), the postmaster is killed and its
// backends leave with it. Start, stop and restart from one thread that lives
// as long as the server.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <string>

#include <sys/types.h>

namespace testsupport {

class PostgresServer {
public:
    static constexpr const char* AdminRole = "velkora_admin";
    static constexpr const char* WriterRole = "velkora_writer";
    static constexpr const char* ReaderRole = "velkora_reader";
    static constexpr const char* PasswordRole = "velkora_pw";
    static constexpr const char* Password = "right-secret-pw";

    PostgresServer();
    ~PostgresServer(); // stops the server (immediate shutdown) and removes the folder
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder of the newest installed server's programs, or empty.
    static QString binFolder();
    // Whether a process has ended: gone, or a zombie its adopter has not reaped.
    static bool processEnded(qint64 pid);

    // Creates the cluster on first use, then starts the server and waits
    // (bounded) until it accepts connections; false with the reason.
    bool start(QString* error = nullptr);
    bool stop();    // fast shutdown: sessions ended, committed work kept
    bool kill();    // SIGKILL to the postmaster, as a crash would; returns once its backends have left
    bool restart(QString* error = nullptr); // stops if running, starts on the same folder and socket
    bool isRunning() const;

    QString folder() const;       // also the socket folder
    QString socketFolder() const { return folder(); }
    qint64 postmasterPid() const; // 0 when not running

    // "host=<folder> port=<port> dbname=<database> user=<role> connect_timeout=5"
    std::string conninfo(const std::string& database, const std::string& role = WriterRole) const;
    // A new empty database owned by velkora_writer, readable by velkora_reader
    // and velkora_pw; its name, or empty on failure.
    std::string createDatabase(QString* error = nullptr);
    // Runs sql (one or more statements) as velkora_admin.
    bool execute(const std::string& database, const std::string& sql, QString* error = nullptr);

private:
    bool initCluster(QString* error);
    bool launch(QString* error);
    bool waitUntilReady(QString* error);
    bool runTool(const QString& name, const QStringList& arguments, QString* error);
    pid_t startProgram(const QString& name, const QStringList& arguments) const; // 0 on failure
    QString logTail() const;
    bool fail(QString* error, const QString& reason) const;

    QTemporaryDir dir_;
    mutable pid_t postmaster_ = 0; // 0: not running
    bool initialised_ = false;
    std::atomic<int> databases_ {0};
};

} // namespace testsupport
