// bench_grid [--rows N]
// bench_grid --sort [--rows N] [--rounds R]
// The list grid, shown offscreen at a list window's size with its 17 columns:
//  - filling N rows one at a time as the row builder does (RowCount + 1, then
//    17 cells), with the event loop running between rows, against the same
//    loop without a grid; and the same through two blocking hand-offs per row
//    from a thread, against as many empty hand-offs;
//  - moving the current row one row per step through all rows, with the event
//    loop between steps, and driven by a 1 ms timer as the list's scrolling is;
//  - one full repaint of the view, a resize, and the resident memory the rows take.
// With --sort (N default 4,000, R default 31), a ranked list instead, over rows
// with a market's spread of prices, changes and volumes, some without trading:
//  (a) a sort change through ListRanking (change, rate, volume in turn) and the
//      full repaint it causes, forced at once, against (b) a full repaint of the
//      unsorted grid a page further (every row drawn anew, as after a sort) and
//      of the same rows (kept drawings); the goal is (a) within 20 ms;
//  (c) with a sort holding, the row builder writing one row's cells and the
//      placement that follows (ListRanking::apply), against the same writes to
//      an unranked grid.
// Each round measures subject and floor one after the other, in turns, so a
// busy machine weighs on both alike; printed are medians, the 10th to 90th
// percentile, and the median of the rounds' ratios.
// Build in Release; prints times and ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "listwin/GridColumns.h"
#include "listwin/GridLayout.h"
#include "listwin/ListRanking.h"
#include "listwin/StringGrid.h"
#include "listwin/StringGridRows.h"
#include "rows/CellTexts.h"
#include "rows/RiseRate.h"
#include "suite/Cp932.h"
#include "Rounds.h"

using listwin::StringGrid;

