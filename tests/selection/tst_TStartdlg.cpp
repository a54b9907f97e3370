/*
 * Drives the TStartdlg list-selection dialog through Qt Test. Before each test, init rebuilds the
 * tables, settings, directories and request objects. The SelectionContext lets the dialog read and
 * write those same objects, and each test inspects them afterwards. Tests write list files under a
 * data root in GenericDataLocation, open and show the dialog, then click or type into controls
 * found by object name. They check grids, stored settings, the caption and the DisplayRequest code
 * mask. Messages shown are read back from the quor recording layer. Sibling-list notices arrive
 * either through direct RefreshSiblingList calls or from a separate velkora-msgtool process
 * through a MessageEndpoint served on this thread.
 */
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>
#include <cstring>
#include <memory>
#include <set>

#include "ListFileWriter.h"
#include "platform/WindowMessages.h"
#include "quor/quormsg.h"
#include "quor/quormsg_recording.h"
#include "quor/quorstd.h"
#include "selection/DialogGrid.h"
#include "selection/SiblingPaths.h"
#include "selection/RunSelectionDialog.h"
#include "selection/TStartdlg.h"
#include "suite/Cp932.h"
#include "tests/support/LibraryFolder.h"

using namespace selection;
using namespace selectiontest;
using suite::fromCp932;
using suite::toCp932;

namespace {

// The Japanese literals in this file are UTF-8, so they are converted before being compared with
// widget texts and recorded messages.
QString u(const char* text) { return QString::fromUtf8(text); }
// This message number is what the endpoint lambdas dispatch to RefreshSiblingList and what
// sendNotice asks the tool to send.
constexpr uint32_t kSuiteList = 6423;

// Every test starts from this baseline. MarKetNo 1 with ChkToshoAll set opens with all ten boxes
// grayed. The range 1301..9999 is what the captions show as 1301～9999.
app::AppSettings defaultSettings()
{
    app::AppSettings s;
    s.MarKetNo = 1;
    s.ChkToshoAll = 1;
    s.Sisu = 1;
    s.CodeSt = 1301;
    s.CodeEn = 9999;
    return s;
}

} // namespace

// Each private slot is one test. Qt Test calls init before each slot and cleanup after it, so
// every slot starts with fresh objects and an emptied data root.
class TestTStartdlg : public QObject {
    Q_OBJECT
private:
    // This folder is linked with the standard libraries in init. Tests unlink PQUORSTD.DLL from
    // it, or link it to a stub, after the dialog is open, so that the library is only missed when
    // a mode needs it.
    std::unique_ptr<testsupport::LibraryFolder> libraries;
    // The dialog fills these tables, lists and directories, and the request's code mask, through
    // the context. The tests then read the results straight from these members.
    std::unique_ptr<market::StartupTables> tables;
    std::unique_ptr<RecommendedLists> recommended;
    std::unique_ptr<SiblingDirectories> directories;
    std::unique_ptr<DisplayRequest> request;
    app::AppSettings settings;
    app::SuiteState suite;
    // Set to "unchanged" in init, so a test can tell whether OK built a new caption.
    QByteArray caption;
    // Counts the calls the dialog makes to the endProgram service. The service does nothing else,
    // so a fatal path never stops the test run.
    int programEnds = 0;
    QString root;

