// bench_rows [DataRoot] [--runs N]
// Times velkora-rows over a whole market (every issue with data, day bars, the
// CSV read from a pipe) and beside it rows_pandas.py: python3 with sqlite3 and
// pandas computing the same row values from the same store, the two in turn
// over N rounds (default 5). Prints the median times, the median of the
// rounds' ratios and its spread. Without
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
#include <vector>

#include "DemoMarket.h"
#include "Rounds.h"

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
    int runs = 5;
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
    const bench::Goal goal = bench::Goal::atMost(1.0 / 20);
    qsizetype rowLines = 0, pandasLines = 0;
    bool failed = false;
    const auto rowsSeconds = [&] {
        const auto timed = timeProgram(rowsTool, {QStringLiteral("--data"), root});
        failed = failed || !timed;
        rowLines = timed ? timed->lines : 0;
        return timed ? timed->seconds : 0.0;
    };
    if (!pandasPresent()) {
        const bench::Spread alone = bench::spreadOf([&] {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i)
                times.push_back(rowsSeconds() * 1000);
            return times;
        }());
        if (failed)
            return 1;
        std::printf("velkora-rows, every issue, day bars: %.0f ms (median of %d, %.0f-%.0f), %lld rows\n",
                    alone.median, runs, alone.low, alone.high, static_cast<long long>(rowLines - 1));
        std::printf("pandas script: python3 with pandas is not installed (apt-get install python3-pandas)\n");
        bench::printMissing("rows-market", goal, "python3-pandas is not installed");
        return 0;
    }
    const bench::Comparison c = bench::runRounds(
        runs,
        [&] {
            const auto timed =
                timeProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral(BENCH_ROWS_SCRIPT), store});
            failed = failed || !timed;
            pandasLines = timed ? timed->lines : 0;
            return timed ? timed->seconds * 1000 : 0.0;
        },
        [&] { return rowsSeconds() * 1000; });
    if (failed)
        return 1;
    std::printf("velkora-rows, every issue, day bars: %lld rows; pandas script over the same store: %lld rows\n",
                static_cast<long long>(rowLines - 1), static_cast<long long>(pandasLines - 1));
    bench::printComparison("velkora-rows against pandas", c, "ms", "velkora-rows", "pandas");
    std::printf("ratio velkora-rows / pandas: 1/%.1f (goal: 1/20 or less)\n",
                c.ratio().median > 0 ? 1 / c.ratio().median : 0.0);
    bench::printResult("rows-market", c, goal, "ms");
    return 0;
}