namespace {

using Cells = std::vector<QByteArray>;

// Row texts shaped like the row builder's: padded numbers, a market mark, a name.
std::vector<Cells> sampleRows()
{
    const char* names[] = {"極東鉄鋼ホールディングス", "北央電機", "ヴェルコラ食品", "南海化学工業"};
    std::vector<Cells> rows;
    for (int i = 0; i < 100; ++i) {
        const auto number = [i](int base, int width) {
            return QByteArray::number(base + i * 37).rightJustified(width, ' ');
        };
        rows.push_back({QByteArray::number(1 + i % 12).rightJustified(2, '0'), number(1200, 7),
                        QByteArray::number(1 + (i + 5) % 12).rightJustified(2, '0'), number(900, 7),
                        QByteArray::number(1301 + i), suite::cp932(i % 3 ? "東1 " : "東1**"),
                        suite::cp932(names[i % 4]), number(1000, 7), number(1010, 7), number(990, 7), number(1005, 7),
                        number(-50, 6), number(12000, 7), suite::cp932("千株"), number(80, 6),
                        QByteArray::number(i % 3), QByteArray::number(i % 5 == 0)});
    }
    return rows;
}

double elapsedMs(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Lets the pending frame paint.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 40)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

void setUpLikeAListWindow(StringGrid& grid)
{
    const listwin::GridMetrics metrics = listwin::gridMetrics(0);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(metrics.fontPointSize);
    grid.setFont(font);
    grid.setDefaultRowHeight(metrics.defaultRowHeight);
    grid.setDefaultColWidth(metrics.defaultColWidth);
    grid.setColCount(listwin::kGridColumns);
    for (int col = 0; col < listwin::kGridColumns; ++col)
        grid.setColWidths(col, listwin::columnWidth(0, col));
    for (int col = 0; col <= listwin::ColVolumeChange; ++col)
        grid.setCells(col, 0, listwin::headerText(col, 1));
    grid.resize(548, 401);
    grid.show();
    settle();
}

// Two blocking hand-offs per row from a thread, as the row builder makes them.
class Feeder : public QThread {
public:
    Feeder(QObject* target, int rows, std::function<void(int)> addRow, std::function<void(int)> updateRow)
        : target_(target), rows_(rows), addRow_(std::move(addRow)), updateRow_(std::move(updateRow))
    {
    }

protected:
    void run() override
    {
        for (int row = 1; row <= rows_; ++row) {
            QMetaObject::invokeMethod(target_, [this, row] { addRow_(row); }, Qt::BlockingQueuedConnection);
            QMetaObject::invokeMethod(target_, [this, row] { updateRow_(row); }, Qt::BlockingQueuedConnection);
        }
    }

private:
    QObject* target_;
    int rows_;
    std::function<void(int)> addRow_;
    std::function<void(int)> updateRow_;
};

double handOffs(QObject* target, int rows, std::function<void(int)> addRow, std::function<void(int)> updateRow)
{
    Feeder feeder(target, rows, std::move(addRow), std::move(updateRow));
    QEventLoop loop;
    QObject::connect(&feeder, &QThread::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    feeder.start();
    loop.exec();
    feeder.wait();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Moves the current row by one on every tick of a 1 ms precise timer.
double timerSteps(int steps, const std::function<void()>& step)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QEventLoop loop;
    int done = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        step();
        if (++done == steps)
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    ticker.start();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}


// ------------------------------------------------------------------ --sort

// Issues as a market's list shows them: prices from tens of yen to tens of
// thousands, changes within 10 % either way, volumes over five orders of
// magnitude, about 3 % without trading (dashes) and a few ex-rights (cell 17),
// so that every sort moves rows. `day` gives the same issues another day's values.
std::vector<Cells> marketRows(int count, unsigned day)
{
    std::mt19937 random(20240601u + day);
    const auto draw = [&random](int64_t lo, int64_t hi) { return lo + int64_t(random() % uint64_t(hi - lo + 1)); };
    const char* names[] = {"極東鉄鋼ホールディングス", "北央電機", "ヴェルコラ食品", "南海化学工業",
                           "東邦精機",                 "瑞穂海運", "青葉不動産",     "白山薬品"};
    const char* marks[] = {"東1 ", "東1**", "東2 ", "名1 "};
    const int step = std::max(1, 8600 / std::max(count, 1)); // codes in code order, 1301 up
    std::vector<Cells> issues;
    issues.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool noTrade = draw(0, 99) < 3;
        const int64_t close = draw(0, 9) == 0 ? draw(3000, 60000) : draw(30, 4000);
        const int64_t change = close * draw(-1000, 1000) / 10000;
        const bool noChange = draw(0, 199) == 0; // listed today: no previous close
        const int64_t volume = draw(1, 999) * (int64_t(1) << draw(0, 12));
        const int64_t open = close - change + draw(-close / 50, close / 50);
        const int64_t high = std::max(open, close) + draw(0, close / 40);
        const int64_t low = std::max<int64_t>(1, std::min(open, close) - draw(0, close / 40));
        const int64_t volumeChange = draw(-volume, volume);
        const auto price = [noTrade](int64_t v) {
            return noTrade ? QByteArray(rows::kPriceDash) : rows::rightAligned(v, 6);
        };
        const auto month = [&draw] { return QByteArray::number(draw(1, 12)).rightJustified(2, '0'); };
        issues.push_back({month(), rows::rightAligned(high + draw(0, close / 5), 6), month(),
                          rows::rightAligned(std::max<int64_t>(1, low - draw(0, close / 5)), 6),
                          rows::codeText(1301 + i * step), suite::cp932(marks[i % 4]), suite::cp932(names[i % 8]),
                          price(open), price(high), price(low), price(close),
                          noChange ? QByteArray(rows::kPriceDash) : price(change), price(volume),
                          rows::rightAligned(suite::cp932("千株"), 6),
                          noTrade ? QByteArray(rows::kVolumeChangeDash) : rows::rightAligned(volumeChange, 8),
                          QByteArray::number(draw(0, 19) == 0 ? draw(1, 2) : 0),
                          QByteArray::number(draw(0, 49) == 0 ? draw(1, 2) : 0),
                          draw(0, 99) == 0 ? QByteArrayLiteral("3") : QByteArray()});
    }
    return issues;
}

using bench::Spread;
using bench::spreadOf;

std::vector<double> ratios(const std::vector<double>& subject, const std::vector<double>& floor)
{
    std::vector<double> r;
    for (size_t i = 0; i < subject.size() && i < floor.size(); ++i)
        r.push_back(floor[i] > 0 ? subject[i] / floor[i] : 0);
    return r;
}

void printLine(const char* label, const std::vector<double>& ms, double scale, const char* unit)
{
    const Spread s = spreadOf(ms);
    std::printf("  %-44s median %8.3f %s   p10-p90 %8.3f - %8.3f %s\n", label, s.median * scale, unit,
                s.low * scale, s.high * scale, unit);
}

// The stored rows the view rows 1..count show now.
std::vector<int> shownRows(const StringGrid& grid, int count)
{
    std::vector<int> shown;
    for (int v = grid.TopRow(); v < grid.RowCount() && int(shown.size()) < count; ++v)
        shown.push_back(grid.storedRow(v));
    return shown;
}

int sortBench(int rowCount, int rounds)
{
    const std::vector<Cells> today = marketRows(rowCount, 0);
    const std::vector<Cells> tomorrow = marketRows(rowCount, 1);
    int noTrade = 0;
    for (const Cells& cells : today)
        noTrade += cells[10] == rows::kPriceDash;
    std::printf("bench_grid --sort: %d rows (%d without trading), grid %dx%d offscreen, 17 columns, "
                "GridFontNo 0, %d rounds\n\n",
                rowCount, noTrade, 548, 401, rounds);

    StringGrid grid;
    setUpLikeAListWindow(grid);
    StringGrid plain; // (c)'s floor: the same rows, never ranked
    setUpLikeAListWindow(plain);
    for (StringGrid* g : {&grid, &plain}) {
        g->setRowCount(rowCount + 1);
        for (int row = 1; row <= rowCount; ++row)
            for (int col = 0; col < int(today[size_t(row - 1)].size()); ++col)
                g->setCells(col, row, today[size_t(row - 1)][size_t(col)]);
    }
    settle();
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    listwin::ListRanking ranking(grid);
    const rows::RowSort sorts[] = {rows::RowSort(listwin::ColChange, rows::SortDirection::Descending),
                                   rows::RowSort(rows::kRateCell, rows::SortDirection::Descending),
                                   rows::RowSort(listwin::ColVolume, rows::SortDirection::Ascending)};
    const int inView = grid.VisibleRowCount();
    const int pages = std::max(1, (rowCount - inView) / inView);

    // ---- (a) against (b): sort change + repaint, unsorted repaints
    std::vector<double> sortMs, sortOnlyMs, sortPaintMs, freshMs, keptMs;
    int paintsSorted = 0, paintsFresh = 0, paintsKept = 0;
    int fewestMoved = inView;
    for (int round = 0; round < rounds; ++round) {
        const auto subject = [&] {
            const std::vector<int> before = shownRows(grid, inView);
            const int paints = counter.paints;
            QElapsedTimer timer;
            timer.start();
            ranking.setSort(sorts[round % 3]);
            const qint64 sorted = timer.nsecsElapsed();
            grid.viewport()->repaint();
            const qint64 painted = timer.nsecsElapsed();
            paintsSorted += counter.paints - paints;
            sortMs.push_back(double(painted) / 1e6);
            sortOnlyMs.push_back(double(sorted) / 1e6);
            sortPaintMs.push_back(double(painted - sorted) / 1e6);
            // Rows of the view that show another issue than before (the view
            // may have scrolled to keep the current issue: compared as painted).
            const std::vector<int> after = shownRows(grid, inView);
            int moved = 0;
            for (size_t i = 0; i < after.size(); ++i)
                moved += i >= before.size() || after[i] != before[i];
            fewestMoved = std::min(fewestMoved, moved);
            settle();
            ranking.setSort(rows::RowSort()); // back to the list's order, untimed
            settle();
        };
        const auto floors = [&] {
            // A page the grid showed in no earlier round: every row is drawn anew.
            grid.setTopRow(1 + ((round * 7 + 3) % pages) * inView);
            int paints = counter.paints;
            freshMs.push_back(elapsedMs([&] { grid.viewport()->repaint(); }));
            paintsFresh += counter.paints - paints;
            settle();
            paints = counter.paints;
            keptMs.push_back(elapsedMs([&] { grid.viewport()->repaint(); }));
            paintsKept += counter.paints - paints;
            settle();
        };
        if (round % 2 == 0) {
            subject();
            floors();
        } else {
            floors();
            subject();
        }
    }
    std::printf("sort change through ListRanking (change desc, rate desc, volume asc in turn) + full repaint\n");
    printLine("(a) sort + repaint", sortMs, 1, "ms");
    printLine("    of which the sort (ListRanking::setSort)", sortOnlyMs, 1, "ms");
    printLine("    of which the repaint", sortPaintMs, 1, "ms");
    printLine("(b) unsorted repaint, rows drawn anew", freshMs, 1, "ms");
    printLine("(b') unsorted repaint, same rows (kept)", keptMs, 1, "ms");
    std::printf("  median of the rounds' ratios: (a)/(b) %.2f   (a)/(b') %.2f\n",
                spreadOf(ratios(sortMs, freshMs)).median, spreadOf(ratios(sortMs, keptMs)).median);
    std::printf("  paints: (a) %d  (b) %d  (b') %d in %d rounds; at least %d of the %d rows in view "
                "changed issue each round\n",
                paintsSorted, paintsFresh, paintsKept, rounds, fewestMoved, inView);
    const Spread a = spreadOf(sortMs);
    std::printf("  goal: sorting %d rows and repainting within 20 ms: %s (median %.2f ms, p90 %.2f ms)\n\n",
                rowCount, a.median <= 20 ? "holds" : "MISSED", a.median, a.high);
    bench::printValueResult("grid-sort", a, rounds, "ms", bench::Goal::atMost(20));
    std::printf("\n");

    // ---- (c): one row written while a sort holds, then its placement
    ranking.setSort(rows::RowSort(rows::kRateCell, rows::SortDirection::Descending));
    settle();
    listwin::StringGridRows rankedOut(grid);
    listwin::StringGridRows plainOut(plain);
    std::vector<bool> swapped(size_t(rowCount) + 1, false); // stored row holds tomorrow's cells
    std::vector<double> placeMs, writeMs, plainMs;
    int movedRows = 0;
    const auto writeRow = [&](rows::RowGrid& out, int row) {
        const Cells& cells = swapped[size_t(row)] ? today[size_t(row - 1)] : tomorrow[size_t(row - 1)];
        for (int col = 0; col < int(cells.size()); ++col)
            out.setCells(col, row, cells[size_t(col)]);
    };
    for (int round = 0; round < rounds; ++round) {
        const int row = 1 + int((int64_t(round) * 2654435761u) % uint32_t(rowCount));
        const auto ranked = [&] {
            const int viewBefore = grid.viewRow(row);
            QElapsedTimer timer;
            timer.start();
            writeRow(rankedOut, row);
            const qint64 written = timer.nsecsElapsed();
            ranking.apply();
            const qint64 placed = timer.nsecsElapsed();
            placeMs.push_back(double(placed) / 1e6);
            writeMs.push_back(double(written) / 1e6);
            movedRows += grid.viewRow(row) != viewBefore;
            settle();
        };
        const auto unranked = [&] {
            plainMs.push_back(elapsedMs([&] { writeRow(plainOut, row); }));
            settle();
        };
        if (round % 2 == 0) {
            ranked();
            unranked();
        } else {
            unranked();
            ranked();
        }
        swapped[size_t(row)] = !swapped[size_t(row)];
    }
    std::printf("one row's %d cells written by the row builder, ranked by rate desc, then placed\n",
                int(today.front().size()));
    printLine("(c) write + ListRanking::apply()", placeMs, 1000, "us");
    printLine("    of which the writes", writeMs, 1000, "us");
    printLine("    floor: the same writes, no ranking", plainMs, 1000, "us");
    std::printf("  median of the rounds' ratios: %.1f   (the row changed its place in %d of %d rounds)\n",
                spreadOf(ratios(placeMs, plainMs)).median, movedRows, rounds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool sort = false;
    int rows = -1;
    int rounds = 31;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sort") == 0)
            sort = true;
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = std::max(2, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    if (sort)
        return sortBench(rows > 0 ? std::min(rows, 8600) : 4000, rounds);
    if (rows < 0)
        rows = 10000;
    const std::vector<Cells> samples = sampleRows();
    std::printf("bench_grid: %d rows, grid %dx%d offscreen, 17 columns, GridFontNo 0\n\n", rows, 548, 401);

    // ---- fill, event loop between rows
    long sink = 0;
    const double floorFill = elapsedMs([&] {
        for (int row = 1; row <= rows; ++row) {
            for (const QByteArray& cell : samples[size_t(row % 100)])
                sink += cell.size();
            QCoreApplication::processEvents();
        }
    });
    StringGrid grid;
    setUpLikeAListWindow(grid);
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    const long rssBefore = residentKb();
    const double gridFill = elapsedMs([&] {
        for (int row = 1; row <= rows; ++row) {
            grid.setRowCount(grid.RowCount() + 1);
            const Cells& cells = samples[size_t(row % 100)];
            for (int col = 0; col < int(cells.size()); ++col)
                grid.setCells(col, row, cells[size_t(col)]);
            QCoreApplication::processEvents();
        }
    });
    const long rssAfter = residentKb();
    std::printf("fill, event loop between rows\n");
    std::printf("  floor (no grid)        %9.1f ms\n", floorFill);
    std::printf("  grid                   %9.1f ms  %6.2f us/row  ratio %.2f  (%d paints)\n", gridFill,
                gridFill * 1000 / rows, gridFill / floorFill, counter.paints);
    std::printf("  resident memory        %9.1f MB for %d rows (%ld bytes/row)\n\n",
                double(rssAfter - rssBefore) / 1024, rows, (rssAfter - rssBefore) * 1024 / rows);

    // ---- fill through blocking hand-offs from a thread
    QObject mainContext;
    const double floorHandOffs = handOffs(
        &mainContext, rows, [&sink](int row) { sink += row; }, [&sink](int row) { sink -= row; });
    grid.setRowCount(2);
    settle();
    counter.paints = 0;
    const double gridHandOffs = handOffs(
        &mainContext, rows,
        [&](int row) {
            grid.setCells(listwin::ColCode, row, samples[size_t(row % 100)][listwin::ColCode]);
            grid.setRowCount(grid.RowCount() + 1);
        },
        [&](int row) {
            const Cells& cells = samples[size_t(row % 100)];
            for (int col = 0; col < int(cells.size()); ++col)
                grid.setCells(col, row, cells[size_t(col)]);
        });
    std::printf("fill, two blocking hand-offs per row from a thread\n");
    std::printf("  floor (empty hand-offs)%9.1f ms\n", floorHandOffs);
    std::printf("  grid                   %9.1f ms  %6.2f us/row  ratio %.2f  (%d paints)\n\n", gridHandOffs,
                gridHandOffs * 1000 / rows, gridHandOffs / floorHandOffs, counter.paints);

    // ---- the grid's own share: the same calls with no event loop
    grid.setRowCount(2);
    settle();
    const double callsOnly = elapsedMs([&] {
        for (int row = 1; row <= rows; ++row) {
            grid.setRowCount(grid.RowCount() + 1);
            const Cells& cells = samples[size_t(row % 100)];
            for (int col = 0; col < int(cells.size()); ++col)
                grid.setCells(col, row, cells[size_t(col)]);
        }
    });
    std::printf("fill, grid calls only (no event loop)  %9.1f ms  %6.2f us/row\n\n", callsOnly, callsOnly * 1000 / rows);

    // ---- current row, one row per step
    settle();
    grid.setRow(1);
    settle();
    const int last = grid.RowCount() - 1;
    const double floorMove = elapsedMs([&] {
        for (int row = 2; row <= last; ++row) {
            sink += row;
            QCoreApplication::processEvents();
        }
    });
    counter.paints = 0;
    const double gridMove = elapsedMs([&] {
        for (int row = 2; row <= last; ++row) {
            grid.setRow(row);
            QCoreApplication::processEvents();
        }
    });
    const long rssScrolled = residentKb();
    std::printf("current row + 1 per step through %d rows, event loop between steps\n", last - 1);
    std::printf("  floor (no grid)        %9.1f ms  %9.0f steps/s\n", floorMove, (last - 1) / floorMove * 1000);
    std::printf("  grid                   %9.1f ms  %9.0f rows/s  ratio %.2f  (%d paints)\n", gridMove,
                (last - 1) / gridMove * 1000, gridMove / floorMove, counter.paints);

    std::printf("  resident memory after the fills and the pass (texts decoded where painted): +%.1f MB\n\n",
                double(rssScrolled - rssBefore) / 1024);

    const int ticks = std::min(3000, last - 1);
    const double floorTimer = timerSteps(ticks, [&] { ++sink; });
    grid.setRow(1);
    settle();
    int next = 1;
    counter.paints = 0;
    const double gridTimer = timerSteps(ticks, [&] { grid.setRow(++next); });
    std::printf("current row + 1 per tick of a 1 ms precise timer, %d ticks\n", ticks);
    std::printf("  floor (timer only)     %9.1f ms  %9.0f ticks/s\n", floorTimer, ticks / floorTimer * 1000);
    std::printf("  grid                   %9.1f ms  %9.0f rows/s   ratio %.2f  (%d paints)\n\n", gridTimer,
                ticks / gridTimer * 1000, gridTimer / floorTimer, counter.paints);

    // ---- the cost of one full paint of the view, and of a resize
    const int repaints = 200;
    const double full = elapsedMs([&] {
        for (int i = 0; i < repaints; ++i)
            grid.viewport()->repaint();
    });
    std::printf("full repaint of the view (%d visible rows)   %.3f ms\n", grid.VisibleRowCount(), full / repaints);
    const int resizes = 50;
    const double resized = elapsedMs([&] {
        for (int i = 0; i < resizes; ++i) {
            grid.resize(i % 2 ? QSize(548, 401) : QSize(900, 760));
            QCoreApplication::processEvents();
        }
    });
    std::printf("resize with %d rows, painted                 %.3f ms\n", grid.RowCount(), resized / resizes);
    return sink == 42 ? 1 : 0; // keeps the floors' work from being optimised away
}
