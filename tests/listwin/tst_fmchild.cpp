// The list window's side of the frame protocol: its messages, counts, button
// states and the close that waits for its worker.
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "listwin/FrameMessages.h"
#include "listwin/GridLayout.h"
#include "listwin/ListWindowHost.h"
#include "suite/Cp932.h"
#include "listwin/TFmChild.h"

using namespace listwin;
using namespace frame_messages;

namespace {

// A held window's worker waits inside the store's index call for its code's
// gate; opening the gate lets it end (the code has no data, so no row).
std::array<std::atomic<bool>, quor::kCodeSpace> gateOpen{};
int nextHeldCode = 1301;

suite::MarketDataProcedures gatedProcedures()
{
    suite::MarketDataProcedures p{};
    p.GetIndexData = [](uint16_t code, quor::IndexRecord* record) -> int32_t {
        while (!gateOpen[code].load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        *record = quor::IndexRecord{};
        return 101;
    };
    return p;
}

struct SentMessage {
    uint32_t message;
    uint64_t wParam;
    int32_t openListCountThen;
};

class FakeHost : public ListWindowHost {
public:
    std::vector<SentMessage> sent;
    app::FrameState state;
    app::AppSettings appSettings;
    selection::DisplayRequest request;
    bool exitEnabled = true;
    int exitRuns = 0;
    std::optional<bool> forward, backward, registration, chart, print;
    std::unique_ptr<market::StartupTables> tables = std::make_unique<market::StartupTables>();
    suite::MarketDataProcedures procedures = gatedProcedures();
    std::map<const TFmChild*, int> heldCode;

    ~FakeHost()
    {
        for (const auto& [child, code] : heldCode)
            gateOpen[size_t(code)] = true;
        rows::TDispKabu::endAll();
    }

    int64_t sendFrameMessage(uint32_t message, uint64_t wParam, int64_t) override
    {
        sent.push_back({message, wParam, state.OpenListCount});
        return 0;
    }
    app::FrameState& frameState() override { return state; }
    app::AppSettings& settings() override { return appSettings; }
    const selection::DisplayRequest& displayRequest() const override { return request; }
    const market::StartupTables& startupTables() const override { return *tables; }
    const suite::MarketDataProcedures& marketProcedures() const override { return procedures; }
    bool exitButtonEnabled() const override { return exitEnabled; }
    void runExitCommand() override { ++exitRuns; }
    void setScrollButtons(std::optional<bool> f, std::optional<bool> b) override
    {
        if (f)
            forward = f;
        if (b)
            backward = b;
    }
    void setRegistrationEnabled(bool e) override { registration = e; }
    void setChartEnabled(bool e) override { chart = e; }
    void setPrintEnabled(bool e) override { print = e; }
    bool scrollForwardDown() const override { return forward.value_or(false); }
    bool scrollBackwardDown() const override { return backward.value_or(false); }
    bool registrationEnabled() const override { return registration.value_or(true); }
    bool printEnabled() const override { return print.value_or(true); }
    int chartRuns = 0;
    void runChartCommand() override { ++chartRuns; }

    int count(uint32_t message) const
    {
        int n = 0;
        for (const SentMessage& m : sent)
            n += m.message == message;
        return n;
    }
};

// Opens a list window the way the frame's run command does. A held window's
// worker runs until finish().
TFmChild* openWindow(FakeHost& host, QMdiArea& area, bool holdWorker)
{
    area.show();
    host.request.CodeMask.fill(0);
    const int code = nextHeldCode++;
    if (holdWorker)
        host.request.CodeMask[size_t(code)] = 1;
    auto* child = new TFmChild(host);
    area.addSubWindow(child);
    host.state.OpenListCount += 1;
    child->show();
    if (holdWorker)
        host.heldCode[child] = code;
    return child;
}

// Lets a held window's worker end and waits for WorkerEnded.
void finish(FakeHost& host, TFmChild* child)
{
    QPointer<TFmChild> guard(child);
    gateOpen[size_t(host.heldCode.at(child))] = true;
    QTRY_VERIFY(!guard || !guard->Worker);
}

} // namespace

class TstFmChild : public QObject {
    Q_OBJECT
private slots:
    void showAndDestroyTellTheFrame()
    {
        FakeHost host;
        host.request.CodeCount = 0;
        host.appSettings.Step = 0;
        host.appSettings.MilliSecPerRow = 7;
        host.appSettings.DWM = 1;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        QCOMPARE(host.count(WM_LISTOPENED), 1);
        QCOMPARE(child->StringGrid1->RowCount(), 2);
        QCOMPARE(child->StringGrid1->Row(), 1);
        QCOMPARE(child->BarPeriod, uint8_t(2));
        QCOMPARE(child->ScrollState, 1);
        QVERIFY(child->Timer1.isActive());
        QCOMPARE(child->Timer1.interval(), 7);
        QCOMPARE(child->Timer1.timerType(), Qt::PreciseTimer);
        QCOMPARE(host.appSettings.Step, 1);
        QCOMPARE(host.print, std::optional<bool>(false));
        QCOMPARE(host.state.RunningWorkerCount, 1);

        finish(host, child);
        QCOMPARE(host.count(WM_LISTDONE), 1);
        QCOMPARE(host.sent.back().wParam, uint64_t(8));
        QCOMPARE(host.print, std::optional<bool>(true));
        QCOMPARE(host.state.RunningWorkerCount, 0);

        QVERIFY(child->close());
        QTRY_COMPARE(host.count(WM_LISTCLOSED), 1);
        // The frame saw the window still counted.
        QCOMPARE(host.sent.back().openListCountThen, 1);
        QCOMPARE(host.state.OpenListCount, 0);
    }

