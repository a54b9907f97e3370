// bench_update [--issues N] [--years N] [--delay MS] [--rates R,R...] [--scale F] [--rounds N]
// Serves a market of N issues (default 4,000) over N years (default 2) from
// the local stand-in of the data service (127.0.0.1 only).
//
// For each rate R (requests a minute; default 60 and 500, as the Light and
// Premium plans) the stand-in refuses what goes beyond R in any minute, as
// the service does, and the updater, told the plan's rate, backfills an
// empty folder (every day but the last). Printed: the time, the requests,
// the plan's floor (requests / R), the ratio and the 429s the stand-in
// answered. --scale plays every minute shorter, the stand-in's and the
// client's alike (through VELKORA_UPDATE_TIME_SCALE, the updater's testing
// aid); the default 1 is the real pace, 8 minutes for the Light plan.
// The pages hold a whole day of the market, so a day is one request.
//
// Rate 0 is the unlimited stand-in, as before: the backfill and then the
// next evening's one new day, each beside its floor: the same requests
// (calendar, every day's bars, the listed issues) fetched and parsed as many
// at once, without building or writing a store, N rounds (default 3) of
// floor and backfill into an empty folder, floor and new day; printed are the
// medians and the median of the rounds' ratios with its spread. --delay adds
// a latency to every answer. Memory: the process's PSS after each run and its peak
// resident size, and the time of each stage of the new day.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CsvText.h"
#include "Rounds.h"
#include "UpdateRun.h"
#include "tests/support/FakeJQuants.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kKey = "bench-key";

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int32_t ymd(QDate d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

// A field of /proc/self/smaps_rollup or /proc/self/status, in MB.
double procMegabytes(const char* file, const char* field)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The same requests the updater makes for `days`, `parallel` at once, each
// page read into rows and dropped.
double floorRun(const std::string& baseUrl, const std::vector<int32_t>& days, int32_t from, int32_t to, int parallel,
                int64_t& rows)
{
    update::ClientOptions options;
    options.baseUrl = baseUrl;
    options.key = kKey;
    update::ServiceClient client(options);
    const auto start = Clock::now();
    std::atomic<int64_t> total{0};
    std::atomic<size_t> next{0};
    {
        update::Session session;
        std::vector<update::CalendarDay> calendar;
        client.fetchAll(session, "/markets/calendar?from=" + importer::isoDate(from) + "&to=" + importer::isoDate(to),
                        [&](std::string_view bytes, update::PageEnd& end, std::string& e) {
                            return update::readCalendarPage(bytes, calendar, end, e);
                        });
    }
    std::vector<std::thread> workers;
    for (int w = 0; w < parallel; ++w)
        workers.emplace_back([&] {
            update::Session session;
            for (size_t i; (i = next++) < days.size();) {
                update::DayBars bars;
                bars.day = days[i];
                importer::ParseLog log;
                client.fetchAll(session, "/equities/bars/daily?date=" + importer::isoDate(days[i]),
                                [&](std::string_view bytes, update::PageEnd& end, std::string& e) {
                                    return update::readBarsPage(bytes, "bars", bars, log, end, e);
                                });
                total += int64_t(bars.rows.size());
            }
        });
    for (std::thread& t : workers)
        t.join();
    {
        update::Session session;
        std::map<uint16_t, importer::ListedIssue> listed;
        importer::ParseLog log;
        client.fetchAll(session, "/equities/master?date=" + importer::isoDate(days.back()),
                        [&](std::string_view bytes, update::PageEnd& end, std::string& e) {
                            return update::readMasterPage(bytes, "master", listed, log, end, e);
                        });
    }
    rows = total;
    return since(start);
}

testsupport::FakeMarketOptions marketOf(int issues, int years)
{
    testsupport::FakeMarketOptions o;
    o.issues = issues;
    o.lastDay = QDate(2026, 12, 16);
    o.firstDay = o.lastDay.addYears(-years).addDays(1);
    o.letterCodes = true;
    return o;
}

// The backfill through a stand-in that allows `rate` requests a minute, the
// updater paced for the same plan.
int pacedRun(int issues, int years, int delay, int rate, double scale)
{
    testsupport::FakeMarketOptions o = marketOf(issues, years);
    o.pageRows = issues + 10;
    o.requestsPerMinute = rate;
    o.minuteMs = int(60000 * scale);
    testsupport::FakeJQuants server(o, kKey);
    if (!server.start()) {
        std::fprintf(stderr, "bench_update: the local server does not start\n");
        return 1;
    }
    server.delayEach(delay);
    const QList<QDate> trading = server.tradingDays();
    server.setLastPublished(trading[trading.size() - 2]);
    QTemporaryDir dir;
    update::UpdateOptions options;
    options.dataFolder = (dir.path() + "/data").toStdString();
    options.client.baseUrl = server.baseUrl().toStdString();
    options.client.key = kKey;
    options.client.requestsPerMinute = rate;
    options.keyPlace = "bench";
    options.today = ymd(o.lastDay);
    std::vector<std::pair<std::string, Clock::time_point>> stages;
    options.progress = [&](const update::UpdateProgress& p) {
        if (stages.empty() || stages.back().first != p.stage)
            stages.emplace_back(p.stage, Clock::now());
    };
    update::UpdateSummary summary;
    std::string error;
    const auto start = Clock::now();
    const int status = update::runUpdate(options, summary, error);
    const double took = since(start);
    const auto end = Clock::now();
    if (status != 0) {
        std::fprintf(stderr, "bench_update: the backfill at %d a minute failed: %s\n", rate, error.c_str());
        return 1;
    }
    const int requests = server.requests();
    const double floor = double(requests) / rate * 60 * scale;
    std::printf("%4d/min   %4d days %9lld rows  %8.2f s   requests %4d   floor %8.2f s   ratio %5.3f   429s %d\n",
                rate, summary.daysAdded, static_cast<long long>(summary.rows), took, requests, floor, took / floor,
                server.refusedForRate());
    std::string breakdown;
    for (size_t i = 0; i < stages.size(); ++i) {
        const auto until = i + 1 < stages.size() ? stages[i + 1].second : end;
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.2f s", i ? ", " : "", stages[i].first.c_str(),
                      std::chrono::duration<double>(until - stages[i].second).count());
        breakdown += part;
    }
    std::printf("           by stage: %s\n", breakdown.c_str());
    return 0;
}

