// A list printed to one PDF file, read back: the page count, each page's text
// (title, header, rows, footer), the colours of a page rendered to an image,
// and a ranked list's rows in the order the window shows them.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "PrintFixtures.h"
#include "listwin/ListRanking.h"
#include "listwin/StringGridRows.h"
#include "suite/Cp932.h"
#include "platform/PlainMessageBox.h"
#include "print/PrintList.h"
#include "print/QtPrintDevice.h"
#include "print/TSectForm.h"
#include "quor/issuecode.h"
#include "rows/CellTexts.h"
#include "rows/RiseRate.h"
#include "ui_TSectForm.h"

using namespace print;
using namespace listwin;
using printtest::runTool;

namespace {

// The caption passed to every print. Tests expect it back as the PDF's Title entry and in the
// page-1 text. With ".pdf" added, it is also expected as the suggested file name.
const QString kTitle = QStringLiteral("東証1部 日足");

// Tallies from one scan of a rectangle: the pixels the predicate accepts, and near-white pixels
// counted on their own. One pass can therefore show both a colour and the paper between its
// strokes.
struct Counts {
    int matching = 0;
    int white = 0;
};

// Visits every pixel of rect with both edges included, since QRect's bottom() and right() are the
// last row and column inside it. Each pixel counts once in matching when pred accepts it, and once
// in white when all three channels exceed 240.
template <class Pred>
Counts countPixels(const QImage& image, const QRect& rect, Pred pred)
{
    Counts c;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (pred(px))
                ++c.matching;
            // The white test ignores pred, so a single scan of a cell can count both stroke pixels
            // and the gaps between them.
            if (px.red() > 240 && px.green() > 240 && px.blue() > 240)
                ++c.white;
        }
    return c;
}

// Seven issues in code order as the row builder leaves them: no-trade dashes,
// a new high at the limit, a tie of rates (80/720 and 15/135), a fall.
struct RankedIssue {
    // The fields hold the raw strings the grid stores, padding included, so sorts and filters see
    // them exactly as a loaded list would.
    const char* code;
    const char* close;
    const char* change;
    const char* highLow; // cell 15: 1 new high, 2 new low
    const char* limit;   // cell 16: 1 limit up, 2 limit down
};
// Traced against the sorts below. By change descending, 80, 20, 15, 0, -30, -40 give 130A 1301
// 9984 7203 8001 6758, with the dashed 1332 last. By close ascending, 150, 300, 500, 800, 1000,
// 2000 give 9984 8001 1301 130A 7203 6758, again with 1332 last.
const RankedIssue kRankedIssues[] = {
    {"1301", "   500", "    20", "0", "0"}, {"130A", "   800", "    80", "1", "1"},
    {"1332", "    - ", "    - ", "0", "0"}, {"6758", "  2000", "   -40", "0", "0"},
    {"7203", "  1000", "     0", "0", "0"}, {"8001", "   300", "   -30", "2", "2"},
    {"9984", "   150", "    15", "1", "0"},
};

// The list grid with kRankedIssues in rows 1..7; row r keeps the name "銘柄r".
std::unique_ptr<StringGrid> rankedListGrid()
{
    // Rows are filled from 1, below header row 0, so kRankedIssues[r - 1] lands on grid row r.
    auto grid = printtest::makeListGrid(int(std::size(kRankedIssues)));
    for (int r = 1; r <= int(std::size(kRankedIssues)); ++r) {
        const RankedIssue& issue = kRankedIssues[r - 1];
        // Only the code, close, change and the two flag cells are overwritten. The name and the
        // other cells keep what makeListGrid put there, which lets a test tie each printed name
        // back to its stored row.
        grid->setCells(ColCode, r, issue.code);
        grid->setCells(ColClose, r, issue.close);
        grid->setCells(ColChange, r, issue.change);
        grid->setCells(ColHighLowFlag, r, issue.highLow);
        grid->setCells(ColCloseFlag, r, issue.limit);
    }
    return grid;
}

// The printed rows of pdftotext's layout text, top to bottom: the code and
// the name ("銘柄N") of each, the code read two places before the name (the
// mark "東1" between them).
struct PrintedRows {
    // codes[i] and names[i] come from the same printed line. A row printed with one issue's code
    // and another's name therefore shows up as a mismatched pair.
    QStringList codes;
    QStringList names;
    // Empty when every name token had the expected shape. Otherwise it holds the first offending
    // line, whole, so the failing test can print it.
    QString fault; // a row line not of that shape
};

