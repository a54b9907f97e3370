// bench_scroll [--rows N] [--seconds S] [--rounds R] [--shot FILE.png]
// A list window (painter on) with N filled rows scrolling forward at
// MilliSecPerRow 1, offscreen unless QT_QPA_PLATFORM says otherwise:
//  - rows per second over S seconds (default 1) alone, with eight other filled lists
//    open and scrolling, and while those eight still load (their rows arrive
//    one per millisecond in main-thread steps, as the row builder hands them
//    over, with their workers held);
//  - one full repaint of a maximised list window on a 1920 x 1080 area, of
//    the same rows again and of a page further each time (every row drawn
//    anew), with the painter and with the grid's standard drawing alone.
// Each figure is taken in R rounds (default 7), each round after its floor (a
// bare 1 ms precise timer, the lists' timers stopped; for the repaints the
// standard drawing alone); printed are the medians and the median of the
// rounds' ratios with its spread.
// Build in Release; prints the figures against the goals (0.95 of the bare
// timer alone, 0.85 with the others). --shot saves the moving list (alone, after its
// first figure) as an image.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <time.h>
#include <memory>
#include <thread>
#include <vector>

#include "listwin/GridColumns.h"
#include "listwin/StandaloneListHost.h"
#include "listwin/TFmChild.h"
#include "Rounds.h"
#include "rows/TDispKabu.h"
#include "suite/Cp932.h"

using namespace listwin;

namespace {

std::atomic<bool> released{false};

// Held workers wait in the store's index call until released.
suite::MarketDataProcedures heldProcedures()
{
    suite::MarketDataProcedures p{};
    p.GetIndexData = [](uint16_t, quor::IndexRecord* record) -> int32_t {
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *record = quor::IndexRecord{};
        return 101;
    };
    return p;
}

// The shared frame stand-in, its store calls held (lists that keep loading).
class BenchHost : public listwin::StandaloneListHost {
public:
    BenchHost() { procedures = heldProcedures(); }
};

// Row texts shaped like the row builder's, with every colour case among them.
std::vector<QByteArray> rowCells(int i)
{
    const auto number = [i](int base, int width) { return QByteArray::number(base + i % 97 * 37).rightJustified(width, ' '); };
    const char* marks[] = {"東1**", "東1 *", "東1*", "東1 "};
    return {QByteArray::number(1 + i % 12).rightJustified(2, ' '), number(1200, 6),
            QByteArray::number(1 + (i + 5) % 12).rightJustified(2, ' '), number(900, 6),
            QByteArray::number(1301 + i), suite::cp932(marks[i % 4]), suite::cp932("ヴェルコラ食品"),
            number(1000, 6), number(1010, 6), number(990, 6), number(1005, 6),
            i % 3 == 0 ? QByteArray("    - ") : QByteArray::number(i % 7 - 3).rightJustified(6, ' '),
            number(12000, 8), suite::cp932("千株"), QByteArray::number(i % 5 - 2).rightJustified(8, ' '),
            QByteArray::number(i % 3), QByteArray::number(i % 11 == 0 ? 1 : i % 13 == 0 ? 2 : 0),
            QByteArray(i % 17 == 0 ? "3" : "0"), QByteArray(i % 4 == 0 ? "10" : "0"), QByteArray(i % 6 == 0 ? "20" : "0")};
}

void fillRow(StringGrid& grid, int row)
{
    const std::vector<QByteArray> cells = rowCells(row);
    for (int col = 0; col < int(cells.size()); ++col)
        grid.setCells(col, row, cells[size_t(col)]);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window whose worker ended at once (no codes), then filled as a loaded list.
TFmChild* loadedList(BenchHost& host, QMdiArea& area, int rows)
{
    host.request.CodeMask.fill(0);
    auto* child = new TFmChild(host);
    area.addSubWindow(child);
    child->show();
    while (child->Worker)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    StringGrid& grid = *child->StringGrid1;
    grid.setRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row)
        fillRow(grid, row);
    return child;
}

// A window whose worker is held; `feed` then hands it one row per tick.
TFmChild* loadingList(BenchHost& host, QMdiArea& area, int code)
{
    host.request.CodeMask.fill(0);
    host.request.CodeMask[size_t(code)] = 1;
    auto* child = new TFmChild(host);
    area.addSubWindow(child);
    child->show();
    return child;
}

void startForward(TFmChild* child, BenchHost& host)
{
    child->StringGrid1->setRow(1);
    child->ScrollState = 1;
    child->Timer1.setInterval(1);
    child->Timer1.start();
    host.setScrollButtons(true, false);
    host.setRegistrationEnabled(false);
}

// The main thread's processor time per row the measured list moved, over
// each round of the current figure: what a frame costs, whatever the rate.
std::vector<double> cpuPerRow;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double rowsPerSecond(TFmChild* child, int seconds)
{
    const int from = child->StringGrid1->Row();
    QElapsedTimer timer;
    timer.start();
    const double cpuFrom = threadCpuSeconds();
    spin(seconds * 1000);
    const double cpu = threadCpuSeconds() - cpuFrom;
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    const int moved = child->StringGrid1->Row() - from;
    if (moved > 0)
        cpuPerRow.push_back(cpu * 1e6 / moved);
    return moved / elapsed;
}

// The floor: ticks per second of a bare 1 ms precise timer on this machine now.
double timerFloor(int seconds)
{
    long ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    timer.start(1);
    spin(seconds * 1000);
    return ticks / (double(clock.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 8000; // more than a full market, so that S seconds at 1 ms never reach the end
    int seconds = 1;
    int rounds = 7;
    QString shot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--shot") == 0)
            shot = QString::fromLocal8Bit(argv[i + 1]);
    }
    std::printf("bench_scroll: %d rows, MilliSecPerRow 1, %d rounds of %d s per figure and floor, platform %s\n\n",
                rows, rounds, seconds, qPrintable(QGuiApplication::platformName()));

    BenchHost host;
    host.appSettings.MilliSecPerRow = 1;
    host.request.CodeCount = rows;
    QMdiArea area;
    area.resize(1280, 900);
    area.show();

    // Each figure in rounds, each round after the floor: the bare timer with
    // every list's timer and the feed stopped.
    std::vector<QTimer*> running;
    const auto bareTimer = [&] {
        for (QTimer* t : running)
            t->stop();
        const double ticks = timerFloor(seconds);
        for (QTimer* t : running)
            t->start();
        return ticks;
    };
    const auto scrollRounds = [&](TFmChild* child, const std::function<void()>& before) {
        cpuPerRow.clear();
        return bench::runRounds(rounds, bareTimer, [&] {
            before();
            startForward(child, host);
            return rowsPerSecond(child, seconds);
        });
    };
    const auto report = [](const char* what, const char* id, const bench::Comparison& c, double goal) {
        bench::printComparison(what, c, "per s", "rows", "bare 1 ms timer ticks");
        bench::printResult(id, c, bench::Goal::atLeast(goal), "per s");
        const bench::Spread cpu = bench::spreadOf(cpuPerRow);
        std::printf("  main thread's processor time per row moved (all lists' work): %.1f us (%.1f-%.1f)\n", cpu.median,
                    cpu.low, cpu.high);
    };

    std::printf("scroll rate, forward, painter on, against a bare 1 ms precise timer\n");
    TFmChild* measured = loadedList(host, area, rows);
    measured->resize(548, 401);
    area.setActiveSubWindow(measured);
    startForward(measured, host);
    spin(200);
    running = {&measured->Timer1};
    report("alone", "scroll-alone", scrollRounds(measured, [] {}), 0.95);
    if (!shot.isEmpty()) {
        // The grid with the current row on a row with colours in view.
        measured->StringGrid1->setRow(measured->StringGrid1->TopRow() + 3);
        measured->grab().save(shot);
    }

    std::vector<TFmChild*> others;
    for (int i = 0; i < 8; ++i) {
        others.push_back(loadedList(host, area, rows));
        startForward(others.back(), host);
    }
    area.setActiveSubWindow(measured);
    running = {&measured->Timer1};
    for (TFmChild* other : others)
        running.push_back(&other->Timer1);
    report("with eight other lists open and moving", "scroll-beside-moving", scrollRounds(measured, [] {}), 0.85);
    for (TFmChild* other : others)
        other->close();
    others.clear();
    spin(100);

    std::vector<TFmChild*> loading;
    for (int i = 0; i < 8; ++i)
        loading.push_back(loadingList(host, area, 1301 + i));
    // The rows the held workers would hand over: one per window per millisecond.
    std::vector<int> filled(loading.size(), 0);
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (size_t i = 0; i < loading.size(); ++i) {
            StringGrid& grid = *loading[i]->StringGrid1;
            const int row = ++filled[i];
            if (row >= grid.RowCount())
                grid.setRowCount(row + 1);
            fillRow(grid, row);
        }
    });
    feed.start(1);
    area.setActiveSubWindow(measured);
    running = {&measured->Timer1, &feed};
    report("while eight other lists load", "scroll-while-loading",
           scrollRounds(measured, [&host] { host.setPrintEnabled(false); }), // loading lists keep print off
           0.85);
    running.clear();
    feed.stop();
    released = true;
    rows::TDispKabu::endAll();
    for (TFmChild* l : loading)
        l->close();
    spin(100);