int unlimitedRuns(int issues, int years, int delay, int rounds)
{
    testsupport::FakeMarketOptions o = marketOf(issues, years);
    testsupport::FakeJQuants server(o, kKey);
    if (!server.start()) {
        std::fprintf(stderr, "bench_update: the local server does not start\n");
        return 1;
    }
    server.delayEach(delay);
    const QList<QDate> trading = server.tradingDays();
    std::vector<int32_t> days;
    for (const QDate& d : trading)
        days.push_back(ymd(d));
    update::UpdateOptions options;
    options.client.baseUrl = server.baseUrl().toStdString();
    options.client.key = kKey;
    options.keyPlace = "bench";
    options.today = ymd(o.lastDay);
    std::printf("bench_update: %d issues, %d trading days, %d ms latency, %d requests at once\n", issues,
                int(days.size()), delay, options.parallel);

    // Rounds of the backfill (every day but the last) into an empty folder of
    // the round's own and then the next evening's one new day on it, each
    // after its floor.
    const std::vector<int32_t> backfillDays(days.begin(), days.end() - 1);
    const std::vector<int32_t> newDay{days.back()};
    bench::Comparison backfill, nextDay;
    update::UpdateSummary backfilled, added;
    double backfillPss = 0, dayPss = 0;
    // Where the last new day's time goes: the moment each stage starts.
    std::vector<std::pair<std::string, Clock::time_point>> stages;
    Clock::time_point end;
    int64_t floorRows = 0;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        options.dataFolder = (dir.path() + "/data").toStdString();
        options.progress = nullptr;
        server.setLastPublished(trading[trading.size() - 2]);
        backfill.floor.push_back(
            floorRun(options.client.baseUrl, backfillDays, days.front(), days.back(), options.parallel, floorRows));
        std::string error;
        auto start = Clock::now();
        if (update::runUpdate(options, backfilled, error) != 0) {
            std::fprintf(stderr, "bench_update: the backfill failed: %s\n", error.c_str());
            return 1;
        }
        backfill.subject.push_back(since(start));
        backfillPss = procMegabytes("/proc/self/smaps_rollup", "Pss:");

        server.setLastPublished(trading.last());
        stages.clear();
        options.progress = [&](const update::UpdateProgress& p) {
            if (stages.empty() || stages.back().first != p.stage)
                stages.emplace_back(p.stage, Clock::now());
        };
        nextDay.floor.push_back(
            floorRun(options.client.baseUrl, newDay, days.back(), days.back(), options.parallel, floorRows));
        start = Clock::now();
        if (update::runUpdate(options, added, error) != 0) {
            std::fprintf(stderr, "bench_update: the new day failed: %s\n", error.c_str());
            return 1;
        }
        nextDay.subject.push_back(since(start));
        end = Clock::now();
        dayPss = procMegabytes("/proc/self/smaps_rollup", "Pss:");
    }
    std::string breakdown;
    for (size_t i = 0; i < stages.size(); ++i) {
        const auto until = i + 1 < stages.size() ? stages[i + 1].second : end;
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.2f s", i ? ", " : "", stages[i].first.c_str(),
                      std::chrono::duration<double>(until - stages[i].second).count());
        breakdown += part;
    }
    std::printf("backfill   %4d days %9lld rows, PSS after it %6.1f MB\n", backfilled.daysAdded,
                static_cast<long long>(backfilled.rows), backfillPss);
    bench::printComparison("backfill against the fetch-and-parse floor", backfill, "s", "backfill", "floor");
    std::printf("new day    %4d days %9lld rows, PSS after it %6.1f MB\n", added.daysAdded,
                static_cast<long long>(added.rows), dayPss);
    bench::printComparison("new day against the fetch-and-parse floor", nextDay, "s", "new day", "floor");
    std::printf("new day by stage (last round): %s\n", breakdown.c_str());
    std::printf("peak resident %.1f MB, requests served %d\n", procMegabytes("/proc/self/status", "VmHWM:"),
                server.requests());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int issues = 4000, years = 2, delay = 0, rounds = 3;
    double scale = 1;
    std::vector<int> rates{60, 500};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (a == "--issues")
            issues = value;
        else if (a == "--years")
            years = value;
        else if (a == "--delay")
            delay = value;
        else if (a == "--rounds")
            rounds = std::max(1, value);
        else if (a == "--scale")
            scale = std::atof(argv[i + 1]);
        else if (a == "--rates") {
            rates.clear();
            for (const QByteArray& r : QByteArray(argv[i + 1]).split(','))
                rates.push_back(r.toInt());
        }
    }
    if (issues < 1 || years < 1 || !(scale > 0) || rates.empty()) {
        std::fprintf(stderr, "usage: bench_update [--issues N] [--years N] [--delay MS] [--rates R,R...] [--scale F] [--rounds N]\n");
        return 2;
    }
    if (scale != 1) {
        // The client reads its time scale here; said so in the output.
        qputenv("VELKORA_UPDATE_TIME_SCALE", QByteArray::number(scale));
        std::printf("bench_update: minutes played %.3g times as long (VELKORA_UPDATE_TIME_SCALE=%g), the floor too\n",
                    scale, scale);
    }
    for (const int rate : rates) {
        if (rate > 0)
            std::printf("bench_update: %d issues, %d years, the stand-in allows %d requests a minute\n", issues, years,
                        rate);
        std::fflush(stdout);
        if ((rate > 0 ? pacedRun(issues, years, delay, rate, scale) : unlimitedRuns(issues, years, delay, rounds)) != 0)
            return 1;
        std::fflush(stdout);
    }
    return 0;
}
