// bench_fill [DataRoot] [--memory] [--store[=CONNINFO]] [--rounds N]
// A list window of every issue with data, shown offscreen at its own size, from
// FormShow to WorkerEnded, for day, week and month bars; beside it the floor:
// as many empty blocking hand-offs (two per issue) from a thread to the idle
// main thread, the two interleaved over N rounds (default 5), their medians
// and the median of the ratios printed. With --memory: nine such windows
// loading at once, then the proportional set size (PSS: a page shared by several mappings counts once in
// all) with the nine lists open, and the peak resident memory of the process.
// Without a DataRoot a full demo market is generated in a temporary folder.
// With --store: the same fills from the market copied onto a PostgreSQL
// server, directly over its Unix socket and through a proxy that delays each
// way by 1 ms, beside the fill from market.db in the same run. The server is
// one the bench starts in a temporary folder, or the database CONNINFO names
// (its market is replaced by the bench's).
// With --store the stores are likewise taken in turn, round by round.
// Build in Release; prints times and ratios.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include <libpq-fe.h>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "Rounds.h"
#include "StoreCopy.h"
#include "tests/support/DelayProxy.h"
#include "tests/support/PostgresServer.h"
#include "listwin/FrameMessages.h"
#include "listwin/StandaloneListHost.h"
#include "listwin/TFmChild.h"
#include "market/StartupTableLoad.h"
#include "quor/quorreg.h"
#include "suite/Cp932.h"

