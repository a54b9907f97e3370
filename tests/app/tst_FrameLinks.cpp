// The frame's links to the suite's tools, driven through its actions: the
// chart request to a menu window played by velkora-msgtool in another process,
// individual registration with the registration dialog scripted and
// CregistAddition2 recorded, the version box, and the speed dialog as the
// frame creates it. Boxes go to the recording PQUORMSG.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "listwin/TForm2.h"
#include "platform/PlainMessageBox.h"
#include "platform/WindowMessages.h"
#include "quor/quormsg_recording.h"
#include "selection/ListDirectoryOps.h"
#include "suite/Cp932.h"
#include "tests/support/LibraryFolder.h"
#include "tests/app/support/FakeStartupProcedures.h"
#include "tests/app/support/OneListDialog.h"

using listwin::ColCode;
using listwin::TFmChild;
using quor::recording::RecordedCall;

namespace {

constexpr uint32_t kSuiteChart = 6422;


struct Registration {
    std::unique_ptr<quor::RegistrationRequest> request;
    uint8_t mode;
};
std::vector<Registration>& registrations()
{
    static std::vector<Registration> list;
    return list;
}
int32_t recordRegistration(const quor::RegistrationRequest* request, uint8_t mode)
{
    auto copy = std::make_unique<quor::RegistrationRequest>();
    std::memcpy(static_cast<void*>(copy.get()), request, sizeof *request);
    registrations().push_back({std::move(copy), mode});
    return 0;
}

int32_t codeCount = 5;

app::FrameEnvironment environment()
{
    app::FrameEnvironment env;
    frametest::useFakeStartupProcedures(env);
    env.procedures.market.CregistAddition2 = &recordRegistration;
    env.selectionDialog = [](TForm1& frame) {
        return std::make_unique<frametest::OneListDialog>(frame, codeCount, "全銘柄 日足");
    };
    return env;
}

// A top-level window of another process, played by velkora-msgtool: it
// prints one line per message it receives.
class OtherWindow {
public:
    bool start(const QString& windowClass, const QString& caption)
    {
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-msgtool"),
                       {QStringLiteral("register"), windowClass, caption});
        if (!process_.waitForStarted())
            return false;
        const QByteArray first = nextLine();
        return first.startsWith("handle ");
    }
    ~OtherWindow()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel(); // the tool ends when its input closes
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }
    // The next line it printed; empty when none came.
    QByteArray nextLine()
    {
        QDeadlineTimer deadline(30000);
        while (!process_.canReadLine() && !deadline.hasExpired())
            if (!process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                break;
        return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    }

private:
    QProcess process_;
};

QByteArray chartLine(uint64_t lParam)
{
    return QByteArray::number(kSuiteChart) + ' ' + QByteArray::number(5 | (1 << 8)) + ' ' + QByteArray::number(lParam);
}

std::vector<RecordedCall> callsOf(const char* procedure)
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : quor::recording::recordedCalls())
        if (c.procedure == QLatin1String(procedure))
            out.push_back(c);
    return out;
}

} // namespace

