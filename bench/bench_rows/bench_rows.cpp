// bench_rows [DataRoot] [--runs N]
// Times velkora-rows over a whole market (every issue with data, day bars, the
// CSV read from a pipe), best of N runs (default 7), and beside it, in the
// same run, rows_pandas.py: python3 with sqlite3 and pandas computing the same
// row values from the same store. Prints both times and their ratio. Without
// a DataRoot the full demo market is generated in a temporary folder first.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "DemoMarket.h"

namespace {

struct Timed {
    double seconds = 0;
    qsizetype lines = 0;
};

// One run of a program to its end, its output read from a pipe; nothing when
// it fails.
std::optional<Timed> timeProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_rows: %s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    const QByteArray out = process.readAllStandardOutput();
    Timed timed;
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timed.lines = out.count('\n');
    return timed;
}

std::optional<Timed> bestOf(int runs, const QString& program, const QStringList& arguments)
{
    std::optional<Timed> best;
    for (int i = 0; i < runs; ++i) {
        const auto timed = timeProgram(program, arguments);
        if (!timed)
            return std::nullopt;
        if (!best || timed->seconds < best->seconds)
            best = timed;
    }
    return best;
}

bool pandasPresent()
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import numpy, pandas")});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString root;
    int runs = 7;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            root = args[i];
    }
    QTemporaryDir temporary;
    if (root.isEmpty()) {
        root = temporary.path() + QStringLiteral("/Velkora");
        std::printf("generating the full demo market in %s ...\n", qPrintable(root));
        std::fflush(stdout);
        if (!demo::generateDemoMarket(root.toStdString(), demo::DemoOptions{})) {
            std::fprintf(stderr, "bench_rows: cannot generate the demo market\n");
            return 1;
        }
    }
    const QString store = root + QStringLiteral("/market.db");
    if (!QFile::exists(store)) {
        std::fprintf(stderr, "bench_rows: no market store in %s\n", qPrintable(root));
        return 1;
    }
    const QString rowsTool = QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-rows");
    const auto rows = bestOf(runs, rowsTool, {QStringLiteral("--data"), root});
    if (!rows)
        return 1;
    std::printf("velkora-rows, every issue, day bars: %.0f ms (best of %d), %lld rows\n", rows->seconds * 1000, runs,
                static_cast<long long>(rows->lines - 1));
    if (!pandasPresent()) {
        std::printf("pandas script: python3 with pandas is not installed (apt-get install python3-pandas)\n");
        return 0;
    }
    const int pandasRuns = std::max(1, std::min(runs, 3));
    const auto pandas =
        bestOf(pandasRuns, QStringLiteral("/usr/bin/python3"), {QStringLiteral(BENCH_ROWS_SCRIPT), store});
    if (!pandas)
        return 1;
    std::printf("pandas script over the same store: %.0f ms (best of %d), %lld rows\n", pandas->seconds * 1000,
                pandasRuns, static_cast<long long>(pandas->lines - 1));
    std::printf("ratio velkora-rows / pandas: 1/%.1f (goal: 1/20 or less)\n", pandas->seconds / rows->seconds);
    return 0;
}
