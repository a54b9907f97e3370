// A CUPS scheduler of the test's own: configuration, spool and logs in a
// temporary folder, reachable only through a Unix socket in that folder.
// Its queues write what they print to a PDF file in the folder.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace printtest {

class CupsServer {
public:
    static constexpr const char* Scheduler = "/usr/sbin/cupsd";
    // A PDF printer driver that hands the PDF on unchanged (from cups-filters).
    static constexpr const char* PdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

    static bool installed()
    {
        return QFileInfo(QString::fromLatin1(Scheduler)).isExecutable() && QFileInfo::exists(QString::fromLatin1(PdfDriver))
            && !toolPath(QStringLiteral("lpadmin")).isEmpty();
    }

    // The administration tools live in /usr/sbin, which an ordinary user's PATH lacks.
    static QString toolPath(const QString& name)
    {
        const QString onPath = QStandardPaths::findExecutable(name);
        return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                                : onPath;
    }

    ~CupsServer() { stop(); }

    QString socketPath() const { return dir_.filePath(QStringLiteral("cups.sock")); }
    QString outputPath(const QString& queue) const { return dir_.filePath(queue + QStringLiteral(".pdf")); }
    QString error() const { return error_; }

    // Starts the scheduler and waits (bounded) until it answers.
    bool start()
    {
        if (!dir_.isValid())
            return fail(QStringLiteral("no temporary folder"));
        // Filters run as the scheduler's own user (lp under root): they must reach the spool.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
        const QString root = dir_.path();
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socketPath()));
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                             "StateDir %1/state\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                             "PageLog %1/log/page_log\nFileDevice Yes\n")
                  .arg(root));
        scheduler_.setProcessChannelMode(QProcess::MergedChannels);
        scheduler_.start(QString::fromLatin1(Scheduler),
                         {QStringLiteral("-f"), QStringLiteral("-c"), dir_.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), dir_.filePath(QStringLiteral("cups-files.conf"))});
        if (!scheduler_.waitForStarted(5000))
            return fail(QStringLiteral("cupsd did not start: ") + scheduler_.errorString());
        const QDeadlineTimer deadline(10000);
        while (!tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains("scheduler is running")) {
            if (deadline.hasExpired() || scheduler_.state() != QProcess::Running)
                return fail(QStringLiteral("cupsd does not answer: ") + QString::fromLocal8Bit(scheduler_.readAll()));
            QThread::msleep(20);
        }
        return true;
    }

    void stop()
    {
        if (scheduler_.state() == QProcess::NotRunning)
            return;
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(5000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(2000);
        }
    }

    // A PDF queue writing to outputPath(name).
    bool addQueue(const QString& name)
    {
        const QByteArray out = tool(QStringLiteral("lpadmin"),
                                    {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                     QStringLiteral("file://") + outputPath(name), QStringLiteral("-P"),
                                     QString::fromLatin1(PdfDriver), QStringLiteral("-E")});
        return lastExit_ == 0 || fail(QString::fromLocal8Bit(out));
    }
    // cupsreject or cupsdisable on a queue.
    bool run(const QString& program, const QString& queue)
    {
        const QByteArray out = tool(program, {queue});
        return lastExit_ == 0 || fail(QString::fromLocal8Bit(out));
    }

    // The page log's lines: one per finished job, "<queue> <user> <job> [<time>] total <pages> ... <job name> ...".
    QStringList pageLog() const
    {
        QFile f(dir_.filePath(QStringLiteral("log/page_log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Jobs not yet finished on any queue.
    QByteArray pendingJobs() { return tool(QStringLiteral("lpstat"), {QStringLiteral("-o")}); }
    // Waits (bounded) until every job has finished and the page log holds
    // more than `logged` lines.
    bool waitForJobs(int logged)
    {
        const QDeadlineTimer deadline(15000);
        while (!pendingJobs().trimmed().isEmpty() || pageLog().size() <= logged) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    bool fail(const QString& text)
    {
        error_ = text;
        return false;
    }
    void write(const QString& name, const QString& text)
    {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
    QByteArray tool(const QString& program, QStringList args)
    {
        args.prepend(socketPath());
        args.prepend(QStringLiteral("-h"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(toolPath(program), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
            lastExit_ = -1;
            return "timed out";
        }
        lastExit_ = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return p.readAll();
    }

    QTemporaryDir dir_;
    QProcess scheduler_;
    QString error_;
    int lastExit_ = 0;
};

} // namespace printtest
