// bench_print [FILE.pdf]
// Prints a 4,000-row list (small font, the list window's 17 columns, marks,
// limit flags and signed changes on many rows) in colour, all pages with page
// numbers, to one PDF file through the print module, with the print dialog
// answered at once. Prints the pages, the whole time and pages per second
// against the floor of 100 pages in 5 seconds. With a file name the PDF stays
// there; otherwise it goes to a temporary folder that is removed.
// Build in Release.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPrinter>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

#include "Rounds.h"
#include "listwin/GridColumns.h"
#include "listwin/GridLayout.h"
#include "listwin/StringGrid.h"
#include "print/PrintList.h"
#include "print/QtPrintDevice.h"
#include "print/TSectForm.h"
#include "ui_TSectForm.h"

using namespace listwin;

namespace {

// Grid cells hold Windows-31J bytes; the stateless encoder makes each call independent of earlier
// ones.
QByteArray cp932(const QString& text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

void fill(StringGrid& grid, int rows)
{
    const GridMetrics m = gridMetrics(0);
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPointSize(m.fontPointSize);
    grid.setFont(font);
    grid.setDefaultRowHeight(m.defaultRowHeight);
    // Row 0 holds the headers, so the data needs rows + 1 rows.
    grid.setRowCount(rows + 1);
    grid.setColCount(kGridColumns);
    for (int c = 0; c < kGridColumns; ++c) {
        grid.setColWidths(c, columnWidth(0, c));
        grid.setCells(c, 0, headerText(c, 1));
    }
    // Marks and names repeat every four rows through r % 4.
    const QByteArray marks[] = {cp932(QStringLiteral("東**")), cp932(QStringLiteral("東 *")),
                                cp932(QStringLiteral("大*")), cp932(QStringLiteral("名 "))};
    const QByteArray names[] = {cp932(QStringLiteral("極東鉄鋼ホールディングス")), cp932(QStringLiteral("北央電機")),
                                cp932(QStringLiteral("ヴェルコラ食品")), cp932(QStringLiteral("南海化学工業"))};
    for (int r = 1; r <= rows; ++r) {
        // base + r*37 % 900 stays within base..base+899 and is padded to width; for r = 1 and base
        // 1500 the cell is "  1537".
        const auto num = [r](int base, int width) { return QByteArray::number(base + r * 37 % 900).rightJustified(width, ' '); };
        grid.setCells(ColPeriodHighMonth, r, QByteArray::number(1 + r % 12).rightJustified(2, ' '));
        grid.setCells(ColPeriodHigh, r, num(1500, 6));
        grid.setCells(ColPeriodLowMonth, r, QByteArray::number(1 + r * 5 % 12).rightJustified(2, ' '));
        grid.setCells(ColPeriodLow, r, num(700, 6));
        grid.setCells(ColCode, r, QByteArray::number(1300 + r));
        grid.setCells(ColMark, r, marks[r % 4]);
        grid.setCells(ColName, r, names[r % 4]);
        // Each of these columns adds its own column number to the base, so the four columns
        // differ.
        for (int c : {ColOpen, ColHigh, ColLow, ColClose})
            grid.setCells(c, r, num(1000 + c, 6));
        // r % 7 - 3 gives signed changes from -3 to 3.
        grid.setCells(ColChange, r, QByteArray::number(r % 7 - 3).rightJustified(6, ' '));
        grid.setCells(ColVolume, r, num(10, 6));
        grid.setCells(ColUnit, r, "  1000");
        // (r % 5 - 2) * 1.5 gives -3.0 to 3.0 with one decimal.
        grid.setCells(ColVolumeChange, r, QByteArray::number((r % 5 - 2) * 1.5, 'f', 1).rightJustified(6, ' '));
        grid.setCells(ColHighLowFlag, r, QByteArray::number(r % 3));
        // Multiples of 11 get 1, other multiples of 13 get 2, and the rest get 0; row 143 is both
        // and gets 1.
        grid.setCells(ColCloseFlag, r, QByteArray::number(r % 11 == 0 ? 1 : r % 13 == 0 ? 2 : 0));
        // The tags are set only on every 50th, 9th and 8th row; all other rows stay empty.
        grid.setCells(CellAdjustTag, r, r % 50 == 0 ? "3" : "");
        grid.setCells(CellHighYearTag, r, r % 9 == 0 ? "10" : "");
        grid.setCells(CellLowYearTag, r, r % 8 == 0 ? "20" : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Without an X11 or Wayland display the offscreen platform is used, so the benchmark runs
    // headless.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A given file name keeps the PDF; otherwise it goes into the temporary folder, which is
    // removed when main returns.
    const QString pdf = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("bench.pdf");

    StringGrid grid;
    fill(grid, 4000);
    QPrinter printer(QPrinter::HighResolution);
    // Whatever name the print asks for, the output goes to pdf.
    print::QtPrintDevice device(printer, [&pdf](const QString&) { return pdf; }, true);
    app::AppSettings settings;
    settings.PrintLeft = settings.PrintTop = settings.PrintRight = settings.PrintBottom = 10;
    settings.PrintColorFlag = true;
    settings.PrintPageFlag = true;
    print::PrintUi ui;
    // The dialog is shown and answered without an event loop, so no user input is awaited.
    ui.runPrintDialog = [](QDialog& d) {
        d.show();
        auto& f = static_cast<print::TSectForm&>(d);
        f.ui->RadioButton1->setChecked(true);
        return int(QDialog::Accepted);
    };

    QElapsedTimer timer;
    timer.start();
    // The timer covers the whole print call, dialog included.
    const int result = print::PrintList(QStringLiteral("東証1部 日足 (bench)"), grid, settings, device, ui);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qsizetype pages = device.pageCount();
    // A result other than 1 or an empty page count ends the run with 1.
    if (result != 1 || pages == 0) {
        std::fprintf(stderr, "bench_print: the print did not complete\n");
        return 1;
    }
    const double perSecond = pages / seconds;
    std::printf("bench_print: 4000 rows in colour with page numbers to PDF (%d dpi)\n", device.dpiX());
    std::printf("  pages            %lld\n", static_cast<long long>(pages));
    std::printf("  whole print      %.3f s\n", seconds);
    std::printf("  pages per second %.1f (floor 20: 100 pages in 5 s) %s\n", perSecond,
                perSecond >= 20 ? "ok" : "BELOW FLOOR");
    std::printf("  PDF              %s (%lld bytes)%s\n", qPrintable(pdf),
                static_cast<long long>(QFileInfo(pdf).size()), argc > 1 ? "" : ", removed");
    bench::printValueResult("print-pages", perSecond, "pages/s", bench::Goal::atLeast(20));
    // Exits with 2 when the rate is below 20 pages per second, otherwise 0.
    return perSecond >= 20 ? 0 : 2;
}
