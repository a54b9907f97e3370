// bench_bars [--rounds N] [DATA_FOLDER]
// Opens the store (the eight Open* calls) and reads the day bars of every
// issue through GetIndexData + GetDayKabuDataEx, on one thread and on two, in
// N rounds (default 15) interleaved with the floor (a day series copied and
// its checksum verified, per issue), and prints the median time per issue and
// the ratio to the floor; then what verifying the checksum of one full day
// series (1000 bars, 14 KB) costs. With a folder argument, DataRoot is pointed
// there through $XDG_DATA_HOME (the folder must be named "Velkora").
#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "DemoStore.h"
#include "Rounds.h"
#include "StoreChecksums.h"
#include "quor/quorstd.h"

namespace {

// Reads codes first..last-1 with a step; returns the issues read.
int readRange(int first, int step, long& checksum)
{
    auto bars = std::make_unique<quor::BarRecord[]>(quor::kDayBars);
    int issues = 0;
    for (int code = first; code < quor::kCodeSpace; code += step) {
        quor::IndexRecord index{};
        if (GetIndexData(uint16_t(code), &index) != 0 || index.DataNo < 1)
            continue;
        uint16_t count = 0;
        if (GetDayKabuDataEx(index.DataNo, bars.get(), &count) == 0 && count > 0)
            checksum += bars[0].Close;
        ++issues;
    }
    return issues;
}

double timed(int threads, int& issues)
{
    std::vector<std::thread> workers;
    std::vector<int> counts(size_t(threads), 0);
    std::vector<long> sums(size_t(threads), 0);
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { counts[size_t(t)] = readRange(t, threads, sums[size_t(t)]); });
    for (auto& w : workers)
        w.join();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    issues = 0;
    for (int c : counts)
        issues += c;
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 15;
    if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) {
        rounds = std::max(1, std::atoi(argv[2]));
        argc -= 2;
        argv += 2;
    }
    if (argc > 1) {
        const QFileInfo folder(QString::fromLocal8Bit(argv[1]));
        if (folder.fileName() != QLatin1String("Velkora") || !folder.isDir()) {
            std::fprintf(stderr, "usage: bench_bars [--rounds N] [.../Velkora]\n");
            return 2;
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.absolutePath()));
    }
    const auto openStart = std::chrono::steady_clock::now();
    if (const int rc = demo::openStoreFiles(); rc != 0) {
        std::fprintf(stderr, "open failed: %d\n", rc);
        return 1;
    }
    const double openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - openStart).count();
    std::printf("open: %.1f ms\n", openMs);

    int issues = 0;
    timed(1, issues); // warm the page cache and the connection pool

    // The floor of a read: the same bytes (a full day series per issue, each
    // from its own place in memory, as the page cache holds them) copied and
    // their checksum verified, on one thread.
    const size_t bytes = size_t(quor::kDayBars) * sizeof(quor::BarRecord);
    std::vector<unsigned char> source(bytes * size_t(issues), 1);
    std::vector<unsigned char> target(bytes);
    uint64_t floorSink = 0;
    const auto floorUs = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < issues; ++i) {
            std::memcpy(target.data(), source.data() + bytes * size_t(i), bytes);
            floorSink += quorstd::barsChecksum(i, target.data(), bytes);
        }
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / std::max(issues, 1);
    };
    const auto readUs = [&](int threads) {
        int read = 0;
        const double us = timed(threads, read);
        return us / std::max(read, 1);
    };
    const std::vector<bench::Comparison> reads =
        bench::runRounds(rounds, floorUs, {[&] { return readUs(1); }, [&] { return readUs(2); }});
    demo::closeStoreFiles();
    std::printf("%d issues, floor: copy and checksum of a day series per issue (sink %llu)\n", issues,
                (unsigned long long)(floorSink & 0xFF));
    bench::printComparison("day bars per issue, 1 thread", reads[0], "us", "read", "floor");
    bench::printComparison("day bars per issue, 2 threads", reads[1], "us", "read", "floor");
    bench::printResult("bars-day", reads[0], bench::Goal::atMost(2), "us");

    // Every bar read verifies its series: the figure to keep near a microsecond.
    std::vector<quor::BarRecord> series(quor::kDayBars);
    for (size_t i = 0; i < series.size(); ++i)
        series[i].Close = uint16_t(i * 7);
    constexpr int kRounds = 100000;
    uint64_t sink = 0;
    double bestHash = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            sink += quorstd::barsChecksum(i, series.data(), series.size() * sizeof(quor::BarRecord));
        bestHash = std::min(bestHash,
                            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("checksum of a %zu-byte series: %.3f us (best of 5, sink %llu)\n",
                series.size() * sizeof(quor::BarRecord), bestHash / kRounds, (unsigned long long)(sink & 0xFF));
    return 0;
}