    // A fresh context is built for each open, wrapping the current members. Replacing a member in
    // init is therefore picked up by the next dialog.
    SelectionContext context()
    {
        SelectionServices services;
        // Reports DataNo 1 only for codes flagged in tables->hasData, which decides which codes
        // can be listed. In okAllIssues, 1 and 1300 have data but fall below CodeSt 1301, so the
        // set is 1301, 4751, 6758, 7203, 8411.
        services.getIndexData = [this](uint16_t code, quor::IndexRecord* r) {
            r->DataNo = tables->hasData[code] ? 1 : 0;
            return 0;
        };
        // The real file-info and message functions are used. Message calls show up in the recorded
        // calls that messages() reads.
        services.getQuorFileInfo = &GetQuorFileInfo;
        services.quorMessage = &QuorMessage;
        services.quorErrorMessage = &QuorErrorMessage;
        services.endProgram = [this] { ++programEnds; };
        return SelectionContext{settings, *tables, suite, *request, caption, *recommended, *directories, services};
    }
    // The dialog is shown so that visibility checks and mouse clicks reach it. Destroying it
    // through the returned pointer stores its choices into settings, and several tests check
    // settings only after reset().
    std::unique_ptr<TStartdlg> open()
    {
        auto dialog = std::make_unique<TStartdlg>(context());
        dialog->show();
        return dialog;
    }
    // A missing control name stops the whole run with qFatal, not just the one test.
    template <class T>
    static T* child(QObject* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // Clicks 5 pixels from the left edge, on the check box indicator or caption. A click near the
    // right edge lands on blank area instead; releaseThatTogglesNothingRunsNoRule uses that.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }
    // List paths are built as CP932 bytes and converted here to a QString path for QFile.
    QString path(const QByteArray& cp932) const { return localPath(cp932); }
    QByteArray dataRoot() const { return suite.DataRoot; }
    // Each recorded call in its describe() form: the texts in quotes followed by the numeric
    // arguments. Tests compare whole lists, so an extra or missing message fails them.
    static QStringList messages()
    {
        QStringList list;
        for (const auto& call : quor::recording::recordedCalls())
            list << call.describe();
        return list;
    }
    // Reads CheckBox1..CheckBox10 in order. '1' means checked, 'g' means partially checked
    // (grayed) and '0' means unchecked. In the joined string from boxes(), position i-1 is
    // CheckBox i.
    static QStringList boxTexts(QObject* dialog)
    {
        QStringList states;
        for (int i = 1; i <= 10; ++i) {
            const auto s = child<QCheckBox>(dialog, ("CheckBox" + QByteArray::number(i)).constData())->checkState();
            states << (s == Qt::Checked ? "1" : s == Qt::PartiallyChecked ? "g" : "0");
        }
        return states;
    }
    static QString boxes(QObject* dialog) { return boxTexts(dialog).join(QString()); }
    // Walks the whole code space and collects every code whose mask entry is set. It returns an
    // empty set when nothing was listed.
    std::set<int> listed() const
    {
        std::set<int> codes;
        for (int c = 0; c < quor::kCodeSpace; ++c)
            if (request->CodeMask[c])
                codes.insert(c);
        return codes;
    }
    // Pads the title with NUL bytes to 32, the header the list files here start with. A title over
    // 32 bytes is left uncut.
    static QByteArray headerBytes(const char* title) { return QByteArray(title).leftJustified(32, '\0'); }
    // Runs velkora-msgtool to send kSuiteList to the TForm1 / kabuka-test endpoint. The tool
    // number goes into bits 16 and up of wParam, and the list number into lParam. For example,
    // tool 10 and list 2 send wParam 655360 and lParam 2.
    bool sendNotice(int tool, int list)
    {
        QProcess tool_;
        tool_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-msgtool"),
                    {QStringLiteral("send"), QStringLiteral("TForm1"), QStringLiteral("kabuka-test"),
                     QString::number(kSuiteList), QString::number(uint64_t(tool) << 16), QString::number(list)});
        if (!tool_.waitForStarted())
            return false;
        // The endpoint answers in this thread: keep its event loop turning.
        QDeadlineTimer deadline(60000);
        // Polls every 5 ms with qWait, so the endpoint can process and answer the message while
        // the tool waits. It gives up after 60 seconds.
        while (tool_.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(5);
        // Succeeds only if the tool ended normally with exit code 0. A timed-out tool still
        // running also counts as failure here.
        return tool_.exitStatus() == QProcess::NormalExit && tool_.exitCode() == 0;
    }

private slots:
    // Runs once for the whole class. Tests build list paths from suite.DataRoot, so it is stored
    // in CP932 form.
    void initTestCase()
    {
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velkora");
        QVERIFY(QDir().mkpath(root));
        suite.DataRoot = toCp932(root);
        suite.AutoMousePos = 1;
    }

    void init()
    {
        libraries = std::make_unique<testsupport::LibraryFolder>();
        QVERIFY(libraries->linkStandard());
        tables = std::make_unique<market::StartupTables>();
        recommended = std::make_unique<RecommendedLists>();
        directories = std::make_unique<SiblingDirectories>();
        request = std::make_unique<DisplayRequest>();
        settings = defaultSettings();
        caption = "unchanged";
        programEnds = 0;
        quor::recording::clearRecordedCalls();
        // These codes get data. The codes 1 and 1300 lie below the default range, and 9999 and
        // 5555 have none, which the list tests rely on.
        for (int c : {1, 1300, 1301, 4751, 6758, 7203, 8411})
            tables->hasData[c] = 1;
        // Captions render this first date as [2024年01月05日].
        tables->dates.Dates[0] = 20240105;
        // These entries give the market tests one issue each for Tosyo1Table, NasdaqjTable and
        // ToshinTable.
        tables->markets.Tosyo1Table[7203] = 1;
        tables->markets.NasdaqjTable[6758] = 1;
        tables->markets.ToshinTable[4751] = 1;
        tables->attributes[4751] = -11;
        // Empties the data root so that list files written by an earlier test do not show up in
        // this test's directory grids.
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root));
    }
    // Drops the library folder after each test, so links changed by a test are not kept into the
    // next one.
    void cleanup() { libraries.reset(); }

    void layout()
    {
        auto d = open();
        // These expected values are fixed dialog texts, sizes, positions and fonts. A layout
        // change must update them here.
        QCOMPARE(d->windowTitle(), u("株価一覧の表示指定"));
        QCOMPARE(d->size(), QSize(632, 408));
        QCOMPARE(d->objectName(), QStringLiteral("TStartdlg"));
        QCOMPARE(child<QCheckBox>(d.get(), "CheckBox4")->text(), u("大  証"));
        QCOMPARE(child<QCheckBox>(d.get(), "CheckBox8")->text(), u("外　国"));
        QCOMPARE(child<QCheckBox>(d.get(), "CheckBox9")->geometry(), QRect(32, 184, 97, 17));
        QCOMPARE(child<QWidget>(d.get(), "StringGrid2")->geometry(), QRect(10, 96, 347, 225));
        QCOMPARE(child<QWidget>(d.get(), "Edit3")->font().pixelSize(), 13);
        QCOMPARE(d->font().pixelSize(), 12);
        QCOMPARE(child<QLineEdit>(d.get(), "Edit3")->toolTip(), u("1301から表示開始"));
        QCOMPARE(child<QLineEdit>(d.get(), "Edit4")->toolTip(), u("9999まで表示"));
        QCOMPARE(child<QPushButton>(d.get(), "BitBtn2")->text(), u("ｷｬﾝｾﾙ"));
    }

    // 全銘柄 at open: the boxes grayed and disabled; stored as 0 when the dialog closes.
    void allIssuesStoresNoMarket()
    {
        auto d = open();
        // All ten boxes are grayed and disabled in the all-issues mode.
        QCOMPARE(boxes(d.get()), QStringLiteral("gggggggggg"));
        QVERIFY(!child<QCheckBox>(d.get(), "CheckBox1")->isEnabled());
        QVERIFY(child<QWidget>(d.get(), "Panel2")->isVisible());
        // Closing stores ChkToshoAll as 0 while MarKetNo stays 1. Reopening in market mode (2)
        // then shows every box clear.
        d.reset();
        QCOMPARE(settings.ChkToshoAll, 0);
        QCOMPARE(settings.MarKetNo, 1);
        settings.MarKetNo = 2;
        d = open();
        QCOMPARE(boxes(d.get()), QStringLiteral("0000000000"));
    }

    void marketsOpenWithTheSavedBoxes()
    {
        settings.MarKetNo = 2;
        settings.ChkToshoAll = 0;
        settings.ChkTosho1 = 1;
        settings.ChkNasdaq = 1;
        auto d = open();
        // The string is set by the saved ChkTosho1 and ChkNasdaq, which map to CheckBox2 and
        // CheckBox10.
        QCOMPARE(boxes(d.get()), QStringLiteral("0100000001"));
        QVERIFY(child<QCheckBox>(d.get(), "CheckBox2")->isEnabled());
        click(child<QRadioButton>(d.get(), "RadioButton3")); // already chosen: nothing changes
        QCOMPARE(boxes(d.get()), QStringLiteral("0100000001"));
        click(child<QRadioButton>(d.get(), "RadioButton2"));
        // Leaving market mode grays the boxes. Returning clears them all instead of restoring the
        // saved ticks.
        QCOMPARE(boxes(d.get()), QStringLiteral("gggggggggg"));
        click(child<QRadioButton>(d.get(), "RadioButton3"));
        QCOMPARE(boxes(d.get()), QStringLiteral("0000000000"));
    }

    // The related checks run on a mouse release only, never on a key or the program.
    void relatedChecksOnMouseReleaseOnly()
    {
        settings.MarKetNo = 2;
        settings.ChkToshoAll = 0;
        auto d = open();
        click(child<QCheckBox>(d.get(), "CheckBox1"));
        // Ticking CheckBox1 by mouse also ticks CheckBox2, 3, 5 and 9. Unticking CheckBox3 unticks
        // CheckBox1 as well, and ticking CheckBox3 again ticks CheckBox1 again.
        QCOMPARE(boxes(d.get()), QStringLiteral("1110100010"));
        click(child<QCheckBox>(d.get(), "CheckBox3"));
        QCOMPARE(boxes(d.get()), QStringLiteral("0100100010"));
        click(child<QCheckBox>(d.get(), "CheckBox3"));
        QCOMPARE(boxes(d.get()), QStringLiteral("1110100010"));
        // Space on 東証２部 unchecks it alone.
        auto* tosho2 = child<QCheckBox>(d.get(), "CheckBox3");
        tosho2->setFocus();
        QTest::keyClick(tosho2, Qt::Key_Space);
        QCOMPARE(boxes(d.get()), QStringLiteral("1100100010"));
        // A change made in code untouches the others: only CheckBox1 changes.
        child<QCheckBox>(d.get(), "CheckBox1")->setChecked(false);
        QCOMPARE(boxes(d.get()), QStringLiteral("0100100010"));
        // 大証 has no rule.
        click(child<QCheckBox>(d.get(), "CheckBox4"));
        QCOMPARE(boxes(d.get()), QStringLiteral("0101100010"));
    }

    // A release on a box's blank area (right of its caption) toggles nothing and
    // runs no rule: 東証信用, cleared alone, stays cleared.
    void releaseThatTogglesNothingRunsNoRule()
    {
        settings.MarKetNo = 2;
        settings.ChkToshoAll = 1;
        settings.ChkTosho1 = 1;
        settings.ChkTosho2 = 1;
        settings.ChkMazors = 1;
        auto d = open();
        // CheckBox5 opens clear beside a set CheckBox1, because the settings hold no value for it.
        QCOMPARE(boxes(d.get()), QStringLiteral("1110000010"));
        auto* all = child<QCheckBox>(d.get(), "CheckBox1");
        // The click lands two pixels from the right edge, past the caption.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(all->width() - 2, all->height() / 2));
        QCOMPARE(boxes(d.get()), QStringLiteral("1110000010"));
    }

    void codeEditsFilterKeys()
    {
        auto d = open();
        auto* edit = child<QLineEdit>(d.get(), "Edit3");
        // Edit3 is disabled until RadioButton19 picks the range. That choice also disables
        // RadioGroup1.
        QVERIFY(!edit->isEnabled());
        click(child<QRadioButton>(d.get(), "RadioButton19"));
        QVERIFY(edit->isEnabled());
        QVERIFY(!child<QGroupBox>(d.get(), "RadioGroup1")->isEnabled());
        edit->clear();
        // The '-' and ' ' are dropped, and so is the 'a' at the third place, leaving "123".
        QTest::keyClicks(edit, "1-2a 3"); // a letter at the third place is no code's
        QCOMPARE(edit->text(), QStringLiteral("123"));
        // Only four characters fit: after "1234" the 5 is dropped. The tool tip follows the text.
        QTest::keyClicks(edit, "45");
        QCOMPARE(edit->text(), QStringLiteral("1234"));
        QCOMPARE(edit->toolTip(), u("1234から表示開始"));
        // Selecting "23" in "1234" and typing 9 replaces the selection, giving "194". Backspace
        // then removes the 9.
        edit->setSelection(1, 2);
        QTest::keyClick(edit, '9');
        QCOMPARE(edit->text(), QStringLiteral("194"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("14"));
        // The Delete key as X11 delivers it, with the DEL character as its text.
        edit->setCursorPosition(0);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QCoreApplication::sendEvent(edit, &del);
        QCOMPARE(edit->text(), QStringLiteral("4"));
        edit->setText(QStringLiteral("13"));
        // Return right-justifies the text to four characters, so "13" becomes "  13".
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("  13"));
        QVERIFY(d->isVisible()); // Enter formats; it does not press OK
        // A click selects the whole text.
        click(edit);
        QCOMPARE(edit->selectedText(), QStringLiteral("  13"));
        // 全部表示する resets both edits.
        click(child<QRadioButton>(d.get(), "RadioButton18"));
        // Going back to all codes refills both edits from the fixed bounds 1301 and 9999, not from
        // the text typed.
        QCOMPARE(edit->text(), QStringLiteral("1301"));
        QCOMPARE(child<QLineEdit>(d.get(), "Edit4")->text(), QStringLiteral("9999"));
        QVERIFY(!edit->isEnabled());
        QVERIFY(child<QGroupBox>(d.get(), "RadioGroup1")->isEnabled());
    }

    // Codes with letters are typed as users type them: without Shift, the
    // letter at the second or fourth place; keys that make no code are dropped.
    void codeEditsTakeLetters_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("130a") << "130a" << "130A";
        QTest::newRow("1a00") << "1a00" << "1A00";
        QTest::newRow("a letter first is dropped") << "a130a" << "130A";
        QTest::newRow("at the third place") << "13a0" << "130";
        // Each of these letters, tried at the fourth place, is dropped.
        QTest::newRow("unused letters") << "130biovqze" << "130";
        // Only one letter is taken: the 'a' at the fourth place, after the one at the second, is
        // dropped.
        QTest::newRow("a second letter") << "1a0a" << "1A0";
        QTest::newRow("a fifth key") << "130a1" << "130A";
    }
    void codeEditsTakeLetters()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        auto d = open();
        // Range mode must be chosen first, since the edits are disabled otherwise. The tool tip
        // checked below follows each accepted key.
        click(child<QRadioButton>(d.get(), "RadioButton19"));
        auto* edit = child<QLineEdit>(d.get(), "Edit4");
        edit->clear();
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->toolTip(), text + u("まで表示"));
    }

    // A bound with letters is stored as the number it is held as and opens as
    // its four characters again; the caption shows it as typed.
    void rangeWithLettersStoredAndRestored()
    {
        // parseIssueCode gives the number a lettered code is held as. That number is what settings
        // and hasData use.
        const int code130A = quor::parseIssueCode("130A").code;
        const int code1A00 = quor::parseIssueCode("1A00").code;
        tables->hasData[size_t(code130A)] = 1;
        tables->hasData[1310] = 1;
        // Eria 1 opens the dialog in range mode.
        settings.Eria = 1;
        settings.CodeSt = code130A;
        settings.CodeEn = 1400;
        auto d = open();
        auto* first = child<QLineEdit>(d.get(), "Edit3");
        QCOMPARE(first->text(), QStringLiteral("130A"));
        QCOMPARE(first->toolTip(), u("130Aから表示開始"));
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        // 1301 has data but is not in the set, so the range starts at 130A's held number, not at
        // 1301.
        QCOMPARE(listed(), (std::set<int>{1310, code130A}));
        // The caption shows the lower bound as typed, 130A, not as its held number.
        QCOMPARE(fromCp932(caption), u("全銘柄 / 日足 130A～1400[2024年01月05日]"));
        QCOMPARE(settings.CodeSt, code130A);
        d.reset();
        d = open();
        first = child<QLineEdit>(d.get(), "Edit3");
        QCOMPARE(first->text(), QStringLiteral("130A"));
        first->selectAll();
        QTest::keyClicks(first, "1a00");
        // Cancel still stores the edits: the typed "1a00" becomes 1A00, stored as code1A00.
        d->reject();
        d.reset();
        QCOMPARE(settings.CodeSt, code1A00);
        QCOMPARE(settings.CodeEn, 1400);
    }

    // Letters that make no code keep the dialog open with a notice naming them;
    // a cancelled dialog keeps the bound it opened with.
    void partOfACodeInTheDialog()
    {
        settings.Eria = 1;
        settings.CodeSt = 1301;
        auto d = open();
        auto* first = child<QLineEdit>(d.get(), "Edit3");
        first->clear();
        // Typing "1a" makes "1A", which is not a full code. OK must then show the notice naming
        // it.
        QTest::keyClicks(first, "1a");
        quor::recording::clearRecordedCalls();
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(messages(),
                 QStringList{u("QuorMessage(\"確認\", \"「1A」は銘柄コードではありません。\", \"\", \"\", 1, 0, 0, 1)")});
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);
        QCOMPARE(first->text(), QStringLiteral("1A"));
        // Setting CodeSt to 77 while the dialog is open shows that closing leaves the unparseable
        // bound alone rather than writing it.
        settings.CodeSt = 77;
        d->reject();
        d.reset();
        QCOMPARE(settings.CodeSt, 77);
    }

    void indexGroupStaysDisabledForRegisteredLists()
    {
        auto d = open();
        // A registered-list mode disables RadioGroup1. Changing the range choice does not
        // re-enable it; only the all-issues button does.
        click(child<QRadioButton>(d.get(), "RadioButton6"));
        QVERIFY(!child<QGroupBox>(d.get(), "RadioGroup1")->isEnabled());
        click(child<QRadioButton>(d.get(), "RadioButton19"));
        click(child<QRadioButton>(d.get(), "RadioButton18"));
        QVERIFY(!child<QGroupBox>(d.get(), "RadioGroup1")->isEnabled());
        click(child<QRadioButton>(d.get(), "RadioButton2"));
        QVERIFY(child<QGroupBox>(d.get(), "RadioGroup1")->isEnabled());
    }

    void titleColumnWidthToggle()
    {
        auto d = open();
        // RadioButton5 shows the issue-selection grid, whose column 2 heading is 選択日付.
        click(child<QRadioButton>(d.get(), "RadioButton5"));
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        QVERIFY(grid->isVisible());
        QCOMPARE(grid->cell(2, 0), u("選択日付"));
        QCOMPARE(grid->columnWidth(1), 180);
        QWidget* header = grid->horizontalHeader()->viewport();
        // Only a click on the header over column 1 toggles that column's width between 180 and
        // 220. Clicks on data rows or on column 0 change nothing.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(100, 8));
        QCOMPARE(grid->columnWidth(1), 220);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(100, 8)); // the first data row
        QCOMPARE(grid->columnWidth(1), 220);
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 8)); // column 0
        QCOMPARE(grid->columnWidth(1), 220);
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(100, 8));
        QCOMPARE(grid->columnWidth(1), 180);
    }

    void headerRowStaysInViewWhenScrolled()
    {
        // Writes 40 result files, numbered 001..040, each with one record. The grid then has 41
        // rows, since row 0 is the header.
        for (int n = 1; n <= 40; ++n)
            QVERIFY(writeFile(path(selectionResultPath(dataRoot(), ZeroPadNumber(n, 3))), records({7203})));
        settings.MarKetNo = 4;
        auto d = open();
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        QCOMPARE(grid->rowCount(), 41);
        // List numbers are right-justified to width 3, so 40 shows as " 40".
        QCOMPARE(grid->cell(0, 40), QStringLiteral(" 40"));
        grid->scrollToBottom();
        QHeaderView* header = grid->horizontalHeader();
        QVERIFY(header->isVisible());
        QCOMPARE(header->geometry().bottom() + 1, grid->viewport()->geometry().top()); // just above the entries
        QCOMPARE(header->model()->headerData(1, Qt::Horizontal).toString(), u("見出し"));
        QCOMPARE(grid->cell(1, 0), u("見出し"));
        // rowAt counts view rows from the first entry, while the grid's own rows start at the
        // header. Hence the +1.
        const int topEntry = grid->rowAt(0) + 1; // the grid counts the header as row 0
        QVERIFY(topEntry > 1);
        QCOMPARE(grid->cell(0, topEntry), QStringLiteral("%1").arg(topEntry, 3));

        // A release on the top visible entry picks it and leaves the title column alone.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(100, 8));
        QCOMPARE(grid->columnWidth(1), 180);
        QCOMPARE(grid->row(), topEntry);
        // A release on the header cell of the title column toggles it and picks nothing.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(100, 8));
        QCOMPARE(grid->columnWidth(1), 220);
        QCOMPARE(grid->row(), topEntry);

        // The header row is never the current row.
        grid->setFocus();
        // Ctrl+Home, Up and setRow(0) all stop at row 1.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->row(), 1);
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(grid->row(), 1);
        grid->setRow(0);
        QCOMPARE(grid->row(), 1);
        QVERIFY(header->isVisible());
    }

    void settingsRoundTrip()
    {
        settings.MarKetNo = 2;
        settings.ChkToshoAll = 0;
        settings.ChkTosho2 = 1;
        settings.ChkGaikok = 1;
        // DWM 2 shows as RadioGroup2Item2, and Sisu 0 as RadioGroup1Item0.
        settings.DWM = 2;
        settings.Sisu = 0;
        settings.CodeSt = 2000;
        settings.CodeEn = 3000;
        settings.Eria = 1;
        const app::AppSettings before = settings;
        {
            auto d = open();
            QCOMPARE(child<QLineEdit>(d.get(), "Edit3")->text(), QStringLiteral("2000"));
            QVERIFY(child<QLineEdit>(d.get(), "Edit3")->isEnabled());
            QVERIFY(child<QRadioButton>(d.get(), "RadioGroup2Item2")->isChecked());
            QVERIFY(child<QRadioButton>(d.get(), "RadioGroup1Item0")->isChecked());
            // Clearing settings while the dialog is open shows that closing writes the market,
            // boxes, period, index and mode back from the controls, not only changed fields.
            settings = app::AppSettings{};
            settings.CodeSt = 77; // an emptied edit keeps what the dialog opened with
            child<QLineEdit>(d.get(), "Edit4")->clear();
            settings.CodeEn = 3000;
            d->reject(); // Cancel stores as OK does
            QCOMPARE(d->result(), TStartdlg::ModalCancel);
        }
        QCOMPARE(settings.MarKetNo, before.MarKetNo);
        QCOMPARE(settings.ChkTosho2, 1);
        QCOMPARE(settings.ChkGaikok, 1);
        QCOMPARE(settings.ChkToshoAll, 0);
        QCOMPARE(settings.DWM, 2);
        QCOMPARE(settings.Sisu, 0);
        // Edit3 still holds 2000, so the 77 set meanwhile is overwritten.
        QCOMPARE(settings.CodeSt, 2000);
        QCOMPARE(settings.CodeEn, 3000);
        QCOMPARE(settings.Eria, 1);
    }

    void okAllIssues()
    {
        auto d = open();
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        QCOMPARE(listed(), (std::set<int>{1301, 4751, 6758, 7203, 8411}));
        QCOMPARE(fromCp932(caption), u("全銘柄 / 日足 1301～9999[2024年01月05日]"));
        // A successful OK shows no message.
        QVERIFY(messages().isEmpty());
    }

    void okMarkets()
    {
        settings.MarKetNo = 2;
        settings.ChkToshoAll = 0;
        auto d = open();
        quor::recording::clearRecordedCalls();
        click(child<QPushButton>(d.get(), "BitBtn1"));
        // No market chosen: a notice, and the dialog stays open for a choice.
        QCOMPARE(messages(), QStringList{u("QuorMessage(\"確認\", \"市場が選ばれていません。\", \"\", \"\", 1, 0, 0, 1)")});
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);
        QCOMPARE(caption, QByteArray("unchanged"));
        click(child<QCheckBox>(d.get(), "CheckBox2"));  // 東証１部
        click(child<QCheckBox>(d.get(), "CheckBox10")); // ヘラクレス
        // RadioGroup2Item1 is the weekly period, shown as 週足 in the caption.
        click(child<QRadioButton>(d.get(), "RadioGroup2Item1"));
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        QCOMPARE(listed(), (std::set<int>{4751, 6758, 7203}));
        // The ticked markets' names are joined with '.' in the caption.
        QCOMPARE(fromCp932(caption), u("東証１部銘柄.ＨＣ銘柄 / 週足 1301～9999[2024年01月05日]"));
    }

    void okIssueSelectionFromTheDirectory()
    {
        // Result 007 holds three records, but 9999 has no data. Its count shows as 2, and OK lists
        // only 1301 and 7203.
        QVERIFY(writeFile(path(selectionResultPath(dataRoot(), "007")), records({7203, 9999, 1301})));
        QVERIFY(writeFile(path(selectionResultPath(dataRoot(), "012")), records({8411})));
        settings.MarKetNo = 4;
        auto d = open();
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        QCOMPARE(grid->rowCount(), 3);
        // Numbers use width 3 and counts width 5. The first entry is preselected as row 1.
        QCOMPARE(grid->cell(0, 1), QStringLiteral("  7"));
        QCOMPARE(grid->cell(3, 1), QStringLiteral("    2"));
        QCOMPARE(grid->cell(0, 2), QStringLiteral(" 12"));
        QCOMPARE(grid->row(), 1);
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        QCOMPARE(listed(), (std::set<int>{1301, 7203}));
        QCOMPARE(fromCp932(caption), u("選択銘柄 / 日足 1301～9999[2024年01月05日]"));
    }

    // In each of these three modes with an empty directory, the grid shows a header and one blank
    // row. OK then gives the mode's notice.
    void emptyDirectoriesGiveNotices_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("notice");
        QTest::newRow("銘柄選択") << QByteArray("RadioButton5") << u("銘柄選択情報が一件もありません");
        QTest::newRow("個別登録") << QByteArray("RadioButton6") << u("個別銘柄情報が一件もありません");
        QTest::newRow("持株管理") << QByteArray("RadioButton7") << u("持株管理銘柄情報が一件もありません");
    }
    void emptyDirectoriesGiveNotices()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, notice);
        auto d = open();
        click(child<QRadioButton>(d.get(), button.constData()));
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->cell(0, 1), QString());
        quor::recording::clearRecordedCalls();
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(messages(), QStringList{QStringLiteral("QuorMessage(\"確認\", \"%1\", \"\", \"\", 1, 0, 0, 1)").arg(notice)});
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);
        QCOMPARE(caption, QByteArray("unchanged"));
        // 全銘柄 then gives an all-issues set again.
        click(child<QRadioButton>(d.get(), "RadioButton2"));
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        // The all-issues mode uses the code mask, not a code list.
        QCOMPARE(int(request->UseCodeList), 0);
    }

    void okRegistrationAndHoldings_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("captionStart");
        QTest::addColumn<QList<int>>("codes");
        // The codes are kept in file order, not sorted. 5555 has no data but is taken in holdings,
        // while registration drops it. 9999 and 8411 are not taken in either.
        QTest::newRow("個別登録") << QByteArray("RadioButton6") << u("個別銘柄[7]") << QList<int>{7203, 1301, 1300};
        QTest::newRow("持株管理") << QByteArray("RadioButton7") << u("持株銘柄[7]")
                              << QList<int>{7203, 1301, 1300, 5555};
    }
    void okRegistrationAndHoldings()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, captionStart);
        QFETCH(QList<int>, codes);
        const QByteArray body = records({7203, 1301, 1300, 5555, 9999, 8411});
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "007")), headerBytes("REG") + body));
        QVERIFY(writeFile(path(holdingsListPath(dataRoot(), "007")), headerBytes("HOLD") + body));
        auto d = open();
        click(child<QRadioButton>(d.get(), button.constData()));
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        QCOMPARE(grid->cell(0, 1), QStringLiteral("  7"));
        QCOMPARE(grid->cell(2, 0), u("登録日付"));
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        QCOMPARE(int(request->UseCodeList), 1);
        QList<int> got;
        // Codes is read to its end, skipping kEmptyCode slots.
        for (uint16_t c : request->Codes)
            if (c != quor::kEmptyCode)
                got << c;
        QCOMPARE(got, codes);
        QCOMPARE(fromCp932(caption), captionStart + u(" / 日足 1301～9999[2024年01月05日]"));
    }

    void damagedListFileKeepsTheDialogOpen()
    {
        // The file ends with two bytes, "72", too few for a four-digit record. OK reports the file
        // damaged and lists nothing.
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "003")), headerBytes("REG") + records({7203}) + "72"));
        auto d = open();
        click(child<QRadioButton>(d.get(), "RadioButton6"));
        quor::recording::clearRecordedCalls();
        click(child<QPushButton>(d.get(), "BitBtn1"));
        const auto calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), std::size_t(1));
        QCOMPARE(calls[0].texts.value(0), u("確認"));
        QCOMPARE(calls[0].texts.value(1), u("銘柄リストのファイルが壊れています"));
        // The third text of the notice is the damaged file's path.
        QVERIFY(calls[0].texts.value(2).endsWith(QStringLiteral("REGISTRY/K39/CREGIST.003")));
        QVERIFY(d->isVisible());
        QCOMPARE(caption, QByteArray("unchanged"));
        QVERIFY(listed().empty());
    }

    void rangeInTheDialog()
    {
        auto d = open();
        click(child<QRadioButton>(d.get(), "RadioButton19"));
        auto* first = child<QLineEdit>(d.get(), "Edit3");
        // An emptied lower bound is refilled with 1301 on OK and stored as such.
        first->clear();
        child<QLineEdit>(d.get(), "Edit4")->setText(QStringLiteral("7000"));
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        QCOMPARE(first->text(), QStringLiteral("1301"));
        QCOMPARE(settings.CodeSt, 1301);
        QCOMPARE(settings.CodeEn, 7000);
        // The range 1301..7000 takes 1301, 4751 and 6758. 7203 and 8411 lie above 7000.
        QCOMPARE(listed(), (std::set<int>{1301, 4751, 6758}));
        d.reset();
        // The stored range and Eria reopen the dialog in range mode.
        d = open(); // opens in range mode with 1301..7000
        QCOMPARE(child<QLineEdit>(d.get(), "Edit4")->text(), QStringLiteral("7000"));
        child<QLineEdit>(d.get(), "Edit3")->setText(QStringLiteral("2000"));
        child<QLineEdit>(d.get(), "Edit4")->setText(QStringLiteral("1000"));
        quor::recording::clearRecordedCalls();
        click(child<QPushButton>(d.get(), "BitBtn1"));
        // A reversed range: a notice, and the dialog stays open to mend it.
        QCOMPARE(messages(),
                 QStringList{u("QuorMessage(\"確認\", \"コードの範囲が逆です（開始 > 終了）。\", \"\", \"\", 1, 0, 0, 1)")});
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);
        child<QLineEdit>(d.get(), "Edit4")->setText(QStringLiteral("9999"));
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        // With 2000..9999, 1301 drops out and 7203 and 8411 come in.
        QCOMPARE(listed(), (std::set<int>{4751, 6758, 7203, 8411}));
    }

    void recommendedGrids()
    {
        // The count 2 shown at condition row 3 after kind row 5 is picked, and the codes listed
        // after OK, come from the file written as list 1, 5, 3.
        QVERIFY(writeFile(path(recommendedListPath(dataRoot(), 1, 5, 3)), headerBytes("20240105") + records({7203, 1301})));
        QVERIFY(writeFile(path(recommendedListPath(dataRoot(), 2, 5, 3)), headerBytes("20240104") + records({8411})));
        settings.MarKetNo = 3;
        auto d = open();
        auto* targets = child<DialogGrid>(d.get(), "StringGrid3");
        auto* kinds = child<DialogGrid>(d.get(), "StringGrid4");
        auto* conditions = child<DialogGrid>(d.get(), "StringGrid5");
        QVERIFY(targets->isVisible() && kinds->isVisible() && conditions->isVisible());
        QCOMPARE(targets->rowCount(), 9);
        // The targets grid holds 持株銘柄 as a hidden row 5.
        QVERIFY(targets->isRowHidden(5));
        QCOMPARE(targets->cell(0, 5), u("持株銘柄"));
        QCOMPARE(targets->cell(0, 0), u("対象銘柄"));
        QCOMPARE(kinds->cell(0, 7), u("上位50位(月)"));
        QCOMPARE(conditions->rowCount(), 3);
        QCOMPARE(conditions->cell(0, 1), u("買い銘柄"));
        QCOMPARE(conditions->cell(1, 1), QStringLiteral("  0"));
        // Picking a kind rebuilds the conditions grid: 8 rows for kind row 5 and 3 rows for kind
        // row 3.
        kinds->setRow(5);
        QCOMPARE(conditions->rowCount(), 8);
        QCOMPARE(conditions->cell(0, 7), u("出来高上率"));
        QCOMPARE(conditions->cell(1, 3), QStringLiteral("  2"));
        kinds->setRow(3);
        QCOMPARE(conditions->rowCount(), 3);
        QCOMPARE(conditions->cell(0, 2), u("新 安 値"));
        kinds->setRow(5);
        conditions->setRow(3);
        click(child<QPushButton>(d.get(), "BitBtn1"));
        QCOMPARE(d->result(), TStartdlg::ModalOk);
        QCOMPARE(listed(), (std::set<int>{1301, 7203}));
        QCOMPARE(fromCp932(caption), u("推薦銘柄 / 日足 1301～9999[2024年01月05日]"));
    }

    // --- notices through the message layer, sent by another process ---------------

    void notices()
    {
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "001")), headerBytes("ONE") + records({7203})));
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "003")), headerBytes("THREE") + records({7203})));
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "005")), headerBytes("FIVE") + records({7203})));
        QVERIFY(writeFile(path(selectionResultPath(dataRoot(), "004")), records({7203})));
        // MarKetNo 5 opens in registration mode. The endpoint below passes every kSuiteList
        // message to the open dialog.
        settings.MarKetNo = 5;
        auto d = open();
        platform::MessageEndpoint endpoint(QStringLiteral("TForm1"), QStringLiteral("kabuka-test"),
                                           [&](uint32_t message, uint64_t wParam, int64_t lParam) -> int64_t {
                                               if (message == kSuiteList)
                                                   d->RefreshSiblingList(wParam, lParam);
                                               return 0;
                                           });
        QVERIFY(endpoint.isListening());
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        auto numbers = [grid] {
            QStringList n;
            for (int r = 1; r < grid->rowCount(); ++r)
                n << grid->cell(0, r);
            return n.join(QLatin1Char(','));
        };
        QCOMPARE(numbers(), QStringLiteral("  1,  3,  5"));

        // Added and sorted.
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "002")), headerBytes("TWO") + records({7203, 1301})));
        // Tool 10 is the registration tool here. Its notice for list 2 inserts row 002 in number
        // order.
        QVERIFY(sendNotice(10, 2));
        QCOMPARE(numbers(), QStringLiteral("  1,  2,  3,  5"));
        QCOMPARE(grid->cell(1, 2), QStringLiteral("TWO"));
        QCOMPARE(grid->cell(3, 2), QStringLiteral("    2"));

        // Updated: count taken, title kept.
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "003")), headerBytes("NEW") + records({1, 2, 3})));
        // The count is reread from the file, while the title stays THREE even though the file
        // header now says NEW.
        QVERIFY(sendNotice(10, 3));
        QCOMPARE(grid->cell(1, 3), QStringLiteral("THREE"));
        QCOMPARE(grid->cell(3, 3), QStringLiteral("    3"));

        // Removed, then an unknown removal.
        QVERIFY(QFile::remove(path(registrationListPath(dataRoot(), "003"))));
        // With the file gone, the notice removes its row. A notice for absent list 9 changes
        // nothing.
        QVERIFY(sendNotice(10, 3));
        QCOMPARE(numbers(), QStringLiteral("  1,  2,  5"));
        QVERIFY(sendNotice(10, 9));
        QCOMPARE(numbers(), QStringLiteral("  1,  2,  5"));

        // A notice for the issue-selection tool leaves the registration rows.
        QVERIFY(sendNotice(2, 4));
        QCOMPARE(numbers(), QStringLiteral("  1,  2,  5"));
        // The selection directory was never loaded in this mode and stays empty.
        QCOMPARE(directories->SelectionDirectory.Total, uint16_t(0));
        // Another tool's notice is ignored.
        QVERIFY(sendNotice(3, 1));
        // A notice from tool 3 shows no message.
        QVERIFY(messages().isEmpty());
    }

    void holdingsNoticeTakesTheTitle()
    {
        QVERIFY(writeFile(path(holdingsListPath(dataRoot(), "004")), headerBytes("OLD") + records({7203})));
        settings.MarKetNo = 6;
        auto d = open();
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        QCOMPARE(grid->cell(1, 1), QStringLiteral("OLD"));
        QVERIFY(writeFile(path(holdingsListPath(dataRoot(), "004")), headerBytes("NEW") + records({7203, 1301})));
        // Tool 9 is the holdings tool. Unlike a registration update, its notice takes the new
        // title as well as the count.
        d->RefreshSiblingList(uint64_t(9) << 16, 4);
        QCOMPARE(grid->cell(1, 1), QStringLiteral("NEW"));
        QCOMPARE(grid->cell(3, 1), QStringLiteral("    2"));
    }

    // The directory update cuts issue-selection titles to 30 bytes; a notice's redraw does not.
    void issueSelectionNoticeShowsWholeTitles()
    {
        QVERIFY(writeFile(path(selectionResultPath(dataRoot(), "004")), records({7203})));
        settings.MarKetNo = 4;
        auto d = open();
        auto& dir = directories->SelectionDirectory;
        QCOMPARE(int(dir.Total), 1);
        auto* grid = child<DialogGrid>(d.get(), "StringGrid2");
        // Writes a full 32-byte title straight into the directory entry. The redraw after the
        // notice shows all 32 characters.
        std::memcpy(dir.Titles[0], QByteArray(32, 'T').constData(), 32);
        d->RefreshSiblingList(uint64_t(2) << 16, 4);
        QCOMPARE(grid->cell(1, 1), QString(32, QLatin1Char('T')));
    }

    void staleRecommendedListAfterANotice()
    {
        // The file's header date 20231231 is not the loaded date 20240105, and the grid opens with
        // count 0 for this list.
        QVERIFY(writeFile(path(recommendedListPath(dataRoot(), 1, 1, 2)), headerBytes("20231231") + records({7203, 6758})));
        settings.MarKetNo = 3;
        auto d = open();
        platform::MessageEndpoint endpoint(QStringLiteral("TForm1"), QStringLiteral("kabuka-test"),
                                           [&](uint32_t message, uint64_t wParam, int64_t lParam) -> int64_t {
                                               if (message == kSuiteList)
                                                   d->RefreshSiblingList(wParam, lParam);
                                               return 0;
                                           });
        auto* conditions = child<DialogGrid>(d.get(), "StringGrid5");
        QCOMPARE(conditions->cell(1, 2), QStringLiteral("  0"));
        // Here list number 112 names the list written as 1, 1, 2. The notice reloads it, giving
        // count 2.
        QVERIFY(sendNotice(8, 112));
        QCOMPARE(conditions->cell(1, 2), QStringLiteral("  2"));
        QCOMPARE(int(recommended->count(1, 1, 2)), 2);
        // Too short to name a list: ignored.
        QVERIFY(sendNotice(8, 12));
        QVERIFY(messages().isEmpty());
    }

    void fullDirectoryRefusesAnAddition()
    {
        settings.MarKetNo = 5;
        auto d = open();
        auto& dir = directories->RegistrationDirectory;
        // Fills every directory slot with numbers 1 through kDirectoryEntries, which the test
        // expects to be 1000.
        for (int k = 0; k < quor::kDirectoryEntries; ++k)
            dir.Numbers[k] = static_cast<uint16_t>(k + 1);
        dir.Total = quor::kDirectoryEntries;
        QVERIFY(writeFile(path(registrationListPath(dataRoot(), "999")), headerBytes("X") + records({7203})));
        // 999 is present: updated in the full directory.
        d->RefreshSiblingList(uint64_t(10) << 16, 999);
        // 999 is already listed, so the notice updates its count in slot 998 without needing room.
        QCOMPARE(int(dir.Total), 1000);
        QCOMPARE(int(dir.Counts[998]), 1);
        dir.Numbers[998] = 1001; // 999 no longer listed, the directory still full
        // The directory is snapshot byte for byte. With 999 no longer listed, the second notice
        // would need a new slot, and the full directory must come back unchanged.
        const QByteArray full(reinterpret_cast<const char*>(&dir), sizeof dir);
        d->RefreshSiblingList(uint64_t(10) << 16, 999);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&dir), sizeof dir), full);
    }

    // The run command: shown modally, OK or Cancel, the choices stored on the way out.
    void runCommand_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << QByteArray("BitBtn1") << TStartdlg::ModalOk;
        QTest::newRow("Cancel") << QByteArray("BitBtn2") << TStartdlg::ModalCancel;
    }
    void runCommand()
    {
        QFETCH(QByteArray, button);
        QFETCH(int, result);
        QList<bool> opened;
        // The hook is called twice: with the dialog after it opens, and with null afterwards.
        // Because of the zero timer, the clicks run inside the modal loop.
        const int got = runSelectionDialog(context(), nullptr, [&](TStartdlg* d) {
            opened << (d != nullptr);
            if (d)
                QTimer::singleShot(0, d, [d, button] {
                    d->findChild<QRadioButton*>(QStringLiteral("RadioGroup2Item2"))->setChecked(true);
                    d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
                });
        });
        QCOMPARE(got, result);
        QCOMPARE(opened, (QList<bool>{true, false}));
        QCOMPARE(settings.DWM, 2);
        // OK builds a caption. Cancel leaves it empty or at "unchanged".
        QCOMPARE(caption.isEmpty() || caption == "unchanged", result != TStartdlg::ModalOk);
    }

    // --- the market-data library by name ------------------------------------------

    void directoryLibraryMissing_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("ends");
        QTest::newRow("銘柄選択") << QByteArray("RadioButton5") << 0;
        QTest::newRow("個別登録") << QByteArray("RadioButton6") << 1;
        QTest::newRow("持株管理") << QByteArray("RadioButton7") << 1;
    }
    void directoryLibraryMissing()
    {
        QFETCH(QByteArray, button);
        QFETCH(int, ends);
        auto d = open();
        // Unlinking after open means the library is missed only when a directory mode loads it by
        // name.
        QVERIFY(libraries->unlink("PQUORSTD.DLL"));
        quor::recording::clearRecordedCalls();
        click(child<QRadioButton>(d.get(), button.constData()));
        QCOMPARE(messages(), QStringList{u("QuorMessage(\"致命的なエラー\", \"PQUORSTD.DLLのオープンに失敗しました\", \"\", \"\", 1, 0, 0, 1)")});
        // Only the registration and holdings modes also call endProgram.
        QCOMPARE(programEnds, ends);
    }

    void directoryProcedureMissing_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("銘柄選択") << QByteArray("RadioButton5") << u("DLL GetPcselFileInfoが見つからない");
        QTest::newRow("個別登録") << QByteArray("RadioButton6") << u("DLL CetCregistFileInfoが見つからない");
        QTest::newRow("持株管理") << QByteArray("RadioButton7") << u("DLL CetMeikanFileInfoが見つからない");
    }
    void directoryProcedureMissing()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, text);
        auto d = open();
        // The stub exports only GetQuorFileInfo. The message names the directory procedure the
        // chosen mode looks up.
        QVERIFY(libraries->link("PQUORSTD.DLL", testsupport::stubLibrary("stub_pquorstd_nodirectories")));
        quor::recording::clearRecordedCalls();
        click(child<QRadioButton>(d.get(), button.constData()));
        QCOMPARE(messages(), QStringList{QStringLiteral("QuorMessage(\"致命的なエラー\", \"%1\", \"\", \"\", 1, 0, 0, 1)").arg(text)});
        QCOMPARE(programEnds, 0);
        // The grid stays at its two empty rows, and the program is not ended.
        QCOMPARE(child<DialogGrid>(d.get(), "StringGrid2")->rowCount(), 2);
    }

    void directoryCallFails()
    {
        auto d = open();
        // The stub's failing directory call reaches QuorErrorMessage with the library name and
        // code 110.
        QVERIFY(libraries->link("PQUORSTD.DLL", testsupport::stubLibrary("stub_pquorstd_failing")));
        quor::recording::clearRecordedCalls();
        click(child<QRadioButton>(d.get(), "RadioButton5"));
        QCOMPARE(messages(), QStringList{QStringLiteral("QuorErrorMessage(\"PQUORSTD.DLL\", 110)")});
    }
};

// QTEST_MAIN creates the application object the widgets need. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTStartdlg)
#include "tst_TStartdlg.moc"
