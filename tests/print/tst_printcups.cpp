// Printing through a real CUPS scheduler started by the test: one job per
// print with all pages in order, a refusing queue reported and nothing
// stored, the printer object as the program makes it.
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QtTest>

#include "CupsServer.h"
#include "PrintFixtures.h"
#include "platform/PlainMessageBox.h"
#include "print/PrintList.h"
#include "print/QtPrintDevice.h"
#include "print/SystemPrinter.h"
#include "print/TSectForm.h"
#include "ui_TSectForm.h"

using namespace print;

namespace {

const QString kTitle = QStringLiteral("東証1部 日足");
const QString kQueue = QStringLiteral("a-velkora-pdf"); // first by name: the printer without a default
const QString kRejecting = QStringLiteral("b-velkora-rejecting");
const QString kStopped = QStringLiteral("c-velkora-stopped");

// Stands in for the modal run: it shows the form, picks all pages and reports acceptance.
PrintUi allPages()
{
    PrintUi ui;
    ui.runPrintDialog = [](QDialog& d) {
        d.show();
        static_cast<TSectForm&>(d).ui->RadioButton1->setChecked(true);
        return int(QDialog::Accepted);
    };
    return ui;
}

// Margins of 10 on every side with page numbers on, so each printed page carries the "- n -"
// footer checked below.
app::AppSettings marginsOf10()
{
    app::AppSettings settings;
    settings.PrintLeft = settings.PrintTop = settings.PrintRight = settings.PrintBottom = 10;
    settings.PrintPageFlag = true;
    return settings;
}

} // namespace

class TstPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!printtest::CupsServer::installed())
            QSKIP("needs Debian's cups (./test.sh installs it)");
        // Before anything asks the print system: libcups reads the server once.
        qputenv("CUPS_SERVER", cups_.socketPath().toLocal8Bit());
        QVERIFY2(cups_.start(), qPrintable(cups_.error()));
        // All three queues print to a PDF; the two extra ones are then made to refuse, one by
        // rejecting new jobs and one by being stopped.
        for (const QString& q : {kQueue, kRejecting, kStopped})
            QVERIFY2(cups_.addQueue(q), qPrintable(cups_.error()));
        QVERIFY2(cups_.run(QStringLiteral("cupsreject"), kRejecting), qPrintable(cups_.error()));
        QVERIFY2(cups_.run(QStringLiteral("cupsdisable"), kStopped), qPrintable(cups_.error()));
        // Qt sees exactly the test's queues in name order, which shows the socket set in
        // CUPS_SERVER was picked up.
        QCOMPARE(QPrinterInfo::availablePrinterNames(), (QStringList{kQueue, kRejecting, kStopped}));
        // Text that would otherwise go to a message box is collected instead, so each test can
        // count and read it.
        platform::setPlainMessageHandler([this](const QString& text) { messages_ << text; });
    }
    void init() { messages_.clear(); }
    void cleanupTestCase()
    {
        // The handler is reset before the scheduler stops.
        platform::setPlainMessageHandler({});
        cups_.stop();
    }

    void printerAsTheProgramMakesIt()
    {
        // No default printer: the first one, at its own resolution, in the stored orientation.
        const auto printer = makeSystemPrinter(true);
        QCOMPARE(printer->printerName(), kQueue);
        QCOMPARE(printer->outputFormat(), QPrinter::NativeFormat);
        QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);
        // Above screen resolution: the printer object takes on the queue's own resolution.
        QVERIFY2(printer->logicalDpiX() > 96, qPrintable(QString::number(printer->logicalDpiX())));
        // An empty path callback gives a device that prints to the queue, not to a PDF.
        QtPrintDevice device(*printer, {});
        QVERIFY(!device.printsToPdf());
        QCOMPARE(device.displayName(), kQueue);
        QCOMPARE(device.dpiX(), printer->resolution());
    }

    void onePrintOneJob()
    {
        auto grid = printtest::makeListGrid(150);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(kQueue);
        QtPrintDevice device(printer, {});
        app::AppSettings settings = marginsOf10();
        // The page log only grows, so every line past this count belongs to this print.
        const int logged = int(cups_.pageLog().size());
        QCOMPARE(PrintList(kTitle, *grid, settings, device, allPages()), 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        QVERIFY(cups_.waitForJobs(logged));

        const QStringList jobs = cups_.pageLog().mid(logged);
        QCOMPARE(jobs.size(), 1);
        // The line starts with the queue and carries the title as the job name, so the whole print
        // went out as this one job.
        QVERIFY2(jobs.front().startsWith(kQueue + u' ') && jobs.front().contains(u' ' + kTitle + u' '),
                 qPrintable(jobs.front()));
        const QString pdf = cups_.outputPath(kQueue);
        const QString info = QString::fromUtf8(printtest::runTool("pdfinfo", {pdf}));
        const auto pages = QRegularExpression(QStringLiteral("\\bPages:\\s+(\\d+)\\n")).match(info);
        QVERIFY2(pages.hasMatch(), qPrintable(info));
        const int count = pages.captured(1).toInt();
        QVERIFY(count >= 3);
        // The job's page total equals the PDF's page count, so every page went into that single
        // job.
        QVERIFY2(jobs.front().contains(QStringLiteral(" total %1 ").arg(count)), qPrintable(jobs.front()));
        for (int p = 1; p <= count; ++p) {
            const QString text = QString::fromUtf8(printtest::runTool(
                "pdftotext", {"-f", QString::number(p), "-l", QString::number(p), "-layout", pdf, "-"}));
            // Each page holds the title and its own "- p -" number; the space after 銘柄1 keeps rows
            // 10 to 150 from matching on page 1.
            QVERIFY2(text.contains(kTitle) && text.contains(QStringLiteral("- %1 -").arg(p)), qPrintable(text.left(300)));
            if (p == 1)
                QVERIFY(text.contains(QStringLiteral("銘柄1 ")));
            if (p == count)
                QVERIFY(text.contains(QStringLiteral("銘柄150")));
        }
        // A completed print leaves the page-number flag set.
        QCOMPARE(settings.PrintPageFlag, true);
    }

    void refusingQueue_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::newRow("rejecting jobs") << kRejecting;
        QTest::newRow("stopped") << kStopped;
    }
    // Checking the colour box would store the colour flag as true after a successful print, so a
    // flag still false shows nothing was stored.
    void refusingQueue()
    {
        QFETCH(QString, queue);
        auto grid = printtest::makeListGrid(100);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        QtPrintDevice device(printer, {});
        app::AppSettings settings = marginsOf10();
        settings.PrintPageFlag = false;
        settings.PrintColorFlag = false;
        PrintUi ui = allPages();
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            static_cast<TSectForm&>(d).ui->CheckBox1->setChecked(true);
            return int(QDialog::Accepted);
        };
        const int logged = int(cups_.pageLog().size());
        // Both kinds of refusing queue end the print with 0 and a single message that names the
        // queue.
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 0);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.front().contains(queue), qPrintable(messages_.front()));
        QVERIFY(!settings.PrintColorFlag); // nothing stored
        QVERIFY(cups_.pendingJobs().trimmed().isEmpty()); // nothing left waiting either
        QCOMPARE(int(cups_.pageLog().size()), logged);
    }

    // Printing to a PDF through a device must not leave the shared QPrinter set to file output
    // once that device is gone.
    void aPdfPrintDoesNotStick()
    {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(kQueue);
        auto grid = printtest::makeListGrid(5);
        app::AppSettings settings = marginsOf10();
        {
            // The callback supplies the file path; the device is destroyed at the closing brace,
            // before the printer is used again.
            QtPrintDevice toFile(printer, [&](const QString&) { return dir.filePath("a.pdf"); }, true);
            QCOMPARE(PrintList(kTitle, *grid, settings, toFile, allPages()), 1);
        }
        QVERIFY(QFileInfo::exists(dir.filePath("a.pdf")));
        QtPrintDevice next(printer, {});
        QVERIFY(!next.printsToPdf());
        QCOMPARE(next.displayName(), kQueue);
    }

private:
    printtest::CupsServer cups_;
    QStringList messages_;
};

// QTEST_MAIN creates the application object that QPrinter and the dialogs need.
QTEST_MAIN(TstPrintCups)
#include "tst_printcups.moc"