    std::printf("\npaint cost\n");
    measured->Timer1.stop();
    area.resize(1920, 1080);
    measured->showMaximized();
    spin(100);
    const int repaints = 100;
    StringGrid& grid = *measured->StringGrid1;
    const auto fullRepaint = [&grid] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repaints; ++i)
            grid.viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6 / repaints;
    };
    // The view moves on by a page before each repaint, so that every row is drawn anew.
    const auto pageRepaint = [&grid] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repaints; ++i) {
            grid.setTopRow(1 + (i % 60 + 1) * grid.VisibleRowCount());
            grid.viewport()->repaint();
        }
        return double(timer.nsecsElapsed()) / 1e6 / repaints;
    };
    // The grid's standard drawing alone is the floor; the painter is put back
    // as the list window installs it.
    const auto standardOnly = [&grid](const std::function<double()>& repaint) {
        return [&grid, repaint] {
            grid.setDrawCellHook({});
            return repaint();
        };
    };
    const auto withPainter = [&grid, measured](const std::function<double()>& repaint) {
        return [&grid, measured, repaint] {
            grid.setDrawCellHook([measured](DrawCellArgs& args) { measured->StringGrid1DrawCell(args); });
            return repaint();
        };
    };
    const bench::Comparison full = bench::runRounds(rounds, standardOnly(fullRepaint), withPainter(fullRepaint));
    const bench::Comparison pages = bench::runRounds(rounds, standardOnly(pageRepaint), withPainter(pageRepaint));
    std::printf("  full repaint of a maximised list on 1920 x 1080 (viewport %dx%d, %d rows in view)\n",
                grid.viewport()->width(), grid.viewport()->height(), grid.VisibleRowCount());
    bench::printComparison("    the same rows", full, "ms", "with the painter", "standard drawing only");
    bench::printComparison("    a page further each time (every row drawn anew)", pages, "ms", "with the painter",
                           "standard drawing only");
    return 0;
}