    // A request of 0 or 1 codes starts with the header and one empty data row.
    void rowCountFollowsTheRequest_data()
    {
        QTest::addColumn<int>("codeCount");
        QTest::addColumn<int>("rows");
        QTest::newRow("no code") << 0 << 2;
        QTest::newRow("one code") << 1 << 2;
        QTest::newRow("two codes") << 2 << 2;
        QTest::newRow("57 codes") << 57 << 57;
    }
    void rowCountFollowsTheRequest()
    {
        QFETCH(int, codeCount);
        FakeHost host;
        host.request.CodeCount = codeCount;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, false);
        QTEST(child->StringGrid1->RowCount(), "rows");
        QCOMPARE(child->StringGrid1->Row(), 1);
        QCOMPARE(child->StringGrid1->FixedRows(), 1);
    }

    void formAndGridSettings()
    {
        FakeHost host;
        QMdiArea area;
        area.resize(900, 700);
        TFmChild* child = openWindow(host, area, true);
        QCOMPARE(child->size(), QSize(548, 401));
        QCOMPARE(child->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(child->font().pixelSize(), 12);
        QCOMPARE(child->StringGrid1->objectName(), QStringLiteral("StringGrid1"));
        QCOMPARE(child->StringGrid1->font().family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(child->StringGrid1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!child->StringGrid1->RangeSelect()); // on once the worker has ended
        finish(host, child);
        QVERIFY(child->StringGrid1->RangeSelect());
    }

    // Font size, row height, column widths by GridFontNo; any value other
    // than 0 is the large font with the table's second row.
    void gridSetUpByGridFontNo_data()
    {
        QTest::addColumn<int>("gridFontNo");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("defaultWidth");
        QTest::addColumn<QList<int>>("widths");
        const QList<int> small{24, 46, 24, 46, 32, 30, 88, 46, 46, 46, 46, 46, 46, 46, 64, -1, -1};
        const QList<int> large{26, 52, 26, 52, 34, 36, 98, 50, 50, 50, 50, 50, 50, 50, 69, -1, -1};
        QTest::newRow("0") << 0 << 10 << 16 << 68 << small;
        QTest::newRow("1") << 1 << 12 << 18 << 80 << large;
        QTest::newRow("damaged 7") << 7 << 12 << 18 << 80 << large;
        QTest::newRow("damaged -1") << -1 << 12 << 18 << 80 << large;
    }
    void gridSetUpByGridFontNo()
    {
        QFETCH(int, gridFontNo);
        QFETCH(QList<int>, widths);
        FakeHost host;
        host.appSettings.GridFontNo = gridFontNo;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        StringGrid* grid = child->StringGrid1;
        QTEST(grid->font().pointSize(), "pointSize");
        QTEST(grid->DefaultRowHeight(), "rowHeight");
        QTEST(grid->DefaultColWidth(), "defaultWidth");
        QCOMPARE(grid->ColCount(), 17);
        for (int col = 0; col < 17; ++col)
            QCOMPARE(grid->ColWidths(col), widths[col]);
        QVERIFY(grid->CellRect(15, 0).isEmpty()); // the flag columns are hidden
        QVERIFY(grid->CellRect(16, 0).isEmpty());
    }

    // Header texts in CP932; column 11 follows the bar period.
    void headerTexts_data()
    {
        QTest::addColumn<int>("dwm");
        QTest::addColumn<QString>("change");
        QTest::newRow("day") << 0 << QStringLiteral("前日比");
        QTest::newRow("week") << 1 << QStringLiteral("前週比");
        QTest::newRow("month") << 2 << QStringLiteral("前月比");
    }
    void headerTexts()
    {
        QFETCH(int, dwm);
        QFETCH(QString, change);
        FakeHost host;
        host.appSettings.DWM = dwm;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        const QStringList expected{"月",   "最高値", "月",   "最安値", "ｺｰﾄﾞ", "ﾏｰｸ",   " 銘 柄 名", "始値",
                                   "高値", "安値",   "終値", change,   "出来高", "単位", "出来比"};
        for (int col = 0; col < expected.size(); ++col)
            QCOMPARE(child->StringGrid1->Cells(col, 0), suite::toCp932(expected[col]));
        QCOMPARE(child->StringGrid1->Cells(4, 0), QByteArray("\xba\xb0\xc4\xde"));
        for (int col = 15; col < 20; ++col)
            QCOMPARE(child->StringGrid1->Cells(col, 0), QByteArray());
    }

    // A bar period outside 1..3 has no change header; columns outside the
    // table have no width.
    void layoutOutsideItsTables()
    {
        for (const int period : {0, 4, 255})
            QCOMPARE(headerText(ColChange, period), QByteArray());
        QCOMPARE(headerText(ColHighLowFlag, 1), QByteArray());
        QCOMPARE(headerText(-1, 1), QByteArray());
        QCOMPARE(columnWidth(0, 17), 0);
        QCOMPARE(columnWidth(1, -1), 0);
    }

    void closeWaitsForTheWorker()
    {
        FakeHost host;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        QPointer<TFmChild> guard(child);
        QVERIFY(!child->close());
        QVERIFY(child->ClosePending);
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!child->Timer1.isActive());
        QVERIFY(child->Worker->Terminated());
        // A second close before the worker ends only minimises the window.
        QVERIFY(!child->close());
        QVERIFY(child->isMinimized());
        QVERIFY(guard);
        finish(host, child);
        QTRY_VERIFY(!guard);
        QCOMPARE(host.count(WM_LISTCLOSED), 1);
        QCOMPARE(host.exitRuns, 0);
    }

    void exitWaitingForTheWorkerRunsAgain()
    {
        FakeHost host;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        host.exitEnabled = false; // the exit is pending
        QVERIFY(!child->close());
        finish(host, child);
        QCOMPARE(host.exitRuns, 1);
        QVERIFY(!child->ClosePending);
        // The frame's exit, run again, now finds the window willing to close.
        QVERIFY(child->close());
    }

    void activationSetsTheFrameButtons_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("backward");
        QTest::newRow("forward") << 1 << true << false;
        QTest::newRow("stopped") << 0 << false << false;
        QTest::newRow("backward") << -1 << false << true;
    }
    void activationSetsTheFrameButtons()
    {
        QFETCH(int, state);
        FakeHost host;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        child->ScrollState = state;
        child->FormActivate();
        QTEST(*host.forward, "forward");
        QTEST(*host.backward, "backward");
        QCOMPARE(host.registration, std::optional<bool>(false)); // worker runs
        finish(host, child);
        child->FormActivate();
        QCOMPARE(host.registration, std::optional<bool>(true));
    }

