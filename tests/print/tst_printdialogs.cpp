// The print dialog and the margin dialog driven without a modal wait, on a
// printer of fixed metrics: counts, ranges, the edits' filter and exit rules,
// the margin changes, and what a print hands back to the settings.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "PrintFixtures.h"
#include "platform/PlainMessageBox.h"
#include "print/PrintList.h"
#include "print/TMarginForm.h"
#include "print/TSectForm.h"
#include "print/UpDown.h"
#include "ui_TMarginForm.h"
#include "ui_TSectForm.h"

using namespace print;
using printtest::FakeDevice;

namespace {

// The title handed to every print in these tests.
const QString kTitle = QStringLiteral("東証1部 日足");

// The runners receive the form as a QDialog; these casts reach its ui and its slots.
TSectForm& sect(QDialog& d) { return static_cast<TSectForm&>(d); }
TMarginForm& marginForm(QDialog& d) { return static_cast<TMarginForm&>(d); }

// Sends focus-out directly, so an edit's exit rule (refill or clamp) runs without moving real
// focus.
void leave(QLineEdit* edit)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
}

// Holds PrintGrid's in/out arguments with these defaults: portrait, right margin off, colour mode
// 0, zero margins, no page numbers and range mode 2, the page range. PrintGrid writes any changes
// back into it, as later checks on margins, portrait and colorMode show.
struct Call {
    int32_t portrait = 1;
    int32_t rightMarginMode = 0;
    int32_t colorMode = 0;
    PrintMargins margins{0, 0, 0, 0};
    bool pageNumbers = false;
    int rangeMode = 2;
};

// Calls PrintGrid with a new colour table sized to the grid, every row including the header, and
// the summed widths of the columns up to the high-low flag; the margin dialog runs modally unless
// a runner is passed.
int printGrid(listwin::StringGrid& grid, FakeDevice& device, Call& c, const DialogRunner& run,
              const DialogRunner& runMargins = runModal)
{
    CellColorTable colors;
    colors.create(grid.ColCount(), grid.RowCount());
    PrintUi ui;
    ui.runPrintDialog = run;
    ui.runMarginDialog = runMargins;
    return PrintGrid(kTitle, grid, grid.RowCount(), c.portrait, c.rangeMode, printtest::widthSum(grid),
                     c.rightMarginMode, c.colorMode, c.margins, c.pageNumbers, colors, device, ui);
}

} // namespace

class TstPrintDialogs : public QObject {
    Q_OBJECT
private slots:
    // The handler is set for each test, because one test removes it and cleanup clears it.
    void init()
    {
        messages_.clear();
        platform::setPlainMessageHandler([this](const QString& text) { messages_ << text; });
    }
    void cleanup() { platform::setPlainMessageHandler({}); }

