// bench_import [--issues N] [--days N] [--keep DIR] [--rounds N]
// Generates one many-issues CSV (Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor; by
// default 4,000 issues x 1,000 trading days, about 4 million rows) in a
// temporary folder and imports it into an empty data folder there, N times
// (default 5), each time after the floor of reading the file and splitting its
// lines into fields without parsing them. Prints the rows per second and the
// median times, the median of the rounds' ratios and its spread; and,
// when python3 with pandas is at hand, what pandas.read_csv needs for the
// same file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "ImportRun.h"
#include "Rounds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the seconds elapsed since start, as a double, on the monotonic clock, so that system
// clock changes do not affect the figures.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Returns count weekdays as YYYYMMDD integers, oldest first, ending on the start day; holidays are
// not skipped.
std::vector<int32_t> tradingDays(int count)
{
    // Weekdays back from 2026-05-29.
    std::vector<int32_t> days;
    int64_t serial = 20602; // 2026-05-29 as days since 1970-01-01
    // Turns a day count since 1970-01-01 into a YYYYMMDD integer by splitting it into 400-year
    // eras of 146097 days and counting years from 1 March.
    auto ymd = [](int64_t z) {
        z += 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const unsigned doe = unsigned(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned d = doy - (153 * mp + 2) / 5 + 1;
        const unsigned m = mp < 10 ? mp + 3 : mp - 9;
        // The year counted from March is one less for January and February, so (m <= 2) adds it
        // back; the result packs as year*10000 + month*100 + day, e.g. 20260529.
        return int32_t((int64_t(yoe) + era * 400 + (m <= 2)) * 10000 + m * 100 + d);
    };
    while (int(days.size()) < count) {
        // Adding 7 keeps a negative remainder in range, and adding 3 sets 1970-01-01 (serial 0) to
        // Thursday = 3; for 20602, 20602 % 7 = 1 and (1 + 10) % 7 = 4, a Friday.
        const int weekday = int(((serial % 7) + 7 + 3) % 7); // 0 = Monday
        if (weekday < 5)
            days.push_back(ymd(serial));
        --serial;
    }
    // Days were gathered newest first, so they are handed back reversed.
    return {days.rbegin(), days.rend()};
}

// Writes the CSV and reports through rows and bytes; returns false when the stream fails.
bool generate(const std::string& path, int issues, int dayCount, int64_t& rows, int64_t& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    const std::vector<int32_t> days = tradingDays(dayCount);
    // Start prices are 100 + (i*7919) % 20000, from 100 to 20099; issue 1 starts at 8019.
    std::vector<double> price(static_cast<size_t>(issues));
    for (int i = 0; i < issues; ++i)
        price[size_t(i)] = 100 + (i * 7919) % 20000;
    std::string chunk;
    char line[160];
    rows = 0;
    // The fixed nonzero seed makes every run write the same file.
    uint64_t state = 88172645463325252ull;
    for (size_t d = 0; d < days.size(); ++d) {
        chunk.clear();
        const int32_t ymd = days[d];
        for (int i = 0; i < issues; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            double& p = price[size_t(i)];
            // state % 2001 - 1000 lies in -1000..1000, so each day moves the price by at most ±2%,
            // never below 10.
            p = std::max(10.0, p * (1 + (double(state % 2001) - 1000) / 50000));
            const double open = std::round(p * 0.995), close = std::round(p);
            // High sits 5 above the larger of open and close, low 5 below the smaller, with 1 as
            // the lowest low.
            const double high = std::max(open, close) + 5, low = std::max(1.0, std::min(open, close) - 5);
            // The format appends a literal 0 after the code, so issue 0 writes 13010; with the cap
            // of 4349 issues the largest code is 1301 + 2*4348 = 9997.
            const int code = 1301 + i * 2;
            // On the middle day (day 500 of 1000) every 97th issue, starting with issue 0, gets
            // AdjFactor 0.5; all other rows get 1.0.
            const bool split = d == days.size() / 2 && i % 97 == 0;
            const int n = std::snprintf(line, sizeof line, "%04d-%02d-%02d,%d0,%.0f,%.0f,%.0f,%.0f,0,0,%llu,%.0f,%s\n",
                                        ymd / 10000, ymd / 100 % 100, ymd % 100, code, open, high, low, close,
                                        (unsigned long long)(1000 + state % 5000000), close * 1000, split ? "0.5" : "1.0");
            // Rows for a day collect in one string and are written with a single write below.
            chunk.append(line, size_t(n));
            ++rows;
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
    }
    out.close();
    // The size is read by reopening the written file at its end.
    bytes = int64_t(std::ifstream(path, std::ios::binary | std::ios::ate).tellg());
    // The stream's state after close tells whether any write or the close failed.
    return bool(out);
}

// The floor: the file mapped as the importer maps it, and every line split
// into fields.
double floorSeconds(const std::string& path, int64_t& fieldsSeen)
{
    // The timing includes opening and mapping the file; a failed open or map returns 0 seconds.
    const auto start = Clock::now();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const uchar* data = file.map(0, file.size());
    if (!data)
        return 0;
    importer::LineReader lines(std::string_view(reinterpret_cast<const char*>(data), size_t(file.size())));
    std::string_view line;
    std::vector<std::string_view> fields;
    fieldsSeen = 0;
    // The fields are only counted, which keeps the split from being skipped as unused work.
    while (lines.next(line)) {
        importer::splitFields(line, fields);
        fieldsSeen += int64_t(fields.size());
    }
    return since(start);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int issues = 4000, days = 1000, rounds = 5;
    std::string keep;
    // Options are read as name/value pairs; an unknown name skips its value, and a last name
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--issues"))
            issues = std::max(1, std::min(4349, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--days"))
            days = std::max(2, std::min(5000, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--keep"))
            keep = argv[i + 1];
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    // With --keep the CSV and the last data folder go to that folder; otherwise they go to the
    // temporary folder, which is removed at exit.
    const std::string folder = keep.empty() ? dir.path().toStdString() : keep;
    const std::string csv = folder + "/prices.csv";
    int64_t rows = 0, bytes = 0;
    auto start = Clock::now();
    if (!generate(csv, issues, days, rows, bytes)) {
        std::fprintf(stderr, "bench_import: cannot write %s\n", csv.c_str());
        return 1;
    }
    std::printf("generated %d issues x %d days: %lld rows, %.1f MB (%.1f s)\n", issues, days, (long long)rows,
                double(bytes) / 1e6, since(start));

    int64_t fields = 0;
    importer::ImportSummary summary;
    int round = 0;
    bool failed = false;
    // Each round imports into an empty data folder of its own, removed after it.
    const auto importSeconds = [&] {
        importer::ImportOptions options;
        // Each round gets its own folder, data-0, data-1 and so on.
        options.dataFolder = folder + "/data-" + std::to_string(round++);
        options.paths = {csv};
        std::string error;
        const auto began = Clock::now();
        // summary is overwritten each round, so the figures printed later are the last round's.
        const int status = importer::runImport(options, summary, error);
        const double whole = since(began);
        // round has already been increased, so with 5 rounds only the fifth call has round ==
        // rounds and keeps its folder.
        if (keep.empty() || round < rounds) // --keep keeps the last one
            QDir(QString::fromStdString(options.dataFolder)).removeRecursively();
        if (status != 0) {
            std::fprintf(stderr, "bench_import: %s\n", error.c_str());
            failed = true;
        }
        return whole;
    };
    const bench::Comparison c =
        bench::runRounds(rounds, [&] { return floorSeconds(csv, fields); }, importSeconds);
    // A failure in any round ends the run with 1 only after all rounds have finished.
    if (failed)
        return 1;
    const double whole = c.subjectFigures().median;
    // Rows per second uses the median time; for example, 4,000,000 rows in 2.00 s gives 2,000,000
    // rows/s.
    std::printf("import: %lld rows, %d issues, %d days in %.2f s (median) = %.0f rows/s (goal: under 10 s)\n",
                (long long)summary.rows, summary.issues, summary.days, whole, double(summary.rows) / whole);
    std::printf("floor: read the file, split every line into fields (%lld fields)\n", (long long)fields);
    bench::printComparison("import against the floor", c, "s", "import", "floor");
    bench::printResult("import-4m", c, bench::Goal::atMost(3), "s");

    QProcess probe;
    probe.start("/usr/bin/python3", {"-c", "import pandas"});
    // Pandas is timed only when importing it succeeds within 30 seconds.
    if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
        QProcess pandas;
        // The file path after -c arrives as sys.argv[1]; the script prints seconds and row count
        // separated by a space.
        pandas.start("/usr/bin/python3",
                     {"-c", "import sys, time, pandas\nt = time.perf_counter()\nframe = pandas.read_csv(sys.argv[1])\n"
                            "print('%.2f %d' % (time.perf_counter() - t, len(frame)))",
                      QString::fromStdString(csv)});
        if (pandas.waitForFinished(300000) && pandas.exitCode() == 0) {
            // value() gives an empty array for a missing part, so short output prints blanks
            // instead of failing.
            const QList<QByteArray> parts = pandas.readAllStandardOutput().trimmed().split(' ');
            std::printf("pandas.read_csv of the same file: %s s (%s rows)\n", parts.value(0).constData(),
                        parts.value(1).constData());
        } else {
            std::printf("pandas.read_csv: did not finish\n");
        }
    } else {
        std::printf("pandas.read_csv: python3 with pandas is not installed (apt-get install python3-pandas)\n");
    }
    return 0;
}