// Splits the layout text into lines and each line on spaces, dropping empty tokens so column
// padding does not matter. For a line such as "1301   東1   銘柄1   500", the name is token 2, the
// mark token 1 and the code token 0. Several names on one line are each taken, left to right.
PrintedRows printedRows(const QString& text)
{
    // Anchored at both ends, so only a whole token of 銘柄 followed by digits counts. A name such as
    // 赤印銘柄, or a header word, never starts a row.
    static const QRegularExpression name(QStringLiteral("^銘柄\\d+$"));
    PrintedRows rows;
    for (const QString& line : text.split(u'\n')) {
        const QStringList tokens = line.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (!name.match(tokens[i]).hasMatch())
                continue;
            // The i < 2 test comes first, so tokens[i - 1] and tokens[i - 2] are never read before
            // the start of the list.
            if (i < 2 || tokens[i - 1] != QStringLiteral("東1")) {
                rows.fault = line;
                // Returns at the first bad line. The codes and names gathered so far are kept, but
                // the rest of the text is not read.
                return rows;
            }
            rows.codes << tokens[i - 2];
            rows.names << tokens[i];
        }
    }
    return rows;
}

} // namespace

// Each slot prints through QtPrintDevice into a temporary folder and reads the result back with
// the poppler command-line tools. Wherever PrintList is called, PrintUi::runPrintDialog is
// replaced by a lambda that sets the dialog's controls and returns Accepted, so no run waits for a
// user.
class TstPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails the whole run up front with one message, rather than letting each test fail later
        // on empty tool output.
        for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils are needed to read the PDF back");
        // Message boxes are routed into messages_ instead of being shown. A test can then assert
        // that a print raised no box, or exactly one with given text.
        platform::setPlainMessageHandler([this](const QString& text) { messages_ << text; });
    }

    // Cleared before each test function and data row, so messages from one case cannot satisfy or
    // fail another.
    void init() { messages_.clear(); }

    void suggestedName()
    {
        // The caption carries "../" and "/" as a title might. The expected name "_a_b 日足.pdf"
        // shows these are replaced in the file name. The next check shows the full path has no
        // "/../" segment.
        const QString path = QtPrintDevice::suggestedPdfPath(QStringLiteral("../a/b 日足"));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("_a_b 日足.pdf"));
        QVERIFY(!path.contains(QStringLiteral("/../")));
    }

    // A fresh account has no documents folder: the suggestion is a folder
    // that exists, so that the file dialog opens there and the print can go.
    void suggestedFolderExists_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::newRow("home without Documents") << false;
        QTest::newRow("home with Documents") << true;
    }
    void suggestedFolderExists()
    {
        QFETCH(bool, documents);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (documents)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        // HOME is swapped only around the one call and restored before any check. A failing
        // QVERIFY returns from the function, so restoring it first keeps the environment from
        // pointing at the deleted temporary folder.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString path = QtPrintDevice::suggestedPdfPath(kTitle);
        qputenv("HOME", oldHome);
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(path));
        // With Documents present, the suggestion goes there. Without it, the suggestion is HOME
        // itself. In both rows the folder must exist.
        QCOMPARE(folder, documents ? QDir(home.path()).filePath(QStringLiteral("Documents")) : home.path());
        QCOMPARE(QFileInfo(path).fileName(), kTitle + QStringLiteral(".pdf"));
    }

    // A chosen path in a missing folder: the folder is made and the PDF
    // written; when it cannot be made, a box says why and nothing prints.
    void chosenFolderMissing_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("refusal"); // empty: printed
        QTest::newRow("one missing folder") << "new/list.pdf" << "";
        QTest::newRow("two missing folders") << "new/deeper/list.pdf" << "";
        // The third path runs through plain, which the test creates as an ordinary file. Its
        // folders cannot be made, so the single box must name it.
        QTest::newRow("a file where a folder should be") << "plain/sub/list.pdf"
                                                         << "plain はﾌｫﾙﾀﾞではありません";
    }
    void chosenFolderMissing()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            // Created for every data row so all three run against the same folder contents. It is
            // closed at the end of the block, so it is on disk before printing.
            QFile plain(dir.filePath(QStringLiteral("plain")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        const QString path = dir.filePath(relativePath);
        QPrinter printer(QPrinter::ScreenResolution);
        // The chooser ignores the suggestion and returns the row's path.
        QtPrintDevice device(printer, [&](const QString&) { return path; }, true);
        auto grid = printtest::makeListGrid(3);
        app::AppSettings settings;
        PrintUi ui;
        // Accepts the dialog with its controls as they open, so the default settings decide what
        // is printed.
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            return int(QDialog::Accepted);
        };
        messages_.clear();
        const int result = PrintList(kTitle, *grid, settings, device, ui);
        if (refusal.isEmpty()) {
            // A return of 1 means printed, and the PDF must then exist with a page count that
            // pdfinfo can read.
            QCOMPARE(result, 1);
            QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
            QVERIFY(runTool("pdfinfo", {path}).contains("Pages:"));
        } else {
            // On refusal PrintList returns 0, exactly one box appears, no page was counted on the
            // device, and no file is left at the path.
            QCOMPARE(result, 0);
            QCOMPARE(messages_.size(), 1);
            QVERIFY2(messages_.front().contains(refusal), qPrintable(messages_.front()));
            QCOMPARE(device.pageCount(), 0);
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    void pagesTwoToThreeInColour()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath("list.pdf");

        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true); // page pixels from the paper's corner, as the rendered image
        printer.setPageSize(QPageSize(QPageSize::A4));
        QString suggested;
        // Records the suggestion the device hands to the chooser, so the test can check it was
        // built from the caption.
        QtPrintDevice device(printer, [&](const QString& s) {
            suggested = s;
            return pdf;
        });
        QVERIFY(device.printsToPdf());

        app::AppSettings settings;
        // Margins of 10 on every side, matching the {10, 10, 10, 10} passed to
        // ComputePrintGeometry below. This keeps the test's layout arithmetic the same as the one
        // PrintList uses.
        settings.PrintLeft = settings.PrintTop = settings.PrintRight = settings.PrintBottom = 10;
        // Colour and page-number printing are on. The colours are checked in the rendered image
        // and the "- 2 -" footers in the text.
        settings.PrintColorFlag = true;
        settings.PrintPageFlag = true;

        // Where the rows fall, by the module's own arithmetic.
        auto grid = printtest::makeListGrid(1);
        const int refWidth = printtest::widthSum(*grid) + 0; // the flag column counts 0 once printed
        // A one-row grid is enough to learn the geometry, since its column widths are what the
        // computation takes. g is an optional, and the test stops when it is empty.
        const auto g = ComputePrintGeometry({10, 10, 10, 10}, 0, false, refWidth - 0, device.dpiX(), device.dpiY(),
                                            device.pageSize().width());
        QVERIFY(g.has_value());
        // The count the dialog is expected to show in Label5, checked after the print. Requiring
        // more than 10 keeps the marked row (rowsPerPage + 5) on page 2 and the ten extra rows on
        // page 3.
        const int rowsPerPage = RowsPerPageFor(device.pageSize().height(), *g, 16, 1, true);
        QVERIFY(rowsPerPage > 10);
        // Two full pages plus ten rows make three pages. For example, with 50 rows a page there
        // are 110 rows: 51–100 fall on page 2 and 101–110 on page 3.
        grid = printtest::makeListGrid(2 * rowsPerPage + 10); // three pages
        const int marked = rowsPerPage + 5; // the fifth row of page 2
        // The mark text, a "1" in ColCloseFlag and a distinct name go on the one row whose colours
        // are read back from the image.
        grid->setCells(ColMark, marked, printtest::cp932(QStringLiteral("東**")));
        grid->setCells(ColCloseFlag, marked, "1");
        grid->setCells(ColName, marked, printtest::cp932(QStringLiteral("赤印銘柄")));

        QString shownRows;
        PrintUi ui;
        ui.runPrintDialog = [&](QDialog& d) {
            d.show();
            // The dialog PrintList passes is a TSectForm. RadioButton2 with Edit1 = 2 and Edit2 =
            // 3 is the test's page range 2 to 3, so the PDF's page 1 is the list's page 2. Label5
            // is read before anything changes.
            auto& f = static_cast<TSectForm&>(d);
            shownRows = f.ui->Label5->text().trimmed();
            f.ui->RadioButton2->setChecked(true);
            f.ui->Edit1->setText("2");
            f.ui->Edit2->setText("3");
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        QCOMPARE(shownRows, QString::number(rowsPerPage));
        QCOMPARE(QFileInfo(suggested).fileName(), kTitle + QStringLiteral(".pdf"));
        // Only two pages reach the device, because list page 1 is skipped.
        QCOMPARE(device.pageCount(), 2);

        // One file named by the caption, holding both pages.
        const QString info = QString::fromUtf8(runTool("pdfinfo", {pdf}));
        // The \n after the count keeps "Pages: 2" from matching a larger count such as 20.
        QVERIFY2(QRegularExpression(QStringLiteral("\\bPages:\\s+2\\n")).match(info).hasMatch(), qPrintable(info));
        QVERIFY2(QRegularExpression(QStringLiteral("\\bTitle:\\s+") + kTitle + u'\n').match(info).hasMatch(), qPrintable(info));
        const QString page1 = QString::fromUtf8(runTool("pdftotext", {"-f", "1", "-l", "1", "-layout", pdf, "-"}));
        const QString page2 = QString::fromUtf8(runTool("pdftotext", {"-f", "2", "-l", "2", "-layout", pdf, "-"}));
        QVERIFY2(page1.contains(kTitle), qPrintable(page1.left(400)));
        QVERIFY(page1.contains(QStringLiteral("最高値")));
        // PDF page 1 is list page 2, so it starts with row rowsPerPage + 1 and holds the marked
        // row. The trailing space in the next check stops 銘柄N from matching inside a longer name
        // such as 銘柄N0.
        QVERIFY(page1.contains(QStringLiteral("銘柄%1").arg(rowsPerPage + 1))); // the first row of page 2
        QVERIFY(page1.contains(QStringLiteral("赤印銘柄")));
        QVERIFY(!page1.contains(QStringLiteral("銘柄%1 ").arg(rowsPerPage))); // page 1's last row is not printed
        // Footers number the list's pages, not the file's: PDF page 1 shows "- 2 -" and PDF page 2
        // shows "- 3 -".
        QVERIFY(page1.contains(QStringLiteral("- 2 -")));
        QVERIFY(page2.contains(QStringLiteral("- 3 -")));
        // The last row, 2 * rowsPerPage + 10, lands on PDF page 2, the list's page 3.
        QVERIFY(page2.contains(QStringLiteral("銘柄%1").arg(2 * rowsPerPage + 10)));

        const QString prefix = dir.filePath("page");
        // Renders only the first PDF page at 96 dpi into one PNG named prefix + ".png";
        // -singlefile suppresses the page-number suffix. The cell rectangles below are taken from
        // g in pixels, so they rely on g's scale matching this rendering.
        runTool("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix});
        QImage image(prefix + ".png");
        QVERIFY(!image.isNull());

        const double s = g->PrintScale;
        const int step = int(16 * s);
        // The first row sits two row steps below TopPx, under the title and header lines. The
        // marked row is the fifth of its page, index 4. For example, with TopPx 38 and step 16, y
        // = 38 + 16 * 6 = 134.
        const int y = g->TopPx + step * (2 + 4);
        // Adds the scaled widths of every column left of col, counting negative (hidden) widths as
        // 0. It then insets 2 pixels on each side, so the cell outline and neighbouring cells stay
        // out of the counts.
        const auto cellRect = [&](int col) {
            int x = g->LeftPx;
            for (int c = 0; c < col; ++c)
                x += int(std::max(0, grid->ColWidths(c)) * s);
            return QRect(x + 2, y + 2, int(grid->ColWidths(col) * s) - 4, step - 4);
        };
        // The limit-up close on a fuchsia cross-hatch: fuchsia lines with white between them.
        const Counts close = countPixels(image, cellRect(ColClose), [](const QColor& c) {
            return c.red() > 150 && c.blue() > 150 && c.green() < 110;
        });
        // Requiring both fuchsia and white pixels in the same cell tells a cross-hatch from a
        // solid fill, which would leave almost no white.
        QVERIFY2(close.matching >= 10 && close.white >= 10,
                 qPrintable(QStringLiteral("%1 fuchsia, %2 white").arg(close.matching).arg(close.white)));
        // The mark: sign and first "*" red, the second "*" green.
        const Counts red = countPixels(image, cellRect(ColMark), [](const QColor& c) {
            return c.red() > 150 && c.green() < 90 && c.blue() < 90;
        });
        const Counts green = countPixels(image, cellRect(ColMark), [](const QColor& c) {
            return c.green() > 70 && c.green() < 190 && c.red() < 70 && c.blue() < 70;
        });
        QVERIFY2(red.matching >= 5, qPrintable(QString::number(red.matching)));
        QVERIFY2(green.matching >= 2, qPrintable(QString::number(green.matching)));
        // The name of that row in lime; a plain row's close is not hatched.
        QVERIFY(countPixels(image, cellRect(ColName), [](const QColor& c) {
                    return c.green() > 200 && c.red() < 100 && c.blue() < 100;
                }).matching >= 5);
        // One row step down is row rowsPerPage + 6, which has no limit flag. Zero fuchsia pixels
        // there shows the hatch follows the flag, not the column.
        const QRect plainClose = cellRect(ColClose).translated(0, step);
        QCOMPARE(countPixels(image, plainClose, [](const QColor& c) { return c.red() > 150 && c.blue() > 150 && c.green() < 110; }).matching, 0);

        // A completed print stores the flags and orientation.
        QVERIFY(settings.PrintColorFlag);
        QVERIFY(settings.PrintPageFlag);
        QVERIFY(!settings.PrintOrientation);
    }

    void blackTextOnADarkDesktop()
    {
        // A dark theme: light text on dark ground. Paper stays white, so unset text colours print black.
        const QPalette saved = QApplication::palette();
        QPalette dark = saved;
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            dark.setColor(role, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        QApplication::setPalette(dark);

        QTemporaryDir dir;
        const QString pdf = dir.filePath("dark.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QtPrintDevice device(printer, [&](const QString&) { return pdf; }, true);
        auto grid = printtest::makeListGrid(3);
        // The grid gets the dark palette as well. Any text drawn in the widget's own colours would
        // then come out light on the white page.
        grid->setPalette(dark);
        app::AppSettings settings;
        settings.PrintLeft = settings.PrintTop = 10;
        PrintUi ui;
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            // With colour off, text that has no colour of its own must still come out dark.
            static_cast<TSectForm&>(d).ui->CheckBox1->setChecked(false); // monochrome
            return int(QDialog::Accepted);
        };
        const int result = PrintList(kTitle, *grid, settings, device, ui);
        // Restored straight after PrintList and before any check. A failed comparison therefore
        // cannot leave the dark palette on for the tests that follow.
        QApplication::setPalette(saved);
        QCOMPARE(result, 1);

        const QString prefix = dir.filePath("dark");
        runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, prefix});
        const QImage image(prefix + ".png");
        QVERIFY(!image.isNull());
        // Margins {10, 10, 0, 0} follow the left and top of 10 set above. 96 by 96 dpi is the
        // resolution pdftoppm rendered at, so g's pixel positions index the PNG directly.
        const auto g = ComputePrintGeometry({10, 10, 0, 0}, 0, false, printtest::widthSum(*grid), 96, 96,
                                            device.pageSize().width());
        QVERIFY(g.has_value());
        const int step = int(16 * g->PrintScale);
        // A grey level below 100 counts as ink. Light palette text on white paper would fall far
        // above it.
        const auto dark_ = [](const QColor& c) { return qGray(c.rgb()) < 100; };
        // The title line, and the code and name cells of the first row (inside the outlines).
        const QRect title(g->LeftPx, g->TopPx + 1, 200, step - 2);
        int x = g->LeftPx;
        for (int c = 0; c < ColCode; ++c)
            x += int(std::max(0, grid->ColWidths(c)) * g->PrintScale);
        // Starts 2 pixels inside the code column's left edge and reaches 120 pixels right, on the
        // first row two steps below TopPx.
        const QRect codeAndName(x + 2, g->TopPx + 2 * step + 2, 120, step - 4);
        // At least 20 dark pixels in each area means text was inked there. The count is recomputed
        // only for the failure message.
        QVERIFY2(countPixels(image, title, dark_).matching >= 20,
                 qPrintable(QString::number(countPixels(image, title, dark_).matching)));
        QVERIFY2(countPixels(image, codeAndName, dark_).matching >= 20,
                 qPrintable(QString::number(countPixels(image, codeAndName, dark_).matching)));
    }

    void typedNameWithoutExtension()
    {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::ScreenResolution);
        // The chooser returns a name with no extension, as a user might type it.
        QtPrintDevice device(printer, [&](const QString&) { return dir.filePath("list"); }, true);
        auto grid = printtest::makeListGrid(3);
        app::AppSettings settings;
        PrintUi ui;
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 1);
        // The device appends ".pdf": the file exists under that name, and nothing was written
        // under the bare name.
        QVERIFY(QFileInfo::exists(dir.filePath("list.pdf")));
        QVERIFY(!QFileInfo::exists(dir.filePath("list")));
    }

    // Rows of codes with letters print their code cells as the list shows
    // them, each on its issue's line.
    void letterCodeRowsPrint()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath("letters.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QtPrintDevice device(printer, [&](const QString&) { return pdf; }, true);
        // Codes in ascending order, mixing digits and letters. Each is parsed and rendered back
        // with rows::codeText, so the cell holds the list's own text for it.
        const QByteArrayList codes{"1309", "130A", "130C", "1310", "1A00", "2000"};
        auto grid = printtest::makeListGrid(int(codes.size()));
        for (int r = 1; r <= codes.size(); ++r)
            grid->setCells(ColCode, r, rows::codeText(quor::parseIssueCode(codes[r - 1].constData()).code));
        app::AppSettings settings;
        PrintUi ui;
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 1);
        const QStringList lines =
            QString::fromUtf8(runTool("pdftotext", {"-layout", pdf, "-"})).split(u'\n');
        for (int r = 1; r <= codes.size(); ++r) {
            const QString name = QStringLiteral("銘柄%1").arg(r);
            // Finds the first line with row r's name. With six rows, no name is a prefix of
            // another.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(name); });
            QVERIFY2(line != lines.end(), qPrintable(name));
            // The code must be a whole token on that same line. A code printed on a neighbouring
            // row, or run together with other text, fails.
            QVERIFY2(line->split(u' ', Qt::SkipEmptyParts).contains(QString::fromLatin1(codes[r - 1])), qPrintable(*line));
        }
    }

    // The file the user chose to replace stays as it was until the new PDF
    // is whole: a cancelled print leaves it and no part of the new one.
    void replacedFileOnlyWhenWhole_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::newRow("cancelled") << false;
        QTest::newRow("finished") << true;
    }
    void replacedFileOnlyWhenWhole()
    {
        QFETCH(bool, finished);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the user's earlier file");
        }
        // Owner read-write and group read are set before printing. The finished case then checks
        // that the replaced file keeps exactly these bits.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QPrinter printer(QPrinter::ScreenResolution);
        QtPrintDevice device(printer, [&](const QString&) { return path; }, true);
        // Drives the device directly, without PrintList. One page is begun, drawn and ended before
        // the print is either finished or aborted.
        QVERIFY(device.beginPrint(kTitle));
        QPainter* painter = device.beginPage(1);
        QVERIFY(painter);
        painter->drawText(100, 100, QStringLiteral("page 1"));
        QVERIFY(device.endPage());
        if (finished) {
            QVERIFY(device.endPrint());
        } else {
            device.abortPrint();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (finished) {
            QVERIFY(bytes.startsWith("%PDF"));
            // Masks to the owner, group and other bits, leaving out the ReadUser/WriteUser/ExeUser
            // flags that QFile also reports. It then expects the same three bits the old file had.
            const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(file.permissions() & mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        } else {
            // Aborted: the old bytes are untouched.
            QCOMPARE(bytes, QByteArray("the user's earlier file"));
        }
        // Hidden files are included, so a temporary file left beside the target would show. In
        // both rows list.pdf must be the folder's only file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.pdf")});
    }

    void withdrawnAtTheFileChoice()
    {
        QPrinter printer(QPrinter::ScreenResolution);
        // An empty path from the chooser is the withdrawn file choice.
        QtPrintDevice device(printer, [](const QString&) { return QString(); }, true);
        auto grid = printtest::makeListGrid(5);
        app::AppSettings settings;
        settings.PrintLeft = 7;
        PrintUi ui;
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            // The dialog turns colour on, yet the checks below expect PrintColorFlag still false
            // and PrintLeft still 7. A print withdrawn at the file choice stores none of the
            // dialog's changes.
            static_cast<TSectForm&>(d).ui->CheckBox1->setChecked(true);
            return int(QDialog::Accepted);
        };
        messages_.clear();
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 0);
        QVERIFY(messages_.isEmpty()); // withdrawn, not an error
        QVERIFY(!settings.PrintColorFlag);
        QCOMPARE(settings.PrintLeft, 7);
    }

    // A ranked list prints its rows as the window shows them: in the sort's
    // order, only the rows the filter keeps, each row whole (its code with its
    // own name); a selection of view rows prints those rows. Without a ranking
    // (or once it is taken back) the list prints in code order.
    void rankedListPrintsInViewOrder_data()
    {
        QTest::addColumn<int>("sortCell"); // -1 none
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("filterKind");
        QTest::addColumn<bool>("takenBack");  // the ranking set, then set back to none
        QTest::addColumn<int>("selectFrom");  // view rows selected and printed; 0 all
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<QString>("codes");
        // The enums travel as ints because they are QTest data columns, and the test casts them
        // back.
        const int desc = int(rows::SortDirection::Descending);
        const int asc = int(rows::SortDirection::Ascending);
        const int none = int(rows::FilterKind::None);
        QTest::newRow("unranked") << -1 << desc << none << false << 0 << 0
                                  << "1301 130A 1332 6758 7203 8001 9984";
        // A sort and a NewHigh filter are set, then both reset to defaults. The print must fall
        // back to code order, the same as unranked.
        QTest::newRow("ranking taken back") << int(ColChange) << desc << int(rows::FilterKind::NewHigh) << true << 0
                                            << 0 << "1301 130A 1332 6758 7203 8001 9984";
        QTest::newRow("change desc") << int(ColChange) << desc << none << false << 0 << 0
                                     << "130A 1301 9984 7203 8001 6758 1332";
        QTest::newRow("close asc") << int(ColClose) << asc << none << false << 0 << 0
                                   << "9984 8001 1301 130A 7203 6758 1332";
        // Rates are change over (close - change). 130A has 80/720 and 9984 has 15/135, both 1/9,
        // so code order puts 130A first. Then come 1301 at 20/480, 7203 at zero, 6758 at -40/2040
        // and 8001 at -30/330, with the dashed 1332 last.
        QTest::newRow("rate desc, a tie in code order") << int(rows::kRateCell) << desc << none << false << 0 << 0
                                                        << "130A 9984 1301 7203 6758 8001 1332";
        // NewHigh keeps the two rows with "1" in cell 15. With no sort, they stay in code order.
        QTest::newRow("new highs") << -1 << desc << int(rows::FilterKind::NewHigh) << false << 0 << 0 << "130A 9984";
        QTest::newRow("new highs by close asc") << int(ColClose) << asc << int(rows::FilterKind::NewHigh) << false << 0
                                                << 0 << "9984 130A";
        // LimitDown keeps only 8001, the one row with "2" in cell 16.
        QTest::newRow("limit down") << int(ColChange) << desc << int(rows::FilterKind::LimitDown) << false << 0 << 0
                                    << "8001";
        // View rows are 1-based positions in the sorted order 130A 1301 9984 7203 8001 6758 1332,
        // so rows 2 to 4 are 1301 9984 7203.
        QTest::newRow("view rows 2-4 of change desc") << int(ColChange) << desc << none << false << 2 << 4
                                                      << "1301 9984 7203";
    }
    void rankedListPrintsInViewOrder()
    {
        QFETCH(int, sortCell);
        QFETCH(int, direction);
        QFETCH(int, filterKind);
        QFETCH(bool, takenBack);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(QString, codes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath("ranked.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QtPrintDevice device(printer, [&](const QString&) { return pdf; }, true);
        auto grid = rankedListGrid();
        // ListRanking works on the grid itself. Setting a sort or filter gives the grid a view
        // order, which PrintList is expected to follow.
        ListRanking ranking(*grid);
        if (sortCell >= 0)
            ranking.setSort(rows::RowSort(sortCell, rows::SortDirection(direction)));
        ranking.setFilter(rows::RowFilter(rows::FilterKind(filterKind)));
        if (takenBack) {
            // Before being taken back, the grid must have had a view order, so the reset is seen
            // to undo something.
            QVERIFY(grid->hasViewOrder());
            ranking.setSort(rows::RowSort());
            ranking.setFilter(rows::RowFilter());
        }
        // A view order exists only while a sort or a non-zero filter kind is in force and has not
        // been taken back.
        QCOMPARE(grid->hasViewOrder(), !takenBack && (sortCell >= 0 || filterKind != 0));
        if (selectFrom > 0) {
            grid->setRangeSelect(true);
            // Range selection is switched on before a span of view rows is selected.
            grid->selectRows(selectFrom, selectTo);
        }
        app::AppSettings settings;
        PrintUi ui;
        int rangeFrom = 0;
        int rangeTo = 0;
        ui.runPrintDialog = [&](QDialog& d) {
            d.show();
            auto& f = static_cast<TSectForm&>(d);
            // UpDown3 and UpDown4 are read as the dialog opens. With a selection, they must
            // already hold its first and last view rows.
            rangeFrom = f.ui->UpDown3->position();
            rangeTo = f.ui->UpDown4->position();
            if (selectFrom > 0)
                f.ui->RadioButton3->setChecked(true); // the selected rows, as the dialog offers them
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        if (selectFrom > 0) {
            QCOMPARE(rangeFrom, selectFrom);
            QCOMPARE(rangeTo, selectTo);
        }

        // printedRows yields codes in print order, and joining them with spaces compares them to
        // the row's expected list.
        const PrintedRows printed = printedRows(QString::fromUtf8(runTool("pdftotext", {"-layout", pdf, "-"})));
        QVERIFY2(printed.fault.isEmpty(), qPrintable(printed.fault));
        QCOMPARE(printed.codes.join(u' '), codes);
        for (qsizetype i = 0; i < printed.codes.size(); ++i) {
            // Looks the printed code up in kRankedIssues. Its index + 1 is the stored row, whose
            // name must sit on the same line, so a row whose cells came from different stored rows
            // fails.
            const auto issue = std::find_if(std::begin(kRankedIssues), std::end(kRankedIssues), [&](const RankedIssue& k) {
                return printed.codes[i] == QLatin1String(k.code);
            });
            QCOMPARE(printed.names[i], QStringLiteral("銘柄%1").arg(issue - std::begin(kRankedIssues) + 1));
        }
    }

    // A list with its 騰落率 column prints it at the right end, past the
    // hidden stored cells, on every row's line.
    void riseRateColumnPrints()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath("rate.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QtPrintDevice device(printer, [&](const QString&) { return pdf; }, true);
        auto grid = rankedListGrid();
        StringGridRows rowsOut(*grid);
        rowsOut.setRiseRateShown(true); // as the window's option fills it
        // Widens the grid to reach ColRiseRate and hides every column from CellAdjustTag up to it
        // with width -1. The rate column gets a width of 50 and a header in row 0.
        grid->setColCount(ColRiseRate + 1);
        for (int col = CellAdjustTag; col < ColRiseRate; ++col)
            grid->setColWidths(col, -1);
        grid->setColWidths(ColRiseRate, 50);
        grid->setCells(ColRiseRate, 0, suite::cp932("騰落率"));
        app::AppSettings settings;
        PrintUi ui;
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 1);
        const QString text = QString::fromUtf8(runTool("pdftotext", {"-layout", pdf, "-"}));
        QVERIFY(text.contains(QStringLiteral("騰落率")));
        for (int r = 1; r < grid->RowCount(); ++r) {
            const QString code = QString::fromLatin1(grid->Cells(ColCode, r));
            const QString rate = QString::fromLatin1(grid->Cells(ColRiseRate, r)).trimmed();
            // Each row must hold a rate for the printed line to be checked against.
            QVERIFY(!rate.isEmpty());
            const auto lines = text.split(u'\n');
            // Matches the code followed by a space, so the code is not found inside a longer
            // token.
            const auto line = std::find_if(lines.begin(), lines.end(),
                                           [&](const QString& l) { return l.contains(code + QLatin1Char(' ')); });
            QVERIFY2(line != lines.end(), qPrintable(code));
            // The rate must be the last text on its row's line. This shows it printed in the
            // rightmost column and on the same row as its code.
            QVERIFY2(line->trimmed().endsWith(rate), qPrintable(*line + QStringLiteral(" / ") + rate));
        }
    }

    // A ranking over several pages: every page holds the next rows of the
    // view order, and the page count is that of the rows the filter keeps.
    void rankedListOverPages()
    {
        constexpr int kStored = 240;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath("pages.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QtPrintDevice device(printer, [&](const QString&) { return pdf; }, true);
        // Stored row r: code 2000 + r, change r - 100; every third row is a limit up.
        auto grid = printtest::makeListGrid(kStored);
        QStringList expected;
        for (int r = 1; r <= kStored; ++r) {
            grid->setCells(ColCode, r, QByteArray::number(2000 + r));
            // Change cells are right-aligned in six characters like kRankedIssues' changes, and
            // run from -99 to 140.
            grid->setCells(ColChange, r, rows::rightAligned(r - 100, 6));
            grid->setCells(ColCloseFlag, r, r % 3 == 0 ? "1" : "0");
        }
        // Change grows with r, so descending change means descending r. Only multiples of 3 pass
        // LimitUp, giving 80 codes from 2240 down to 2003.
        for (int r = kStored; r >= 1; --r)
            if (r % 3 == 0)
                expected << QString::number(2000 + r);
        ListRanking ranking(*grid);
        ranking.setFilter(rows::RowFilter(rows::FilterKind::LimitUp));
        ranking.setSort(rows::RowSort(ColChange, rows::SortDirection::Descending));
        // Filtering shrinks the grid's rows: RowCount() less the header row equals the 80 kept
        // rows.
        QCOMPARE(grid->RowCount() - 1, int(expected.size()));

        app::AppSettings settings;
        settings.PrintPageFlag = true;
        int rowsPerPage = 0;
        PrintUi ui;
        ui.runPrintDialog = [&](QDialog& d) {
            d.show();
            // Label5's rows-per-page count is what the expected codes are split by.
            rowsPerPage = static_cast<TSectForm&>(d).ui->Label5->text().trimmed().toInt();
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        QVERIFY(rowsPerPage > 0);
        // Ceiling of 80 / rowsPerPage. With 50 rows a page that gives 2 pages: page 1 holds 2240
        // down to 2093, and page 2 the remaining 30 down to 2003.
        const int pages = int((expected.size() + rowsPerPage - 1) / rowsPerPage);
        // At least two pages are needed, or the test would not show later pages continuing the
        // view order.
        QVERIFY2(pages >= 2, qPrintable(QString::number(rowsPerPage)));
        QCOMPARE(device.pageCount(), pages);
        for (int p = 1; p <= pages; ++p) {
            const QString page = QString::number(p);
            const PrintedRows printed =
                printedRows(QString::fromUtf8(runTool("pdftotext", {"-f", page, "-l", page, "-layout", pdf, "-"})));
            QVERIFY2(printed.fault.isEmpty(), qPrintable(printed.fault));
            // mid with a length past the end returns only what is left, so the last page is
            // compared with its shorter remainder.
            QCOMPARE(printed.codes, expected.mid((p - 1) * rowsPerPage, rowsPerPage));
            // Code 2000 + r was stored on row r, whose name is 銘柄r, so the name is derived back
            // from the code.
            for (qsizetype i = 0; i < printed.codes.size(); ++i)
                QCOMPARE(printed.names[i], QStringLiteral("銘柄%1").arg(printed.codes[i].toInt() - 2000));
        }
    }

    // Removes the handler installed in initTestCase, whose lambda captures this.
    void cleanupTestCase() { platform::setPlainMessageHandler({}); }

private:
    // Texts of the message boxes raised since the last init(), in the order they were raised.
    QStringList messages_;
};

// QTEST_MAIN creates the application object that the widgets and palette calls need, then runs
// every private slot in order.
QTEST_MAIN(TstPrintPdf)
#include "tst_printpdf.moc"