class TestFrameLinks : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LibraryFolder> libraries_;
    QStringList plainBoxes_;

    // PQUORREG is always the real one; an empty path leaves a library out.
    bool useLibraries(const QString& pquorstd, const QString& pquormsg)
    {
        libraries_.reset(); // its end restores the program's folder: end it before the next one starts
        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        bool ok = libraries_->link("PQUORREG.DLL", testsupport::realLibrary("PQUORREG.DLL"));
        if (!pquorstd.isEmpty())
            ok = ok && libraries_->link("PQUORSTD.DLL", pquorstd);
        if (!pquormsg.isEmpty())
            ok = ok && libraries_->link("PQUORMSG.DLL", pquormsg);
        return ok;
    }
    // A PQUORSTD whose procedures all succeed with zeroed records.
    static QString succeedingStore() { return testsupport::stubLibrary("stub_pquorstd_missing_open"); }

    std::unique_ptr<TForm1> startFrame(app::FrameEnvironment env = environment())
    {
        auto frame = std::make_unique<TForm1>(std::move(env));
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        quor::recording::clearRecordedCalls(); // what the start-up reported is not ours
        return frame;
    }

    // A list window of `rows` rows (header included) whose row r holds code
    // codeOf(r), its worker ended.
    static TFmChild* openList(TForm1& frame, int rows, const std::function<QByteArray(int)>& codeOf)
    {
        codeCount = rows;
        frame.bars()->ToolbarButton971->trigger();
        auto* child = qobject_cast<TFmChild*>(frame.mdiArea()->activeSubWindow());
        if (!child)
            return nullptr;
        if (!QTest::qWaitFor([child] { return child->Worker == nullptr; }))
            return nullptr;
        child->StringGrid1->setRowCount(rows);
        for (int r = 1; r < rows; ++r)
            child->StringGrid1->setCells(ColCode, r, codeOf(r));
        // Its rows have no values, so the list would wait on row 1 moving
        // forward; stop it as the user does (range selection comes back).
        if (child->ScrollState == 1)
            frame.bars()->ToolbarButton974->trigger();
        return child;
    }
    static QByteArray numbered(int row) { return QByteArray::number(1000 + row % 9000); }