    // On the default fake page 40 rows fit, and page numbers take one row, leaving 39. So 80 rows
    // need 2 pages at 40, but 79 rows need 3 at 39.
    void counts_data()
    {
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<bool>("pageNumbers");
        QTest::addColumn<QString>("rowsPerPage");
        QTest::addColumn<QString>("pages");
        QTest::newRow("100 rows at 40") << 100 << false << " 40" << "  3";
        QTest::newRow("100 rows at 39") << 100 << true << " 39" << "  3";
        QTest::newRow("80 rows at 40") << 80 << false << " 40" << "  2";
        QTest::newRow("79 rows at 39") << 79 << true << " 39" << "  3";
    }
    // Labels are read while the form is open; returning Rejected makes printGrid give 0 and print
    // nothing.
    void counts()
    {
        QFETCH(int, dataRows);
        QFETCH(bool, pageNumbers);
        QFETCH(QString, rowsPerPage);
        QFETCH(QString, pages);
        auto grid = printtest::makeListGrid(dataRows);
        FakeDevice device;
        Call c;
        c.pageNumbers = pageNumbers;
        QString total, perPage, count, printer, edit2;
        const int result = printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            total = sect(d).ui->Label4->text();
            perPage = sect(d).ui->Label5->text();
            count = sect(d).ui->Label6->text();
            printer = sect(d).ui->Label16->text();
            edit2 = sect(d).ui->Edit2->text();
            return int(QDialog::Rejected);
        });
        QCOMPARE(result, 0);
        // Label4 shows the data rows right-aligned three wide, so 80 reads " 80".
        QCOMPARE(total, QString::asprintf("%3d", dataRows));
        QCOMPARE(perPage, rowsPerPage);
        QCOMPARE(count, pages);
        QCOMPARE(edit2, pages.trimmed()); // the page range opens on all pages
        QCOMPARE(printer, QStringLiteral("Fake printer"));
        QVERIFY(device.printed.isEmpty());
    }

    // Turning page numbers on recounts at once: 80 rows go from 2 pages to 3 at 39 rows per page,
    // and the range end moves up to 3.
    void pageNumbersRecount()
    {
        auto grid = printtest::makeListGrid(80);
        FakeDevice device;
        Call c;
        QStringList counts;
        printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            counts << sect(d).ui->Label6->text();
            sect(d).ui->CheckBox2->click();
            counts << sect(d).ui->Label5->text() << sect(d).ui->Label6->text() << sect(d).ui->Edit2->text();
            return int(QDialog::Rejected);
        });
        QCOMPARE(counts, (QStringList{"  2", " 39", "  3", "3"}));
    }

    // Button3 opens the margin dialog through the runner; once the top margin is set to 0, the
    // counts drop from 5 pages to 3 and the range end follows.
    void marginChangeLowersLastPage()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        c.margins = {0, 30, 0, 0}; // 300 pixels: 21 rows, 5 pages
        QStringList seen;
        printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                seen << sect(d).ui->Label6->text() << sect(d).ui->Edit2->text();
                sect(d).ui->Button3->click();
                seen << sect(d).ui->Label6->text() << sect(d).ui->Edit2->text();
                return int(QDialog::Rejected);
            },
            [](QDialog& d) {
                marginForm(d).ui->Edit2->setText("0");
                return int(QDialog::Accepted);
            });
        QCOMPARE(seen, (QStringList{"  5", "5", "  3", "3"}));
        // Cancelled print: the changed margins still come back to the caller.
        QCOMPARE(c.margins, (PrintMargins{0, 0, 0, 0}));
    }

    // Choosing landscape in the margin dialog drops rows per page from 60 to 26, so 100 rows need
    // 4 pages and accepting prints all four.
    void landscapeFromTheMarginDialog()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        device.portraitPage = QSize(676, 992); // portrait 60 rows; landscape 26
        Call c;
        QStringList seen;
        const int result = printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                seen << sect(d).ui->Label6->text();
                // Calls the form's slot instead of clicking the button; both paths open the margin
                // dialog.
                sect(d).Button3Click();
                seen << sect(d).ui->Label5->text() << sect(d).ui->Label6->text();
                return int(QDialog::Accepted);
            },
            [](QDialog& d) {
                marginForm(d).ui->RadioGroup1Item1->setChecked(true);
                return int(QDialog::Accepted);
            });
        QCOMPARE(seen, (QStringList{"  2", " 26", "  4"}));
        QCOMPARE(result, 1);
        QCOMPARE(device.printed, (QList<int>{1, 2, 3, 4})); // the range's end followed the new last page
        QVERIFY(!device.portrait);
        QCOMPARE(c.portrait, 0);
    }

    // A range end lowered by hand to 1 survives the recount to 4 pages, unlike the earlier case
    // where the end stood on the last page and followed it.
    void loweredRangeEndStays()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        device.portraitPage = QSize(676, 992);
        Call c;
        QString end;
        const int result = printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                sect(d).ui->Edit2->setText("1");
                sect(d).Button3Click();
                end = sect(d).ui->Edit2->text();
                return int(QDialog::Accepted);
            },
            [](QDialog& d) {
                marginForm(d).ui->RadioGroup1Item1->setChecked(true);
                return int(QDialog::Accepted);
            });
        QCOMPARE(end, QStringLiteral("1"));
        QCOMPARE(result, 1);
        QCOMPARE(device.printed, (QList<int>{1}));
    }

    // Top 40 and bottom 30 take 700 of the 672 pixels, so 0 rows and 0 pages fit. After both are
    // set to 0, 40 rows fit per page and the range reopens as 1 to 3.
    void marginsBackFromNoRoom()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        c.margins = {0, 40, 0, 30}; // no room for a row
        QStringList seen;
        const int result = printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                seen << sect(d).ui->Label5->text() << sect(d).ui->Label6->text();
                sect(d).Button3Click();
                seen << sect(d).ui->Label5->text() << sect(d).ui->Edit1->text() << sect(d).ui->Edit2->text();
                return int(QDialog::Accepted);
            },
            [](QDialog& d) {
                marginForm(d).ui->Edit2->setText("0");
                marginForm(d).ui->Edit4->setText("0");
                return int(QDialog::Accepted);
            });
        QCOMPARE(seen, (QStringList{"  0", "  0", " 40", "1", "3"}));
        QCOMPARE(result, 1);
        QCOMPARE(device.printed, (QList<int>{1, 2, 3}));
    }

    // Selecting rows 5 to 9 presets the row-range up-downs, while page range stays the checked
    // choice: its edits stay enabled and the row edits stay disabled.
    void selectionPresetsRowRange()
    {
        auto grid = printtest::makeListGrid(100);
        grid->setRangeSelect(true);
        grid->selectRows(5, 9);
        FakeDevice device;
        Call c;
        QList<int> positions;
        bool pageRange = false, rowRange = false, pageEdits = false, rowEdits = true;
        printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            auto& f = sect(d);
            positions << f.ui->UpDown3->position() << f.ui->UpDown4->position() << f.ui->UpDown1->position()
                      << f.ui->UpDown2->position();
            pageRange = f.ui->RadioButton2->isChecked();
            rowRange = f.ui->RadioButton3->isChecked();
            pageEdits = f.ui->Edit1->isEnabled() && f.ui->Edit2->isEnabled();
            rowEdits = f.ui->Edit3->isEnabled() || f.ui->Edit4->isEnabled();
            return int(QDialog::Rejected);
        });
        QCOMPARE(positions, (QList<int>{5, 9, 1, 3}));
        QVERIFY(pageRange);
        QVERIFY(!rowRange);
        QVERIFY(pageEdits);
        QVERIFY(!rowEdits);
    }

    // Range mode 1 enables no edit, 2 the page edits and 3 the row edits; any other value enables
    // none.
    void radioButtonsEnableTheirEdits_data()
    {
        QTest::addColumn<int>("rangeMode");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("all pages") << 1 << QList<bool>{false, false, false, false};
        QTest::newRow("page range") << 2 << QList<bool>{true, true, false, false};
        QTest::newRow("row range") << 3 << QList<bool>{false, false, true, true};
        QTest::newRow("other value") << 9 << QList<bool>{false, false, false, false};
    }
    void radioButtonsEnableTheirEdits()
    {
        QFETCH(int, rangeMode);
        QFETCH(QList<bool>, enabled);
        auto grid = printtest::makeListGrid(10);
        FakeDevice device;
        Call c;
        c.rangeMode = rangeMode;
        QList<bool> got;
        QColor disabledBackground;
        printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            auto& f = sect(d);
            for (QLineEdit* e : {f.ui->Edit1, f.ui->Edit2, f.ui->Edit3, f.ui->Edit4})
                got << e->isEnabled();
            // A disabled edit is painted with the application's button colour as its base.
            disabledBackground = f.ui->Edit4->palette().color(QPalette::Base);
            return int(QDialog::Rejected);
        });
        QCOMPARE(got, enabled);
        if (!enabled.last())
            QCOMPARE(disabledBackground, QApplication::palette().color(QPalette::Button));
    }

    // Edit1 takes at most 5 digits and drops letters. On leaving, an empty edit refills with the
    // up-down's position, and Edit2's 9999 is clamped to the 3 pages.
    void digitFilterAndExit()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        QStringList seen;
        printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            auto& f = sect(d);
            QLineEdit* e = f.ui->Edit1;
            e->selectAll();
            QTest::keyClicks(e, "12a345");
            seen << e->text();
            QTest::keyClicks(e, "6");
            seen << e->text(); // a sixth digit is dropped
            e->selectAll();
            QTest::keyClicks(e, "7");
            seen << e->text(); // a digit over the selected five replaces them
            QTest::keyClick(e, Qt::Key_Backspace);
            leave(e);
            seen << e->text(); // empty: the up-down's position
            f.ui->Edit2->setText("9999");
            leave(f.ui->Edit2);
            seen << f.ui->Edit2->text();
            f.ui->Edit2->setText("0");
            leave(f.ui->Edit2);
            seen << f.ui->Edit2->text(); // no lower bound
            return int(QDialog::Rejected);
        });
        QCOMPARE(seen, (QStringList{"12345", "12345", "7", "1", "3", "0"}));
    }

    void numberEdits_data()
    {
        QTest::addColumn<bool>("marginDialog");
        QTest::newRow("print dialog") << false;
        QTest::newRow("margin dialog") << true;
    }
    // Runs the same keystrokes on both dialogs; only the edit length and the clamp on leaving
    // differ.
    void numberEdits()
    {
        QFETCH(bool, marginDialog);
        // Delivers text the way an input method commits it, without key events.
        const auto commit = [](QLineEdit* e, const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(e, &event);
        };
        QStringList seen;
        // First records, for each edit, "1" when input methods are off and the digits-only hint is
        // set.
        const auto edit = [&](QLineEdit* e, const QList<QLineEdit*>& all) {
            for (QLineEdit* each : all)
                seen << QString::number(!each->testAttribute(Qt::WA_InputMethodEnabled)
                                        && each->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
            e->setFocus();
            e->selectAll();
            commit(e, QStringLiteral("１０")); // an input method's full-width commit
            seen << e->text();
            // Home and Delete turn "10" into "0". End then "3" gives "03", two Lefts put the
            // cursor before the 0, and Delete leaves "3".
            QTest::keyClick(e, Qt::Key_Home);
            QTest::keyClick(e, Qt::Key_Delete);
            seen << e->text();
            QTest::keyClick(e, Qt::Key_End);
            QTest::keyClicks(e, "3");
            QTest::keyClick(e, Qt::Key_Left);
            QTest::keyClick(e, Qt::Key_Left);
            QTest::keyClick(e, Qt::Key_Delete);
            seen << e->text();
            QTest::keyClick(e, Qt::Key_End);
            commit(e, QStringLiteral("ａ１２３４５６"));
            seen << e->text(); // letters dropped, digits up to the edit's length
            leave(e);
            seen << e->text();
        };
        if (marginDialog) {
            PrintMargins m{10, 20, 30, 40};
            int32_t rmode = 1, portrait = 1;
            EditMargins(m, rmode, portrait, nullptr, [&](QDialog& d) {
                d.show();
                auto& f = marginForm(d);
                edit(f.ui->Edit1, {f.ui->Edit1, f.ui->Edit2, f.ui->Edit3, f.ui->Edit4});
                return int(QDialog::Rejected);
            });
            // Margin edits hold 3 characters, so "3" plus the committed digits gives "312", and
            // leaving clamps it to the 100 maximum.
            QCOMPARE(seen, (QStringList{"1", "1", "1", "1", "10", "0", "3", "312", "100"}));
        } else {
            auto grid = printtest::makeListGrid(100);
            FakeDevice device;
            Call c;
            printGrid(*grid, device, c, [&](QDialog& d) {
                d.show();
                auto& f = sect(d);
                edit(f.ui->Edit1, {f.ui->Edit1, f.ui->Edit2, f.ui->Edit3, f.ui->Edit4});
                return int(QDialog::Rejected);
            });
            // Page edits hold 5 characters, giving "31234", which leaving clamps to the 3 pages.
            QCOMPARE(seen, (QStringList{"1", "1", "1", "1", "10", "0", "3", "31234", "3"}));
        }
    }

    // The grid is destroyed while the print dialog is open; the dialog hides itself, and later
    // clicks on page numbers and margins lead to no printing.
    void listClosedWhileTheDialogIsOpen()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        bool closed = false;
        const int result = printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                grid.reset(); // the list window went (an exit that waited for its worker)
                closed = !d.isVisible();
                sect(d).ui->CheckBox2->click();
                sect(d).Button3Click();
                return int(QDialog::Accepted);
            },
            [](QDialog&) { return int(QDialog::Accepted); });
        QVERIFY(closed);
        QCOMPARE(result, 0);
        QVERIFY(device.printed.isEmpty());
    }

    // A zero-delay timer destroys the grid on the first event pass, which comes while pages are
    // going out. Printing stops short of all 25 pages with one abort and one message, and the
    // orientation is not stored.
    void listClosedWhilePagesGoOut()
    {
        auto grid = printtest::makeListGrid(1000);
        FakeDevice device;
        app::AppSettings settings;
        QObject context; // the timer goes with the test
        PrintUi ui;
        ui.runPrintDialog = [&](QDialog& d) {
            d.show();
            QTimer::singleShot(0, &context, [&grid] { grid.reset(); });
            sect(d).ui->RadioButton1->setChecked(true);
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 0);
        QVERIFY(!grid);
        QVERIFY(device.printed.size() < 25);
        QCOMPARE(device.printsAborted, 1);
        QCOMPARE(messages_.size(), 1);
        QVERIFY(!settings.PrintOrientation);
    }

    // The timer fires on the first event pass after printing starts: only page 1 was begun, the
    // print is aborted and never ended, and the checked page-number box is not stored.
    void cancelFromTheProgressDialog()
    {
        auto grid = printtest::makeListGrid(1000); // 25 pages
        FakeDevice device;
        app::AppSettings settings;
        settings.PrintPageFlag = false;
        bool found = false;
        QObject context;
        PrintUi ui;
        ui.runPrintDialog = [&](QDialog& d) {
            d.show();
            QTimer::singleShot(0, &context, [&found] {
                // Searches the top-level widgets, because the progress dialog is created inside
                // PrintList.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
                        found = true;
                        progress->cancel();
                    }
            });
            sect(d).ui->RadioButton1->setChecked(true);
            sect(d).ui->CheckBox2->setChecked(true);
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 0);
        QVERIFY(found);
        QVERIFY(!device.printed.isEmpty());
        QCOMPARE(device.printed, (QList<int>{1}));
        QCOMPARE(device.printsAborted, 1);
        QCOMPARE(device.printsEnded, 0);
        QVERIFY(messages_.isEmpty()); // the user's own choice
        QVERIFY(!settings.PrintPageFlag);
    }

    // With the handler removed, messages appear as real message boxes; a 10 ms poll closes each
    // visible one and records its icon and text.
    void printerErrorInAnErrorBox()
    {
        platform::setPlainMessageHandler({});
        auto grid = printtest::makeListGrid(10);
        FakeDevice device;
        device.failAtPage = true;
        Call c;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    icon = box->icon();
                    text = box->text();
                    box->done(QMessageBox::Ok);
                }
        });
        poll.start(10);
        const int result = printGrid(*grid, device, c, [](QDialog& d) {
            d.show();
            return int(QDialog::Accepted);
        });
        QCOMPARE(result, 0);
        QCOMPARE(text, QStringLiteral("printer gone"));
        QCOMPARE(icon, QMessageBox::Critical);
    }

    // Colour modes 0 and 1 show the box, and unchecking it gives 0; any other mode hides the box
    // and comes back unchanged.
    void colourBox_data()
    {
        QTest::addColumn<int>("colorMode");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("uncheck");
        QTest::addColumn<int>("after");
        QTest::newRow("0 stays 0") << 0 << true << false << 0;
        QTest::newRow("1 unchecked gives 0") << 1 << true << true << 0;
        QTest::newRow("other value hides the box and stays") << 5 << false << false << 5;
    }
    void colourBox()
    {
        QFETCH(int, colorMode);
        QFETCH(bool, visible);
        QFETCH(bool, uncheck);
        QFETCH(int, after);
        auto grid = printtest::makeListGrid(10);
        FakeDevice device;
        Call c;
        c.colorMode = colorMode;
        // Starts opposite to the expected value, so a runner that never ran fails the comparison.
        bool shown = !visible;
        const int result = printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            shown = sect(d).ui->CheckBox1->isVisible();
            if (uncheck)
                sect(d).ui->CheckBox1->setChecked(false);
            return int(QDialog::Accepted);
        });
        QCOMPARE(result, 1);
        QCOMPARE(shown, visible);
        QCOMPARE(c.colorMode, after);
    }

    // 100 rows at 40 per page make 3 pages. A reversed page range is swapped, and a row range
    // prints the pages that hold its rows: row 11 is on page 1 and row 60 on page 2.
    void printedPages_data()
    {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("printed");
        QTest::newRow("all pages") << 1 << "" << "" << QList<int>{1, 2, 3};
        QTest::newRow("pages 2 to 3") << 2 << "2" << "3" << QList<int>{2, 3};
        QTest::newRow("reversed 3 to 1") << 2 << "3" << "1" << QList<int>{1, 2, 3};
        QTest::newRow("row range of 5 rows") << 3 << "5" << "9" << QList<int>{1};
        QTest::newRow("rows over two pages") << 3 << "60" << "11" << QList<int>{1, 2};
    }
    void printedPages()
    {
        QFETCH(int, radio);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, printed);
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        const int result = printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            auto& f = sect(d);
            // Radio 1 is all pages, 2 the page range and 3 the row range; only the chosen range's
            // edits are filled in.
            QRadioButton* buttons[] = {f.ui->RadioButton1, f.ui->RadioButton2, f.ui->RadioButton3};
            buttons[radio - 1]->setChecked(true);
            if (radio == 2) {
                f.ui->Edit1->setText(from);
                f.ui->Edit2->setText(to);
            } else if (radio == 3) {
                f.ui->Edit3->setText(from);
                f.ui->Edit4->setText(to);
            }
            return int(QDialog::Accepted);
        });
        QCOMPARE(result, 1);
        QCOMPARE(device.printed, printed);
        QCOMPARE(device.printsEnded, 1);
    }

    void rowRangePageHoldsTitleHeaderAndRows()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            sect(d).ui->RadioButton3->setChecked(true);
            sect(d).ui->Edit3->setText("5");
            sect(d).ui->Edit4->setText("9");
            return int(QDialog::Accepted);
        });
        QCOMPARE(device.pages.size(), size_t(1));
        // Scale 1, row height 16: title line, header row and 5 rows are outlined below y 16;
        // the grid line under the fifth row is at 16 * 7 - 1 and nothing is drawn below it.
        const QImage& page = device.pages.front();
        // True when any pixel in row y is darker than mid-grey.
        const auto darkInRow = [&page](int y) {
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    return true;
            return false;
        };
        QVERIFY(darkInRow(16));
        QVERIFY(darkInRow(16 * 7 - 1));
        for (int y = 16 * 7 + 1; y < page.height(); ++y)
            QVERIFY2(!darkInRow(y), qPrintable(QString::number(y)));
    }

    // The form shows its notice and disables Print; accepting anyway prints nothing, returns 0 and
    // reports one message.
    void noRoomForARow()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        Call c;
        c.margins = {0, 40, 0, 30}; // 700 of 672 pixels
        bool notice = false, printEnabled = true;
        QString pages;
        const int result = printGrid(*grid, device, c, [&](QDialog& d) {
            d.show();
            // The notice counts only when it is both visible and has text.
            notice = sect(d).ui->LabelNoRoom->isVisible() && !sect(d).ui->LabelNoRoom->text().isEmpty();
            printEnabled = sect(d).ui->Button1->isEnabled();
            pages = sect(d).ui->Label6->text();
            return int(QDialog::Accepted); // even so: nothing prints
        });
        QVERIFY(notice);
        QVERIFY(!printEnabled);
        QCOMPARE(pages, QStringLiteral("  0"));
        QCOMPARE(result, 0);
        QVERIFY(device.printed.isEmpty());
        QCOMPARE(messages_.size(), 1);
    }

    // Every beginPage fails: the device's error text reaches the message handler, the print is
    // aborted, and the colour flag, unchecked in the dialog, keeps its stored value.
    void printerErrorEndsThePrint()
    {
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        device.failAtPage = true;
        app::AppSettings settings;
        settings.PrintLeft = 0;
        settings.PrintTop = 0;
        settings.PrintColorFlag = true;
        const app::AppSettings before = settings;
        PrintUi ui;
        ui.runPrintDialog = [](QDialog& d) {
            d.show();
            sect(d).ui->CheckBox1->setChecked(false);
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 0);
        QCOMPARE(messages_, QStringList{QStringLiteral("printer gone")});
        QCOMPARE(settings.PrintColorFlag, before.PrintColorFlag);
        QCOMPARE(device.printsAborted, 1); // withdrawn: the print system gets nothing
        QCOMPARE(device.printsEnded, 0);
    }

    // The margin dialog sets left to 5 and bottom to 6, turns the right margin on and picks
    // landscape, while the print dialog checks page numbers and colour.
    void settingsAfterPrint_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("cancel after a margin change stores nothing") << false;
        QTest::newRow("a completed print stores them") << true;
    }
    void settingsAfterPrint()
    {
        QFETCH(bool, print);
        auto grid = printtest::makeListGrid(20);
        FakeDevice device;
        app::AppSettings settings;
        settings.PrintLeft = 1;
        settings.PrintTop = 2;
        settings.PrintRight = 3;
        settings.PrintBottom = 4;
        settings.PrintPageFlag = false;
        PrintUi ui;
        ui.runPrintDialog = [print](QDialog& d) {
            d.show();
            sect(d).ui->CheckBox2->setChecked(true);
            sect(d).ui->CheckBox1->setChecked(true);
            sect(d).Button3Click();
            return int(print ? QDialog::Accepted : QDialog::Rejected);
        };
        ui.runMarginDialog = [](QDialog& d) {
            auto& m = marginForm(d);
            m.ui->Edit1->setText("5");
            m.ui->Edit4->setText("6");
            m.ui->CheckBox1->setChecked(true);
            m.ui->RadioGroup1Item1->setChecked(true);
            return int(QDialog::Accepted);
        };
        // Only a completed print copies dialog state into the settings; a cancel keeps 1, 2, 3, 4
        // and leaves every flag off.
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), print ? 1 : 0);
        if (print) {
            QCOMPARE((PrintMargins{settings.PrintLeft, settings.PrintTop, settings.PrintRight, settings.PrintBottom}),
                     (PrintMargins{5, 2, 3, 6}));
            QVERIFY(settings.PrintRMargin);
            QVERIFY(settings.PrintColorFlag);
            QVERIFY(settings.PrintPageFlag);
            QVERIFY(settings.PrintOrientation);
        } else {
            QCOMPARE((PrintMargins{settings.PrintLeft, settings.PrintTop, settings.PrintRight, settings.PrintBottom}),
                     (PrintMargins{1, 2, 3, 4}));
            QVERIFY(!settings.PrintRMargin);
            QVERIFY(!settings.PrintColorFlag);
            QVERIFY(!settings.PrintPageFlag);
            QVERIFY(!settings.PrintOrientation);
        }
        // The flag columns have width 0 afterwards, in both cases.
        QCOMPARE(grid->ColWidths(listwin::ColHighLowFlag), 0);
        QCOMPARE(grid->ColWidths(listwin::ColCloseFlag), 0);
    }

    // 101 columns exceed the colour table's 100-column bound, so the print is refused before the
    // dialog opens, with one message.
    void tooLargeGridRefused()
    {
        auto grid = printtest::makeListGrid(1);
        grid->setColCount(101);
        FakeDevice device;
        app::AppSettings settings;
        bool dialogRan = false;
        PrintUi ui;
        ui.runPrintDialog = [&](QDialog&) {
            dialogRan = true;
            return int(QDialog::Accepted);
        };
        QCOMPARE(PrintList(kTitle, *grid, settings, device, ui), 0);
        QVERIFY(!dialogRan);
        QCOMPARE(messages_.size(), 1);
    }

    // ------------------------------------------------------------ margin dialog

    void marginDialogOpens_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("boxVisible");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("rightEnabled");
        QTest::newRow("mode 1") << 1 << true << true << true;
        QTest::newRow("mode 0") << 0 << true << false << false;
        QTest::newRow("other mode") << 7 << false << false << false;
    }
    // portrait 0 shows as orientation index 1. Mode 1 checks the right-margin box and enables
    // Edit3, mode 0 unchecks it and disables Edit3, and any other mode hides the box.
    void marginDialogOpens()
    {
        QFETCH(int, mode);
        QFETCH(bool, boxVisible);
        QFETCH(bool, checked);
        QFETCH(bool, rightEnabled);
        PrintMargins m{10, 20, 30, 40};
        int32_t rmode = mode, portrait = 0;
        QStringList edits;
        bool visible = false, isChecked = false, enabled = false;
        int orientation = -1;
        EditMargins(m, rmode, portrait, nullptr, [&](QDialog& d) {
            d.show();
            auto& f = marginForm(d);
            for (QLineEdit* e : {f.ui->Edit1, f.ui->Edit2, f.ui->Edit3, f.ui->Edit4})
                edits << e->text();
            visible = f.ui->CheckBox1->isVisible();
            isChecked = f.ui->CheckBox1->isChecked();
            enabled = f.ui->Edit3->isEnabled();
            orientation = f.RadioGroup1ItemIndex();
            return int(QDialog::Accepted);
        });
        QCOMPARE(edits, (QStringList{"10", "20", "30", "40"}));
        QCOMPARE(visible, boxVisible);
        QCOMPARE(isChecked, checked);
        QCOMPARE(enabled, rightEnabled);
        QCOMPARE(orientation, 1);
        QCOMPARE(rmode, mode == 7 ? 7 : mode); // a hidden box leaves the mode
        QCOMPARE(portrait, 0);
    }

    // Margin edits take 3 digits. Leaving clamps 250 to 100 and refills an empty edit with 0, and
    // unchecking the right-margin box disables Edit3. Accepting writes 100, 0, 30, 40 back with
    // mode 0.
    void marginEdits()
    {
        PrintMargins m{10, 20, 30, 40};
        int32_t rmode = 1, portrait = 1;
        QStringList seen;
        EditMargins(m, rmode, portrait, nullptr, [&](QDialog& d) {
            d.show();
            auto& f = marginForm(d);
            QLineEdit* e = f.ui->Edit1;
            e->selectAll();
            QTest::keyClicks(e, "2x50");
            seen << e->text();
            QTest::keyClicks(e, "9");
            seen << e->text(); // a fourth digit is dropped
            leave(e);
            seen << e->text();
            f.ui->Edit2->clear();
            leave(f.ui->Edit2);
            seen << f.ui->Edit2->text();
            f.ui->CheckBox1->click();
            seen << (f.ui->Edit3->isEnabled() ? "enabled" : "disabled");
            return int(QDialog::Accepted);
        });
        QCOMPARE(seen, (QStringList{"250", "250", "100", "0", "disabled"}));
        QCOMPARE(m, (PrintMargins{100, 0, 30, 40}));
        QCOMPARE(rmode, 0);
        QCOMPARE(portrait, 1);
    }

    // Margins stored beyond what the margin dialog takes, or leaving only a
    // strip: the print dialog counts with the values the margin dialog shows,
    // and refuses a page the list cannot be printed on.
    void storedMarginsAsShown_data()
    {
        QTest::addColumn<int>("margin"); // on every side
        QTest::addColumn<int>("rightMarginMode");
        QTest::addColumn<QString>("rowsPerPage");
        QTest::addColumn<QString>("refusal"); // part of the dialog's notice; empty: none
        // Start of the notice given when the left and right margins leave too little width.
        const QString narrow = QStringLiteral("左右のﾏｰｼﾞﾝが大きすぎて");
        QTest::newRow("100 with the right margin") << 100 << 1 << "  0" << narrow;
        QTest::newRow("999 with the right margin") << 999 << 1 << "  0" << narrow;
        QTest::newRow("100 without the right margin") << 100 << 0 << " 34" << "";
        QTest::newRow("999 without the right margin") << 999 << 0 << " 34" << "";
    }
    // The page is 2030 by 2900 pixels, and a stored 999 is used as 100, the margin dialog's
    // maximum. With the right margin on, left plus right take 200 of the 203 mm, so the notice
    // shows and Print is disabled; without it, 34 rows fit in both cases.
    void storedMarginsAsShown()
    {
        QFETCH(int, margin);
        QFETCH(int, rightMarginMode);
        QFETCH(QString, rowsPerPage);
        QFETCH(QString, refusal);
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        device.portraitPage = QSize(2030, 2900); // 203 x 290 mm
        Call c;
        c.margins = {margin, margin, margin, margin};
        c.rightMarginMode = rightMarginMode;
        QString perPage, notice;
        bool printEnabled = false;
        QStringList fields;
        printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                perPage = sect(d).ui->Label5->text();
                notice = sect(d).ui->LabelNoRoom->isVisible() ? sect(d).ui->LabelNoRoom->text() : QString();
                printEnabled = sect(d).ui->Button1->isEnabled();
                sect(d).Button3Click();
                return int(QDialog::Rejected);
            },
            [&](QDialog& d) {
                auto& f = marginForm(d);
                for (QLineEdit* e : {f.ui->Edit1, f.ui->Edit2, f.ui->Edit3, f.ui->Edit4})
                    fields << e->text();
                return int(QDialog::Rejected);
            });
        QCOMPARE(perPage, rowsPerPage);
        if (refusal.isEmpty()) {
            QCOMPARE(notice, QString());
            QVERIFY(printEnabled);
        } else {
            QVERIFY2(notice.contains(refusal), qPrintable(notice));
            QVERIFY(!printEnabled);
        }
        // The margin dialog shows 100 in every field, whatever was stored.
        QCOMPARE(fields, QStringList(4, QStringLiteral("100")));
        QCOMPARE(c.margins, (PrintMargins{100, 100, 100, 100})); // what was used comes back
    }

    // OK in the margin dialog takes what the fields show (typed 999 shows as
    // the 100 used) and refuses margins that leave no page to print on: a
    // box says why and the dialog stays open.
    void marginDialogRefusesNoPage_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("rightMargin");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QStringList all999(4, QStringLiteral("999"));
        const QStringList all100(4, QStringLiteral("100"));
        QTest::newRow("999 with the right margin") << all999 << true << false << false << all100
                                                   << QStringLiteral("左右のﾏｰｼﾞﾝが大きすぎて");
        QTest::newRow("999 with the right margin, Enter") << all999 << true << true << false << all100
                                                          << QStringLiteral("左右のﾏｰｼﾞﾝが大きすぎて");
        QTest::newRow("999 without the right margin, Enter") << all999 << false << true << false << all100
                                                              << QString();
        // An empty field reads as 0 and 250 as 100; the result leaves room, so it is accepted.
        QTest::newRow("empty and 250") << QStringList{"", "250", "5", "5"} << false << false << false
                                       << QStringList{"0", "100", "5", "5"} << QString();
        // In landscape the page is 203 mm high; top 100 plus bottom 95 leave 8 mm, too little for
        // a single row.
        QTest::newRow("top and bottom leave no row in landscape")
            << QStringList{"10", "100", "10", "95"} << false << false << true
                                                     << QStringList{"10", "100", "10", "95"}
                                                     << QStringLiteral("1行も印刷できません");
    }
    // Pressing Return in an edit runs the same check as OK. A refusal sends the message, leaves
    // the result at 0 and keeps the caller's margins at 10.
    void marginDialogRefusesNoPage()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, rightMargin);
        QFETCH(bool, byEnter);
        QFETCH(bool, landscape);
        QFETCH(QStringList, shown);
        QFETCH(QString, refusal);
        auto grid = printtest::makeListGrid(100);
        FakeDevice device;
        device.portraitPage = QSize(2030, 2900); // 203 x 290 mm
        Call c;
        c.margins = {10, 10, 10, 10};
        QStringList fields;
        int marginResult = -1;
        printGrid(
            *grid, device, c,
            [&](QDialog& d) {
                d.show();
                sect(d).Button3Click();
                return int(QDialog::Rejected);
            },
            [&](QDialog& d) {
                d.show();
                auto& f = marginForm(d);
                f.ui->CheckBox1->setChecked(rightMargin);
                // setChecked emits no clicked signal, so the slot is called to bring the right
                // edit in line with the box.
                f.CheckBox1Click();
                f.setRadioGroup1ItemIndex(landscape ? 1 : 0);
                // The edits run left, top, right, bottom, matching the PrintMargins order.
                const QList<QLineEdit*> edits{f.ui->Edit1, f.ui->Edit2, f.ui->Edit3, f.ui->Edit4};
                for (int i = 0; i < 4; ++i)
                    edits[i]->setText(typed[i]);
                if (byEnter) {
                    edits[0]->setFocus();
                    QTest::keyClick(edits[0], Qt::Key_Return);
                } else {
                    f.ui->Button1->click();
                }
                for (QLineEdit* e : edits)
                    fields << e->text();
                // Read before hide, since result() is Accepted only when OK got through.
                marginResult = d.result();
                d.hide();
                return d.result();
            });
        QCOMPARE(fields, shown);
        if (refusal.isEmpty()) {
            QCOMPARE(marginResult, int(QDialog::Accepted));
            QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
            QCOMPARE(c.margins, (PrintMargins{shown[0].toInt(), shown[1].toInt(), shown[2].toInt(), shown[3].toInt()}));
        } else {
            QCOMPARE(marginResult, 0); // still open
            QCOMPARE(messages_.size(), 1);
            QVERIFY2(messages_.front().contains(refusal), qPrintable(messages_.front()));
            QCOMPARE(c.margins, (PrintMargins{10, 10, 10, 10}));
        }
    }

    // Rejecting leaves the margins, the mode and the orientation untouched, although all three
    // were edited.
    void marginCancelKeepsAll()
    {
        PrintMargins m{10, 20, 30, 40};
        int32_t rmode = 1, portrait = 1;
        const int result = EditMargins(m, rmode, portrait, nullptr, [&](QDialog& d) {
            auto& f = marginForm(d);
            f.ui->Edit1->setText("99");
            f.ui->CheckBox1->setChecked(false);
            f.ui->RadioGroup1Item1->setChecked(true);
            return int(QDialog::Rejected);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m, (PrintMargins{10, 20, 30, 40}));
        QCOMPARE(rmode, 1);
        QCOMPARE(portrait, 1);
    }

    // Checks the fixed sizes, titles and bounds of both forms; the print form is built directly
    // here, not through PrintGrid.
    void dialogsAsLaidOut()
    {
        TMarginForm margin;
        QCOMPARE(margin.size(), QSize(327, 176));
        QCOMPARE(margin.windowTitle(), QStringLiteral("ﾏｰｼﾞﾝ設定"));
        QCOMPARE(margin.ui->UpDown1->maximum(), 100);
        PrintModuleState state;
        auto grid = printtest::makeListGrid(2);
        FakeDevice device;
        TSectForm form(state, *grid, device, PrintUi{});
        QCOMPARE(form.size(), QSize(431, 245));
        QCOMPARE(form.windowTitle(), QStringLiteral("印刷"));
        QCOMPARE(form.ui->Edit1->maxLength(), 5);
        QCOMPARE(form.ui->RadioButton3->text(), QStringLiteral("指定行印刷"));
        QCOMPARE(form.ui->Button3->text(), QStringLiteral("ﾏｰｼﾞﾝ設定"));
    }

private:
    // Filled by the handler set in init.
    QStringList messages_;
};

QTEST_MAIN(TstPrintDialogs)
#include "tst_printdialogs.moc"