    void twoLoadingWindowsKeepPrintDisabled()
    {
        FakeHost host;
        QMdiArea area;
        TFmChild* a = openWindow(host, area, true);
        TFmChild* b = openWindow(host, area, true);
        QCOMPARE(host.state.RunningWorkerCount, 2);
        finish(host, a);
        QCOMPARE(host.print, std::optional<bool>(false));
        finish(host, b);
        QCOMPARE(host.print, std::optional<bool>(true));
    }

    // A window that ends first frees its slot; one opened after it must not
    // share the slot of a window still loading.
    void printStaysDisabledWhileALaterWindowLoads()
    {
        FakeHost host;
        QMdiArea area;
        TFmChild* a = openWindow(host, area, true);
        TFmChild* b = openWindow(host, area, true);
        finish(host, a);
        TFmChild* c = openWindow(host, area, true);
        QCOMPARE(host.state.RunningWorkerCount, 2);
        QVERIFY(c->WorkerSlot != b->WorkerSlot);
        finish(host, b);
        QCOMPARE(host.print, std::optional<bool>(false));
        finish(host, c);
        QCOMPARE(host.print, std::optional<bool>(true));
        QCOMPARE(host.state.RunningWorkerCount, 0);
    }

    void maximisedWhenWindowStatusIsSet()
    {
        FakeHost host;
        host.appSettings.WindowStatus = 1;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, false);
        QVERIFY(child->isMaximized());
    }

    // A double-click on the header row does nothing; one on a data row asks
    // the frame for the chart of that row.
    void doubleClickAsksForTheChart()
    {
        FakeHost host;
        host.request.CodeCount = 5;
        QMdiArea area;
        area.resize(600, 400);
        TFmChild* child = openWindow(host, area, true); // loading: its five rows stay
        QVERIFY(QTest::qWaitForWindowExposed(child));
        QWidget* viewport = child->StringGrid1->viewport();
        const auto rowCentre = [child](int row) { return child->StringGrid1->CellRect(1, row).center(); };
        // A double-click comes after the press of its first click.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(0));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(host.chartRuns, 0);
        QCOMPARE(child->StringGrid1->Row(), 1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(3));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowCentre(3));
        QCOMPARE(child->StringGrid1->Row(), 3);
        QCOMPARE(host.chartRuns, 1);
    }
};

QTEST_MAIN(TstFmChild)
#include "tst_fmchild.moc"
