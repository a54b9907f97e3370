// End to end: a list window's chart command, sent by the frame through the
// message layer, reaches the chart receiver and its window shows the issue;
// first with the receiver in this process over the fake market (its series
// are read), then with velkora-chart running as a program of its own over a
// generated demo market (its window is found in the message layer by its
// title). A second start of velkora-chart ends at once.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "app/ChartLauncher.h"
#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "chart/ChartIdleExit.h"
#include "chart/ChartPlacement.h"
#include "chart/ChartReceiver.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "platform/WindowMessages.h"
#include "quor/quorreg.h"
#include "quor/quorstd.h"
#include "suite/Cp932.h"
#include "tests/app/support/FakeStartupProcedures.h"
#include "tests/app/support/OneListDialog.h"
#include "tests/chart/FakeMarket.h"
#include "tests/support/LibraryFolder.h"

using listwin::TFmChild;

namespace {

const QString kMenu = QStringLiteral("メニュー Velkora 1");
constexpr int kWait = 30000; // bounds a hang; a passing run takes a fraction

app::FrameEnvironment environment()
{
    app::FrameEnvironment env;
    frametest::useFakeStartupProcedures(env);
    env.selectionDialog = [](TForm1& frame) {
        return std::make_unique<frametest::OneListDialog>(frame, 3, "全銘柄");
    };
    return env;
}

// The caption of the chart window registered in the message layer, or empty.
QStringList chartCaptions()
{
    QStringList captions;
    for (const platform::WindowInfo& w : platform::listWindows())
        if (w.windowClass == QLatin1String("TChartForm"))
            captions << w.caption;
    return captions;
}

} // namespace

class TestChartEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LibraryFolder> libraries_;

    std::unique_ptr<TForm1> startFrame()
    {
        auto frame = std::make_unique<TForm1>(environment());
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        return frame;
    }

    // A list window whose rows 1 and 2 hold the two codes, its worker ended
    // and its movement stopped, so that rows can be double-clicked.
    static TFmChild* openList(TForm1& frame, uint16_t first, uint16_t second)
    {
        frame.bars()->ToolbarButton971->trigger();
        auto* child = qobject_cast<TFmChild*>(frame.mdiArea()->activeSubWindow());
        if (!child || !QTest::qWaitFor([child] { return child->Worker == nullptr; }, kWait))
            return nullptr;
        child->StringGrid1->setRowCount(3);
        child->StringGrid1->setCells(listwin::ColCode, 1, QByteArray::number(first));
        child->StringGrid1->setCells(listwin::ColCode, 2, QByteArray::number(second));
        if (child->ScrollState == 1)
            frame.bars()->ToolbarButton974->trigger();
        return child;
    }

    static void doubleClickRow(TFmChild& child, int row)
    {
        listwin::StringGrid* grid = child.StringGrid1;
        const QPoint at = grid->CellRect(1, row).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // A demo market in `root` and two of its issues with data that the
    // frame's fake tables also count as such.
    static std::vector<std::pair<uint16_t, QString>> makeMarket(const QString& root)
    {
        demo::DemoOptions options;
        options.issues = 8;
        options.days = 1100; // enough for 1,000 day bars; fewer simulated days keep the test short
        if (!demo::generateDemoMarket(root.toStdString(), options))
            return {};
        const QByteArray path = suite::toCp932(root);
        if (SetQuorPathOverride(path.constData()) != 0 || demo::openStoreFiles() != 0)
            return {};
        std::vector<std::pair<uint16_t, QString>> issues;
        for (int code = 1301; code < quor::kCodeSpace && issues.size() < 2; ++code) {
            quor::IndexRecord index{};
            if (code % 3 == 0 || GetIndexData(uint16_t(code), &index) != 0 || index.DataNo < 1)
                continue;
            char name[21] = {};
            GetMeigaraName(uint16_t(code), name);
            issues.emplace_back(uint16_t(code), suite::fromCp932(QByteArray(name)).trimmed());
        }
        demo::closeStoreFiles();
        return issues;
    }

    // Double-clicks both rows and waits for the chart program's window to show each issue.
    static bool chartsShown(TFmChild& child, const std::vector<std::pair<uint16_t, QString>>& issues)
    {
        for (int row : {1, 2}) {
            const auto& [code, name] = issues[size_t(row - 1)];
            const QString expected = QStringLiteral("チャート - %1 %2 ").arg(code).arg(name);
            doubleClickRow(child, row);
            const bool shown = QTest::qWaitFor([&] {
                const QStringList captions = chartCaptions();
                return captions.size() == 1 && captions[0].startsWith(expected)
                       && captions[0].endsWith(QStringLiteral("日足"));
            }, kWait);
            if (!shown) {
                qWarning("%s != %s", qPrintable(chartCaptions().join(QLatin1Char('|'))), qPrintable(expected));
                return false;
            }
        }
        return true;
    }

    static platform::WindowHandle menuWindow() { return platform::findWindow(QStringLiteral("TForm1"), kMenu); }

private slots:
    void initTestCase()
    {
        platform::setPlainMessageHandler([](const QString&) {});
        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        QVERIFY(libraries_->link("PQUORREG.DLL", testsupport::realLibrary("PQUORREG.DLL")));
        QVERIFY(libraries_->link("PQUORSTD.DLL", testsupport::stubLibrary("stub_pquorstd_missing_open")));
        QVERIFY(libraries_->link("PQUORMSG.DLL", testsupport::recordingMessageLibrary()));
    }
    void cleanupTestCase() { libraries_.reset(); }

    // A chart program the frame started is not the test's child: a failed
    // test must not leave it running (it would hold the test's output open).
    void cleanup()
    {
        const platform::WindowHandle menu = menuWindow();
        if (menu == 0 || platform::isOwnWindow(menu))
            return;
        ::kill(pid_t(platform::windowProcessId(menu)), SIGTERM);
        QVERIFY(QTest::qWaitFor([] { return menuWindow() == 0; }, kWait));
    }

    // The receiver in this process: a double-click on a row shows that issue
    // in the list's period; one on the other row switches the same window.
    void doubleClickShowsTheIssue_data()
    {
        QTest::addColumn<int>("dwm");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("period");
        QTest::newRow("day list") << 0 << 1000 << "日足";
        QTest::newRow("week list") << 1 << fakemarket::kWeekBars << "週足";
        QTest::newRow("month list") << 2 << fakemarket::kMonthBars << "月足";
    }
    void doubleClickShowsTheIssue()
    {
        QFETCH(int, dwm);
        QFETCH(int, bars);
        QFETCH(QString, period);
        chart::ChartReceiver receiver(std::make_unique<chart::ChartSource>(fakemarket::procedures(), QString()), kMenu);
        QVERIFY(receiver.isListening());
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().DWM = dwm;
        TFmChild* child = openList(*frame, fakemarket::kIssue, fakemarket::kOther);
        QVERIFY(child);
        QVERIFY(!receiver.window()->isVisible());

        doubleClickRow(*child, 1);
        chart::ChartWindow* window = receiver.window();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("チャート - 7204 いすゞ自動車 東証１部 ") + period);
        QCOMPARE(int(window->bars().size()), bars);

        doubleClickRow(*child, 2);
        QCOMPARE(receiver.window(), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("チャート - 8002 西松建設 東証１部 ") + period);
        QCOMPARE(int(window->bars().size()), bars);

        frame->bars()->ToolbarButton978->trigger(); // the chart button asks for the current row's issue
        QCOMPARE(window->windowTitle(), QStringLiteral("チャート - 8002 西松建設 東証１部 ") + period);
    }

    // velkora-chart as its own program over a generated market.
    void runningChartProgram()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString root = temp.path() + QStringLiteral("/Velkora");
        const auto issues = makeMarket(root);
        QCOMPARE(issues.size(), size_t(2));

        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-chart");
        QProcess chartProgram;
        chartProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        chartProgram.start(program, {QStringLiteral("--data"), root});
        QVERIFY(chartProgram.waitForStarted(kWait));
        QVERIFY(QTest::qWaitFor([] { return platform::findWindow(QStringLiteral("TForm1"), kMenu) != 0; }, kWait));
        QVERIFY(chartCaptions().size() == 1); // its window exists, hidden, with no issue yet

        // A second start ends at once, the first keeps running.
        QProcess second;
        second.start(program, {QStringLiteral("--data"), root});
        QVERIFY(second.waitForFinished(kWait));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(chartProgram.state(), QProcess::Running);

        auto frame = startFrame();
        QVERIFY(frame);
        TFmChild* child = openList(*frame, issues[0].first, issues[1].first);
        QVERIFY(child);
        QVERIFY(chartsShown(*child, issues));

        chartProgram.terminate();
        QVERIFY(chartProgram.waitForFinished(kWait));
        QCOMPARE(chartProgram.exitStatus(), QProcess::NormalExit);
        QCOMPARE(chartProgram.exitCode(), 0);
        QCOMPARE(menuWindow(), platform::WindowHandle(0));
    }

    // No chart program runs: the frame starts the one beside it on the data
    // folder it shows, and the first request reaches it once it registered
    // (cleanup() ends it).
    void chartProgramStartedOnDemand()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString root = temp.path() + QStringLiteral("/Velkora");
        const auto issues = makeMarket(root); // also points GetQuorPath at it
        QCOMPARE(issues.size(), size_t(2));
        QCOMPARE(menuWindow(), platform::WindowHandle(0));

        app::FrameEnvironment env = environment();
        env.procedures.registry.GetQuorPath = &GetQuorPath;
        auto frame = std::make_unique<TForm1>(env);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        TFmChild* child = openList(*frame, issues[0].first, issues[1].first);
        QVERIFY(child);
        QVERIFY(chartsShown(*child, issues));
        const platform::WindowHandle started = menuWindow();
        QVERIFY(started != 0 && !platform::isOwnWindow(started));
    }

    // Where the list's frame is, as the frame passes it and the chart program
    // reads it; the program refuses a malformed place.
    void placementArgumentsReachTheChart()
    {
        const QStringList args =
            app::ChartLauncher::placementArguments(QRect(-100, 50, 802, 631), QRect(-99, 80, 800, 600));
        QCOMPARE(args, (QStringList{"--list-frame", "-100,50,802,631", "--frame-margins", "1,30,1,1"}));
        QCOMPARE(chart::parseRectArgument(args[1]), std::optional<QRect>(QRect(-100, 50, 802, 631)));
        QCOMPARE(chart::parseMarginsArgument(args[3]), std::optional<QMargins>(QMargins(1, 30, 1, 1)));
        // No window frame known (the client not inside the outer rectangle): no widths.
        QCOMPARE(app::ChartLauncher::placementArguments(QRect(0, 0, 800, 600), QRect(5, 5, 800, 600)),
                 (QStringList{"--list-frame", "0,0,800,600"}));

        QProcess chartProgram;
        chartProgram.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-chart"),
                           {QStringLiteral("--list-frame"), QStringLiteral("1,2,3")});
        QVERIFY(chartProgram.waitForFinished(kWait));
        QCOMPARE(chartProgram.exitCode(), 2);
        QVERIFY(chartProgram.readAllStandardError().contains("--list-frame"));
        QCOMPARE(menuWindow(), platform::WindowHandle(0));
    }

    // Started by hand, it waits for a frame; once it has seen one and its
    // window is closed, it ends with the last frame.
    void chartProgramEndsWithTheLastFrame()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString root = temp.path() + QStringLiteral("/Velkora");
        QCOMPARE(makeMarket(root).size(), size_t(2));
        QProcess chartProgram;
        chartProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        chartProgram.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-chart"),
                           {QStringLiteral("--data"), root});
        QVERIFY(chartProgram.waitForStarted(kWait));
        QVERIFY(QTest::qWaitFor([] { return menuWindow() != 0; }, kWait));

        auto frame = std::make_unique<platform::MessageEndpoint>(
            QStringLiteral("TForm1"), QStringLiteral("株価一覧 Velkora 1"), [](uint32_t, uint64_t, int64_t) { return int64_t(0); });
        QVERIFY(frame->isListening());
        QTest::qWait(chart::ChartIdleExit::kCheckMs * 5 / 2); // long enough for a check to see the frame
        QCOMPARE(chartProgram.state(), QProcess::Running);

        frame.reset();
        QVERIFY(chartProgram.waitForFinished(kWait));
        QCOMPARE(chartProgram.exitStatus(), QProcess::NormalExit);
        QCOMPARE(chartProgram.exitCode(), 0);
        QCOMPARE(menuWindow(), platform::WindowHandle(0));
    }
};

QTEST_MAIN(TestChartEndToEnd)
#include "tst_ChartEndToEnd.moc"