namespace {

// Blocking hand-offs from a thread to the idle main thread, the row builder's
// protocol without its work.
class HandOffTarget : public QObject {
    Q_OBJECT
public slots:
    void step() { ++steps; }

public:
    int steps = 0;
};

double floorMs(int handOffs)
{
    HandOffTarget target;
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        for (int i = 0; i < handOffs; ++i)
            QMetaObject::invokeMethod(&target, "step", Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(&target, [&done] { done = true; }, Qt::QueuedConnection);
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    worker.join();
    return ms;
}

long statusKb(const char* field, const char* file = "/proc/self/status")
{
    QFile status(QString::fromLatin1(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Opens `windows` list windows at once and waits until every worker has ended.
// Returns the time from the first show to the last WorkerEnded.
double fill(listwin::StandaloneListHost& host, QMdiArea& area, int windows, int dwm, int* rows)
{
    host.appSettings.DWM = dwm;
    host.listsDone = 0;
    QElapsedTimer timer;
    timer.start();
    std::vector<listwin::TFmChild*> opened;
    for (int i = 0; i < windows; ++i) {
        auto* child = new listwin::TFmChild(host);
        area.addSubWindow(child);
        host.state.OpenListCount += 1;
        child->show();
        opened.push_back(child);
    }
    while (host.listsDone < windows)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *rows = opened.front()->StringGrid1->RowCount() - 1;
    return ms;
}

void closeAll(QMdiArea& area)
{
    for (QMdiSubWindow* w : area.subWindowList())
        delete w;
}

// The store the lists read from now on: the one of `folder`.
bool useStoreOf(const QString& folder)
{
    demo::closeStoreFiles();
    return SetQuorPathOverride(suite::toCp932(folder).constData()) == 0 && demo::openStoreFiles() == 0;
}

bool writeStoreConf(const QString& folder, const std::string& conninfo)
{
    QDir().mkpath(folder);
    QFile conf(folder + QStringLiteral("/store.conf"));
    return conf.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && conf.write(QByteArray::fromStdString(conninfo + "\n")) > 0;
}

// Fills of each period from every store, the stores in turn, round by round.
void compareStores(listwin::StandaloneListHost& host, QMdiArea& area, const QStringList& names,
                   const QStringList& folders, int rounds)
{
    const char* periods[] = {"day", "week", "month"};
    for (const QString& folder : folders) { // each store's pages and connections warm
        int rows = 0;
        if (!useStoreOf(folder)) {
            std::fprintf(stderr, "cannot open the store of %s\n", qPrintable(folder));
            return;
        }
        fill(host, area, 1, 0, &rows);
        closeAll(area);
    }
    for (int dwm = 0; dwm < 3; ++dwm) {
        int rows = 0;
        const auto fillFrom = [&](const QString& folder) {
            return [&, folder] {
                useStoreOf(folder);
                const double ms = fill(host, area, 1, dwm, &rows);
                closeAll(area);
                return ms;
            };
        };
        std::vector<bench::Measure> others;
        for (int i = 1; i < folders.size(); ++i)
            others.push_back(fillFrom(folders[i]));
        const std::vector<bench::Comparison> compared = bench::runRounds(rounds, fillFrom(folders[0]), others);
        for (int i = 1; i < folders.size(); ++i) {
            const QByteArray label = QStringLiteral("%1 bars, %2 rows, fill from %3 against %4")
                                         .arg(QLatin1String(periods[dwm]))
                                         .arg(rows)
                                         .arg(names[i], names[0])
                                         .toUtf8();
            bench::printComparison(label.constData(), compared[size_t(i - 1)], "ms", "fill", "market.db");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool memory = args.removeAll(QStringLiteral("--memory")) > 0;
    int rounds = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size()) {
        rounds = std::max(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    std::optional<std::string> store;
    for (const QString& arg : QStringList(args))
        if (arg == QStringLiteral("--store") || arg.startsWith(QStringLiteral("--store="))) {
            store = arg.mid(8).toStdString();
            args.removeAll(arg);
        }

    QTemporaryDir temp;
    QString root = args.value(0);
    if (root.isEmpty()) {
        root = temp.filePath(QStringLiteral("market"));
        std::printf("generating the full demo market in %s ...\n", qPrintable(root));
        std::fflush(stdout);
        if (!demo::generateDemoMarket(root.toStdString(), demo::DemoOptions{}))
            return 1;
    }
    if (SetQuorPathOverride(suite::toCp932(root).constData()) != 0 || demo::openStoreFiles() != 0) {
        std::fprintf(stderr, "cannot open the store in %s\n", qPrintable(root));
        return 1;
    }

    listwin::StandaloneListHost host;
    market::loadStartupTables(host.procedures, root, *host.tables);
    host.requestEveryCodeWithData();
    host.appSettings.MilliSecPerRow = 1;
    QMdiArea area;
    area.resize(1200, 900);
    area.show();

    const int issues = host.request.CodeCount;
    if (store) {
        testsupport::PostgresServer server;
        std::string conninfo = *store;
        if (conninfo.empty()) {
            QString error;
            std::string database;
            if (!server.start(&error) || (database = server.createDatabase(&error)).empty()) {
                std::fprintf(stderr, "cannot start a PostgreSQL server: %s\n", qPrintable(error));
                return 1;
            }
            conninfo = server.conninfo(database);
            std::printf("a PostgreSQL server of its own in %s\n", qPrintable(server.folder()));
        }
        const QString direct = temp.filePath(QStringLiteral("server"));
        importer::CopySummary copied;
        std::string error;
        if (!writeStoreConf(direct, conninfo)
            || !importer::copyStore((root + QStringLiteral("/market.db")).toStdString(), direct.toStdString(),
                                    copied, error)) {
            std::fprintf(stderr, "cannot copy the market onto the server: %s\n", error.c_str());
            return 1;
        }
        QStringList names{QStringLiteral("market.db"), QStringLiteral("the server")};
        QStringList folders{root, direct};
        // The proxy stands in for a network: a socket of its own in front of the server's.
        std::unique_ptr<testsupport::DelayProxy> proxy;
        PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
        QString socketFolder, port = QStringLiteral("5432");
        for (PQconninfoOption* o = options; o && o->keyword; ++o) {
            if (o->val && std::strcmp(o->keyword, "host") == 0)
                socketFolder = QString::fromUtf8(o->val);
            if (o->val && *o->val && std::strcmp(o->keyword, "port") == 0)
                port = QString::fromUtf8(o->val);
        }
        PQconninfoFree(options);
        if (socketFolder.startsWith(QLatin1Char('/'))) {
            const QString proxyFolder = temp.filePath(QStringLiteral("proxy"));
            QDir().mkpath(proxyFolder);
            const QString socket = QStringLiteral("/.s.PGSQL.") + port;
            proxy = std::make_unique<testsupport::DelayProxy>(proxyFolder + socket, socketFolder + socket,
                                                              std::chrono::milliseconds(1));
            QString proxyError;
            const QString delayed = temp.filePath(QStringLiteral("delayed"));
            if (proxy->start(&proxyError)
                && writeStoreConf(delayed, conninfo + " host=" + proxyFolder.toStdString())) {
                names << QStringLiteral("the server, 1 ms each way");
                folders << delayed;
            } else {
                std::fprintf(stderr, "no delayed figures: %s\n", qPrintable(proxyError));
            }
        } else {
            std::printf("no delayed figures: the server is not on a Unix socket\n");
        }
        compareStores(host, area, names, folders, rounds);
    } else if (memory) {
        const long before = statusKb("VmRSS:");
        int rows = 0;
        const double ms = fill(host, area, 9, 0, &rows);
        std::printf("anonymous %ld kB, file-backed %ld kB\n", statusKb("RssAnon:"), statusKb("RssFile:"));
        const char* rollup = "/proc/self/smaps_rollup";
        std::printf("proportional set size with nine lists open: %ld kB (%.1f MB; anonymous %ld kB, file %ld kB)\n",
                    statusKb("Pss:", rollup), double(statusKb("Pss:", rollup)) / 1024.0,
                    statusKb("Pss_Anon:", rollup), statusKb("Pss_File:", rollup));
        bench::printValueResult("lists-pss", double(statusKb("Pss:", rollup)) / 1024.0, "MB", bench::Goal::atMost(150));
        std::printf("nine full lists (%d rows each): loaded in %.0f ms; resident %ld kB before, %ld kB after, "
                    "peak %ld kB (%.1f MB)\n",
                    rows, ms, before, statusKb("VmRSS:"), statusKb("VmHWM:"), double(statusKb("VmHWM:")) / 1024.0);
        closeAll(area);
    } else {
        const char* names[] = {"day", "week", "month"};
        int warmRows = 0;
        fill(host, area, 1, 0, &warmRows); // the store's pages and the fonts warm
        closeAll(area);
        const char* ids[] = {"fill-day", "fill-week", "fill-month"};
        for (int dwm = 0; dwm < 3; ++dwm) {
            int rows = 0;
            const bench::Comparison c = bench::runRounds(
                rounds, [&] { return floorMs(2 * issues); },
                [&] {
                    const double ms = fill(host, area, 1, dwm, &rows);
                    closeAll(area);
                    return ms;
                });
            const QByteArray label = QStringLiteral("%1 bars, %2 issues, %3 rows, floor %4 hand-offs")
                                         .arg(QLatin1String(names[dwm]))
                                         .arg(issues)
                                         .arg(rows)
                                         .arg(2 * issues)
                                         .toUtf8();
            bench::printComparison(label.constData(), c, "ms", "fill", "floor");
            bench::printResult(ids[dwm], c, bench::Goal::atMost(2), "ms");
        }
    }
    rows::TDispKabu::endAll();
    demo::closeStoreFiles();
    return 0;
}

#include "bench_fill.moc"