private slots:
    void initTestCase()
    {
        // The frame's close reports a store it cannot load in a plain box: never wait on one.
        platform::setPlainMessageHandler([this](const QString& text) { plainBoxes_ << text; });
    }

    void init()
    {
        plainBoxes_.clear();
        QVERIFY(useLibraries(succeedingStore(), testsupport::recordingMessageLibrary()));
        quor::recording::clearRecordedCalls();
        quor::recording::clearCregistAnswers();
        registrations().clear();
        std::memset(static_cast<void*>(&selection::siblingDirectories().RegistrationDirectory), 0,
                    sizeof(quor::ListDirectory));
    }
    void cleanup() { libraries_.reset(); }

    // ---------------------------------------------------------------- chart

    void chartRequestReachesTheMenuWindow_data()
    {
        QTest::addColumn<int>("dwm");
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<qint64>("lParam");
        QTest::newRow("day bars, code with data") << 0 << QByteArray("7204") << qint64(1 | (7204 << 16));
        QTest::newRow("week bars") << 1 << QByteArray("8002") << qint64(2 | (8002 << 16));
        QTest::newRow("month bars") << 2 << QByteArray("1301") << qint64(3 | (1301 << 16));
        QTest::newRow("code without data") << 0 << QByteArray("7203") << qint64(1);
        // 130A is held as 14371, which the fake store gives data.
        QTest::newRow("code with a letter") << 0 << QByteArray("130A") << qint64(1 | (14371 << 16));
    }
    void chartRequestReachesTheMenuWindow()
    {
        QFETCH(int, dwm);
        QFETCH(QByteArray, cell);
        QFETCH(qint64, lParam);
        auto frame = startFrame();
        QVERIFY(frame);
        const QString menuName = suite::fromCp932(frame->suiteState().MenuWindowName);
        QCOMPARE(menuName, QStringLiteral("メニュー Velkora 1"));
        OtherWindow menu;
        QVERIFY(menu.start(QStringLiteral("TForm1"), menuName));
        frame->settings().DWM = dwm;
        TFmChild* child = openList(*frame, 5, [&cell](int) { return cell; });
        QVERIFY(child);
        child->StringGrid1->setRow(2);
        frame->bars()->ToolbarButton978->trigger();
        QCOMPARE(menu.nextLine(), chartLine(uint64_t(lParam)));
        frame->bars()->tyato1->trigger(); // the menu item asks the same
        QCOMPARE(menu.nextLine(), chartLine(uint64_t(lParam)));
        QVERIFY(quor::recording::recordedCalls().empty());
    }

    // A cell without a number sends nothing: the first message the menu
    // window sees is the one for the next row that has a code.
    void codeCellWithoutNumberSendsNothing()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        OtherWindow menu;
        QVERIFY(menu.start(QStringLiteral("TForm1"), suite::fromCp932(frame->suiteState().MenuWindowName)));
        TFmChild* child = openList(*frame, 5, [](int r) { return r == 4 ? QByteArray("7204") : QByteArray("72x4"); });
        QVERIFY(child);
        child->StringGrid1->setCells(ColCode, 2, QByteArray());
        for (int row : {1, 2, 3}) {
            child->StringGrid1->setRow(row);
            frame->chartCommand();
        }
        child->StringGrid1->setRow(4);
        frame->chartCommand();
        QCOMPARE(menu.nextLine(), chartLine(1 | (7204 << 16)));
    }

    // No menu window: the chart program is started in its place; when it
    // cannot be, nothing goes out, not even to a window of the same class
    // with another caption, and a box says why.
    void noMenuWindowAndNoChartProgram()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        app::FrameEnvironment env = environment();
        env.chartProgram = temp.filePath(QStringLiteral("velkora-chart"));
        auto frame = startFrame(std::move(env));
        QVERIFY(frame);
        OtherWindow other;
        QVERIFY(other.start(QStringLiteral("TForm1"), QStringLiteral("メニュー Velkora 2")));
        TFmChild* child = openList(*frame, 3, numbered);
        QVERIFY(child);
        frame->bars()->ToolbarButton978->trigger();
        // The first message the other window receives is the test's own.
        const platform::WindowHandle handle =
            platform::findWindow(QStringLiteral("TForm1"), QStringLiteral("メニュー Velkora 2"));
        QVERIFY(handle != 0);
        QVERIFY(platform::sendMessage(handle, 1, 2, 3));
        QCOMPARE(other.nextLine(), QByteArray("1 2 3"));
        const std::vector<RecordedCall> boxes = callsOf("QuorMessage");
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].texts.value(1), QStringLiteral("チャートを表示できません"));
        QVERIFY2(boxes[0].texts.value(2).contains(temp.filePath(QStringLiteral("velkora-chart"))),
                 qPrintable(boxes[0].describe()));
    }

    void doubleClickOnADataRowAsksForTheChart()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        OtherWindow menu;
        QVERIFY(menu.start(QStringLiteral("TForm1"), suite::fromCp932(frame->suiteState().MenuWindowName)));
        TFmChild* child = openList(*frame, 6, numbered);
        QVERIFY(child);
        listwin::StringGrid* grid = child->StringGrid1;
        const QPoint rowThree = grid->CellRect(1, 3).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowThree); // the press of the first click
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowThree);
        QCOMPARE(grid->Row(), 3);
        QCOMPARE(menu.nextLine(), chartLine(1 | (1003 << 16)));
    }

    // ---------------------------------------------------------- registration

    // All rows of a grid of 6000 rows: rows 1 to 5000, in row order, with the
    // list and mode chosen in the dialog, which the settings keep.
    void allRowsOf6000Register5000()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().CregDlgNo = 4;
        frame->settings().CregDlgMode = 1;
        TFmChild* child = openList(*frame, 6000, numbered);
        QVERIFY(child);
        quor::recording::scriptCregistAnswer(1, 12, 2);
        frame->bars()->N2->trigger();

        const auto dialogs = callsOf("ShowCregistForm");
        QCOMPARE(dialogs.size(), size_t(1));
        QCOMPARE(dialogs[0].numbers, (std::vector<int64_t>{5, 4, 1, 0}));
        QCOMPARE(frame->settings().CregDlgNo, uint16_t(12));
        QCOMPARE(frame->settings().CregDlgMode, uint8_t(2));
        QCOMPARE(registrations().size(), size_t(1));
        const quor::RegistrationRequest& r = *registrations()[0].request;
        QCOMPARE(registrations()[0].mode, uint8_t(2));
        QCOMPARE(r.ListNo, uint16_t(12));
        QCOMPARE(r.Count, uint16_t(5000));
        for (int i = 0; i < 5000; ++i)
            QCOMPARE(r.Codes[i], uint16_t(1000 + (i + 1) % 9000));
        for (uint8_t b : r.Zero)
            QCOMPARE(b, uint8_t(0));
        QCOMPARE(quor::recording::recordedCalls().size(), size_t(1)); // no box
    }

    void menuItemRegistersAllRowsToo()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(openList(*frame, 4, numbered));
        quor::recording::scriptCregistAnswer(1, 3, 1);
        frame->bars()->N16->trigger();
        QCOMPARE(registrations().size(), size_t(1));
        QCOMPARE(registrations()[0].request->Count, uint16_t(3));
    }

    void selectedRowsOnly_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("drop-down N3") << false;
        QTest::newRow("menu N17") << true;
    }
    void selectedRowsOnly()
    {
        QFETCH(bool, menu);
        auto frame = startFrame();
        QVERIFY(frame);
        TFmChild* child = openList(*frame, 20, numbered);
        QVERIFY(child);
        // Range selection follows the buttons at the grid's next repaint.
        QTRY_VERIFY(child->StringGrid1->RangeSelect());
        child->StringGrid1->selectRows(7, 9);
        quor::recording::scriptCregistAnswer(1, 5, 1);
        (menu ? frame->bars()->N17 : frame->bars()->N3)->trigger();
        QCOMPARE(registrations().size(), size_t(1));
        const quor::RegistrationRequest& r = *registrations()[0].request;
        QCOMPARE(r.Count, uint16_t(3));
        QCOMPARE(r.Codes[0], uint16_t(1007));
        QCOMPARE(r.Codes[2], uint16_t(1009));
        QCOMPARE(r.Codes[3], uint16_t(0));
    }

    // Rows still without a code: the dialog is shown, nothing is registered.
    void emptyCodeCellsRegisterNothing()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        TFmChild* child = openList(*frame, 10, [](int r) { return r < 6 ? numbered(r) : QByteArray(); });
        QVERIFY(child);
        quor::recording::scriptCregistAnswer(1, 5, 1);
        frame->bars()->N2->trigger();
        QCOMPARE(callsOf("ShowCregistForm").size(), size_t(1));
        QVERIFY(registrations().empty());
        QCOMPARE(quor::recording::recordedCalls().size(), size_t(1));
    }

    void cancelledDialogRegistersNothing()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().CregDlgNo = 4;
        QVERIFY(openList(*frame, 10, numbered));
        quor::recording::scriptCregistAnswer(2, 9, 9);
        frame->bars()->N2->trigger();
        QCOMPARE(callsOf("ShowCregistForm").size(), size_t(1));
        QVERIFY(registrations().empty());
        frame->bars()->N2->trigger(); // no answer scripted: the dialog counts as cancelled
        QCOMPARE(callsOf("ShowCregistForm").size(), size_t(2));
        QVERIFY(registrations().empty());
        QCOMPARE(frame->settings().CregDlgNo, uint16_t(4));
    }

    void noListWindowNoDialog()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        quor::recording::scriptCregistAnswer(1, 5, 1);
        frame->registerIssues(true);
        frame->chartCommand();
        QVERIFY(quor::recording::recordedCalls().empty());
        QVERIFY(registrations().empty());
    }

    void missingStoreLibraryStops()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(openList(*frame, 4, numbered));
        QVERIFY(useLibraries(QString(), testsupport::recordingMessageLibrary()));
        quor::recording::scriptCregistAnswer(1, 5, 1);
        frame->bars()->N2->trigger();
        const auto calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].procedure, QStringLiteral("QuorMessage"));
        QCOMPARE(calls[0].texts, (QStringList{"致命的エラー", "QRNDLLのオープンに失敗しました", QString(), QString()}));
        QCOMPARE(calls[0].numbers[0], int64_t(1));
        QVERIFY(registrations().empty());
        QVERIFY(plainBoxes_.isEmpty());
    }

    // The directory the dialog gets when the library cannot report one: the
    // last one read (here: three entries), not a half-filled one.
    void directoryProcedureMissingOrFailing_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("total");
        QTest::newRow("procedure missing") << testsupport::stubLibrary("stub_pquorreg_empty")
                                           << QStringLiteral("QuorMessage 致命的エラー GetCregistFileInfoが見つからない") << 3;
        QTest::newRow("procedure fails") << testsupport::stubLibrary("stub_pquorstd_failing")
                                         << QStringLiteral("QuorErrorMessage PQUORSTD.DLL 110") << 3;
        QTest::newRow("procedure succeeds") << succeedingStore() << QString() << 0;
    }
    void directoryProcedureMissingOrFailing()
    {
        QFETCH(QString, store);
        QFETCH(QString, message);
        QFETCH(int, total);
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(openList(*frame, 4, numbered));
        selection::siblingDirectories().RegistrationDirectory.Total = 3;
        QVERIFY(useLibraries(store, testsupport::recordingMessageLibrary()));
        quor::recording::scriptCregistAnswer(1, 5, 1);
        frame->bars()->N2->trigger();

        QStringList seen;
        for (const RecordedCall& c : quor::recording::recordedCalls()) {
            if (c.procedure == QLatin1String("QuorMessage"))
                seen << c.procedure + ' ' + c.texts[0] + ' ' + c.texts[1];
            else if (c.procedure == QLatin1String("QuorErrorMessage"))
                seen << c.procedure + ' ' + c.texts[0] + ' ' + QString::number(c.numbers[0]);
        }
        QCOMPARE(seen, message.isEmpty() ? QStringList() : QStringList{message});
        const auto dialogs = callsOf("ShowCregistForm");
        QCOMPARE(dialogs.size(), size_t(1)); // the command goes on to the dialog in every case
        QCOMPARE(dialogs[0].numbers[3], int64_t(total));
        QCOMPARE(registrations().size(), size_t(1));
    }

    // ------------------------------------------------------------ version box

    void versionBox()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        frame->bars()->About1->trigger();
        const auto calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].procedure, QStringLiteral("ShowQuorVersion"));
        QCOMPARE(calls[0].texts, (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("株 価 一 覧")}));
    }

    void versionBoxFailures_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("library missing")
            << QString() << QStringList{"DLL LOAD ERROR", "PQUORMSG.DLLが見つからない", QString(), QString()};
        QTest::newRow("procedure missing")
            << testsupport::stubLibrary("stub_pquorreg_empty")
            << QStringList{"GetProcAddress Error", "ShowQuorVersion関数が見つからない", QString(), QString()};
    }
    void versionBoxFailures()
    {
        QFETCH(QString, library);
        QFETCH(QStringList, texts);
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(useLibraries(succeedingStore(), library));
        frame->versionCommand();
        const auto calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].procedure, QStringLiteral("QuorMessage"));
        QCOMPARE(calls[0].texts, texts);
        QCOMPARE(calls[0].numbers[0], int64_t(1));
    }

    // ------------------------------------------------------------ speed dialog

    // OK changes the active list window's speed at once; another open list
    // window keeps its own.
    void speedDialogActsOnTheActiveWindow()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().MilliSecPerRow = 40;
        TFmChild* first = openList(*frame, 4, numbered);
        TFmChild* second = openList(*frame, 4, numbered);
        QVERIFY(first && second && first != second);
        QCOMPARE(frame->activeListWindow(), second);
        QCOMPARE(first->Timer1.interval(), 40);
        {
            const std::unique_ptr<listwin::TForm2> dialog = frame->makeSpeedDialog();
            dialog->findChild<QRadioButton*>("RadioButton2")->setChecked(true);
            dialog->findChild<QLineEdit*>("Edit1")->setText("0.25");
            dialog->BitBtn1Click();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        QCOMPARE(frame->settings().MilliSecPerRow, 250);
        QVERIFY(frame->settings().SpeedSw);
        QCOMPARE(second->Timer1.interval(), 250);
        QCOMPARE(first->Timer1.interval(), 40);
    }

    void speedDialogWithoutListWindow()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().MilliSecPerRow = 40;
        frame->settings().Step = 3;
        const std::unique_ptr<listwin::TForm2> dialog = frame->makeSpeedDialog();
        QCOMPARE(dialog->parentWidget(), frame.get());
        dialog->findChild<QLineEdit*>("Edit2")->setText("12");
        dialog->BitBtn1Click();
        QCOMPARE(frame->settings().Step, 12);
        QCOMPARE(frame->settings().MilliSecPerRow, 1); // "パソコンの性能の範囲内で"
    }
};

QTEST_MAIN(TestFrameLinks)
#include "tst_FrameLinks.moc"
