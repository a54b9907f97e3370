// bench_grid [--rows N]
// The list grid, shown offscreen at a list window's size with its 17 columns:
//  - filling N rows one at a time as the row builder does (RowCount + 1, then
//    17 cells), with the event loop running between rows, against the same
//    loop without a grid; and the same through two blocking hand-offs per row
//    from a thread, against as many empty hand-offs;
//  - moving the current row one row per step through all rows, with the event
//    loop between steps, and driven by a 1 ms timer as the list's scrolling is;
//  - one full repaint of the view, a resize, and the resident memory the rows take.
// Build in Release; prints times and ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "listwin/GridColumns.h"
#include "listwin/GridLayout.h"
#include "listwin/StringGrid.h"
#include "suite/Cp932.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 10000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::max(2, std::atoi(argv[i + 1]));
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
