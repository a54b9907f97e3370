// Start-up of the program on the full demo market, from process start to the
// frame shown: a first start (no settings store yet), a later start (the store
// the previous run left), and beside them the floor, a bare Qt Widgets main
// window with a menu, a toolbar and an MDI area (bench_startup_floor), all
// measured in the same run, interleaved: floor, first, later, N rounds
// (default 11) after one that warms the caches. Each start's ratio is taken to
// the floor of its own round; printed are the medians and the median ratio
// with its spread. Also the share of filling HasDataTable in a later start.
//
//   bench_startup [--runs N]
//
// Generates the demo market (velkora-demo-market beside this program) into a
// temporary data folder, then starts itself as the program would run (own HOME
// and XDG folders, the real suite libraries). A child reports when its window
// is exposed; the parent measures from the moment it started the child.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/EntryRoutine.h"
#include "app/Fonts.h"
#include "app/TForm1.h"
#include "Rounds.h"

namespace {

int runChild(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication application(argc, argv);
    app::installFontSubstitutions();

    qint64 fillStart = 0;
    qint64 fillEnd = 0;
    app::FrameEnvironment env;
    env.trace = [&](const char* step) {
        const QByteArray s(step);
        if (s == "has data table")
            fillStart = sinceMain.nsecsElapsed();
        else if (s == "dates")
            fillEnd = sinceMain.nsecsElapsed();
    };
    const app::SingleInstanceClaim claim = app::claimSingleInstance(env.procedures.registry);
    if (!claim.run)
        return 2;
    TForm1 frame(std::move(env));
    if (frame.startupAborted())
        return 3;
    frame.showAtStart();
    while (!frame.windowHandle() || !frame.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 shown = sinceMain.nsecsElapsed();
    int withData = 0;
    for (uint8_t v : frame.startupTables().hasData)
        withData += v;
    std::printf("shown %lld fill %lld codes %d\n", static_cast<long long>(shown),
                static_cast<long long>(fillEnd - fillStart), withData);
    std::fflush(stdout);
    frame.close();
    return 0;
}

double median(const std::vector<double>& v) { return bench::spreadOf(v).median; }

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--child")
            return runChild(argc, argv);

    int runs = 11;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());

    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    const QString home = root.path();
    for (const char* sub : {"/home", "/config", "/data/Velkora", "/runtime", "/cache"})
        QDir().mkpath(home + QLatin1String(sub));
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString generator = QCoreApplication::applicationDirPath() + "/velkora-demo-market";
    QElapsedTimer gen;
    gen.start();
    if (QProcess::execute(generator, {home + "/data/Velkora"}) != 0) {
        std::fprintf(stderr, "cannot create the demo market with %s\n", qPrintable(generator));
        return 1;
    }
    std::printf("demo market created in %.1f s\n", gen.elapsed() / 1000.0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home + "/home");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");

    struct Kind {
        const char* name;
        QString program;
        QStringList arguments;
        bool freshStore;
        std::vector<double> total, inside, fill;
        int codes = 0;
    };
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<Kind> kinds = {
        {"floor (bare main window)", QCoreApplication::applicationDirPath() + "/bench_startup_floor", {}, false, {}, {}, {}},
        {"first start (no store)", self, {"--child"}, true, {}, {}, {}},
        {"later start", self, {"--child"}, false, {}, {}, {}},
    };
    const QString store = home + "/config/Velkora";
    for (int run = 0; run <= runs; ++run) { // run 0 warms the caches
        for (Kind& kind : kinds) {
            if (kind.freshStore)
                QDir(store).removeRecursively();
            QProcess child;
            child.setProcessEnvironment(env);
            QElapsedTimer clock;
            clock.start();
            child.start(kind.program, kind.arguments);
            if (!child.waitForStarted() || !child.waitForReadyRead(60000)) {
                std::fprintf(stderr, "%s: the child did not report\n", kind.name);
                return 1;
            }
            const double wall = clock.nsecsElapsed() / 1e6;
            const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
            child.waitForFinished(60000);
            if (parts.size() < 2 || parts[0] != "shown") {
                std::fprintf(stderr, "%s: unexpected report\n", kind.name);
                return 1;
            }
            if (run == 0)
                continue;
            kind.total.push_back(wall);
            kind.inside.push_back(parts[1].toLongLong() / 1e6);
            if (parts.size() == 6) {
                kind.fill.push_back(parts[3].toLongLong() / 1e6);
                kind.codes = parts[5].toInt();
            }
        }
    }
    std::printf("platform: %s, runs: %d each, interleaved (medians)\n",
                qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), runs);
    const bench::Spread floor = bench::spreadOf(kinds[0].total);
    std::printf("%-26s process start to shown %7.1f ms (inside main %7.1f ms)\n", kinds[0].name, floor.median,
                median(kinds[0].inside));
    for (size_t i = 1; i < kinds.size(); ++i)
        std::printf("%-26s process start to shown %7.1f ms (inside main %7.1f ms)\n", kinds[i].name,
                    median(kinds[i].total), median(kinds[i].inside));
    const bench::Comparison first{kinds[0].total, kinds[1].total};
    const bench::Comparison later{kinds[0].total, kinds[2].total};
    bench::printComparison("first start against the bare window", first, "ms", "first start", "bare window");
    bench::printComparison("later start against the bare window", later, "ms", "later start", "bare window");
    const double t = median(kinds[2].total), f = median(kinds[2].fill);
    std::printf("codes with data: %d\n", kinds[2].codes);
    std::printf("filling HasDataTable (later start): %.1f ms = %.1f %% of the start-up\n", f,
                t > 0 ? 100.0 * f / t : 0.0);
    bench::printResult("startup-later", later, bench::Goal::atMost(1.2), "ms");
    bench::printResult("startup-first", first, bench::Goal::atMost(1.5), "ms");
    return 0;
}
