// Start-up of the program on the full demo market: from process start to the
// frame shown, and the share of filling HasDataTable.
//
//   bench_startup [--runs N] [--keep DIR]
//
// Generates the demo market (velkora-demo-market beside this program) into a
// temporary data folder, then starts itself N times as the program would run
// (own HOME and XDG folders, the real suite libraries) and prints the figures.
// The child reports when its frame is exposed; the parent measures from the
// moment it started the child.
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--child")
            return runChild(argc, argv);

    int runs = 7;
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

    std::vector<double> total, inside, fill;
    int codes = 0;
    for (int run = 0; run <= runs; ++run) { // run 0 warms the caches and writes the first settings
        QProcess child;
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {"--child"});
        if (!child.waitForStarted() || !child.waitForReadyRead(60000)) {
            std::fprintf(stderr, "the child did not report\n");
            return 1;
        }
        const double wall = clock.nsecsElapsed() / 1e6;
        const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
        child.waitForFinished(60000);
        if (parts.size() != 6) {
            std::fprintf(stderr, "unexpected report\n");
            return 1;
        }
        if (run == 0)
            continue;
        total.push_back(wall);
        inside.push_back(parts[1].toLongLong() / 1e6);
        fill.push_back(parts[3].toLongLong() / 1e6);
        codes = parts[5].toInt();
    }
    const double t = median(total), f = median(fill);
    std::printf("platform: %s, runs: %d (medians)\n",
                qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), runs);
    std::printf("process start to frame shown: %.1f ms (inside main: %.1f ms)\n", t, median(inside));
    std::printf("codes with data: %d\n", codes);
    std::printf("filling HasDataTable: %.1f ms = %.1f %% of the start-up\n", f, t > 0 ? 100.0 * f / t : 0.0);
    std::printf("target: under 300 ms -> %s\n", t < 300 ? "met" : "NOT met");
    return 0;
}
