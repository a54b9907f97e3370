// The list window's side of the frame protocol: its messages, counts, button
// states and the close that waits for its worker.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QScopeGuard>
#include <QSet>
#include <QPointer>
#include <QTest>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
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
    market::MarketSnapshotRef listMarket() const override { return market::borrowedSnapshot(*tables); }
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

// Drives Timer1 by hand: it stays on but never fires by itself in a test.
void holdTimer(TFmChild* child)
{
    child->Timer1.start(3600 * 1000);
}

// Marks a row filled the way the row builder does (its period-high month).
void fillRow(TFmChild* child, int row)
{
    child->StringGrid1->setCells(ColPeriodHighMonth, row, " 3");
}

// Pixels of a cell, as the grid paints it now.
QImage cellImage(TFmChild* child, int col, int row)
{
    StringGrid* grid = child->StringGrid1;
    const QRect rect = grid->CellRect(col, row);
    return grid->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of text close to a colour (anti-aliasing blends the edges).
int pixelsNear(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                 std::abs(c.blue() - colour.blue()) < 40;
        }
    return n;
}

// Relative luminance and contrast ratio as WCAG defines them.
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop palette as qt6ct's "darker" scheme gives it (roles in
// QPalette::ColorRole order, WindowText to ToolTipText).
QPalette darkerPalette()
{
    const char* colours[] = {"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff",
                             "#ffffff", "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9",
                             "#0986d3", "#a70b06", "#5c5b5a", "#ffffff", "#3f3f36", "#ffffff"};
    QPalette p;
    for (int role = 0; role < int(std::size(colours)); ++role)
        if (role != QPalette::NoRole)
            p.setColor(QPalette::ColorRole(role), QColor(colours[role]));
    return p;
}

// Fusion's dark look: grey on near black, a light blue selection.
QPalette fusionDarkPalette()
{
    const QColor window(50, 50, 50), text(240, 240, 240);
    QPalette p(text, window, window.lighter(150), window.darker(150), window.darker(130), text, Qt::white,
               window.darker(140), window);
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, text);
    return p;
}

// Every case the painter tells apart, one row's cells each (cell index to text).
std::vector<std::map<int, QByteArray>> everyPaintedCase()
{
    const QByteArray sign("\x93\x8C");
    const QByteArray marks[] = {sign + "**", sign + " *", sign + "*", sign + " "};
    const QByteArray changes[] = {"   -30", "     0", "    - ", "    25"};
    std::vector<std::map<int, QByteArray>> out;
    for (const QByteArray& mark : marks)
        for (const char* highYear : {"", "10"})
            for (const char* lowYear : {"", "20"})
                for (const char* highLow : {"0", "1", "2"})
                    for (const char* limit : {"0", "1", "2"})
                        for (const char* adjust : {"", "3"})
                            for (const QByteArray& change : changes)
                                out.push_back({{ColPeriodHighMonth, " 3"}, {ColPeriodHigh, "  1900"},
                                               {ColPeriodLowMonth, "11"}, {ColPeriodLow, "  1200"},
                                               {ColCode, "7203"}, {ColMark, mark}, {ColName, "ABC"},
                                               {ColOpen, "  1500"}, {ColHigh, "  1600"}, {ColLow, "  1400"},
                                               {ColClose, "  1550"}, {ColChange, change}, {ColVolume, "  3000"},
                                               {ColUnit, "  1000"}, {ColVolumeChange, change + ".5"},
                                               {ColHighLowFlag, highLow}, {ColCloseFlag, limit},
                                               {CellAdjustTag, adjust}, {CellHighYearTag, highYear},
                                               {CellLowYearTag, lowYear}});
    return out;
}

// Writes rows as the row builder does (stored rows): code, close, change and
// the period-high month that marks a row filled.
void writeRows(TFmChild* child, const std::vector<std::array<const char*, 3>>& rows)
{
    StringGrid& grid = *child->StringGrid1;
    grid.setStoredRowCount(int(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = int(i) + 1;
        grid.setStoredCells(ColPeriodHighMonth, row, " 3");
        grid.setStoredCells(ColCode, row, rows[i][0]);
        grid.setStoredCells(ColClose, row, rows[i][1]);
        grid.setStoredCells(ColChange, row, rows[i][2]);
    }
}

QStringList codesInView(TFmChild* child)
{
    QStringList codes;
    for (int row = 1; row < child->StringGrid1->RowCount(); ++row)
        codes << QString::fromLatin1(child->StringGrid1->Cells(ColCode, row));
    return codes;
}

// An empty list whose worker has ended, captioned as the frame captions it.
TFmChild* openEndedWindow(FakeHost& host, QMdiArea& area)
{
    area.show();
    host.request.CodeMask.fill(0);
    auto* child = new TFmChild(host);
    area.addSubWindow(child);
    child->setWindowTitle(QStringLiteral("東証１部 日足"));
    host.state.OpenListCount += 1;
    child->show();
    return child;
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
        // Repaints keep it on only while registration is enabled too (the list stopped).
        host.registration = true;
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

    // A click on a header cell sorts by its column: numbers largest first,
    // then smallest first, then the list's own order; rows without a value
    // last either way. The header marks it, the current row stays on its
    // issue, and the choice is kept for the next list.
    void headerClicksCycleTheSort_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("storedColumn");
        QTest::addColumn<int>("storedOrder");
        QTest::newRow("once: largest first") << 1 << QStringList{"1301", "1305", "1302", "1303"}
                                             << QStringLiteral("前日比▼") << int(ColChange) << 0;
        QTest::newRow("twice: smallest first") << 2 << QStringList{"1302", "1305", "1301", "1303"}
                                               << QStringLiteral("前日比▲") << int(ColChange) << 1;
        QTest::newRow("thrice: code order") << 3 << QStringList{"1301", "1302", "1303", "1305"}
                                            << QStringLiteral("前日比") << -1 << 0;
    }
    void headerClicksCycleTheSort()
    {
        QFETCH(int, clicks);
        FakeHost host;
        QMdiArea area;
        area.resize(800, 500);
        TFmChild* child = openEndedWindow(host, area);
        QTRY_VERIFY(!child->Worker);
        writeRows(child, {{"1301", "   100", "    +5"}, {"1302", "   200", "   -10"}, {"1303", "     -", "     -"},
                          {"1305", "    50", "     0"}});
        StringGrid& grid = *child->StringGrid1;
        grid.setRow(4); // 1305
        const QPoint header = grid.CellRect(ColChange, 0).center();
        QVERIFY(!header.isNull());
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, header);
        QTEST(codesInView(child), "codes");
        QTEST(suite::fromCp932(grid.Cells(ColChange, 0)), "header");
        QCOMPARE(grid.Cells(ColCode, grid.Row()), QByteArray("1305"));
        QTEST(host.appSettings.RankSortColumn, "storedColumn");
        QTEST(host.appSettings.RankSortOrder, "storedOrder");
        QCOMPARE(child->windowTitle(), QStringLiteral("東証１部 日足")); // a sort names no filter
    }

    // A list opens with the ranking the settings keep; values that name no
    // column, order or filter (a damaged store) leave it unranked.
    void storedRankingOpensTheList_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("caption");
        const QString plain = QStringLiteral("東証１部 日足");
        QTest::newRow("none") << -1 << 0 << 0 << -1 << QStringList{"1301", "1302", "1303", "1305"} << plain;
        QTest::newRow("change ascending, rising 5%") << int(ColChange) << 1 << int(rows::FilterKind::Rise) << -1
                                                     << QStringList{"1301"}
                                                     << plain + QStringLiteral(" [絞り込み: 値上がり率 5.00%以上]");
        QTest::newRow("close descending, falling 4%") << int(ColClose) << 0 << int(rows::FilterKind::Fall) << 400
                                                      << QStringList{"1302"}
                                                      << plain + QStringLiteral(" [絞り込み: 値下がり率 4.00%以上]");
        QTest::newRow("the rate, its column hidden") << int(ColRiseRate) << 0 << 0 << -1
                                                     << QStringList{"1301", "1305", "1302", "1303"} << plain;
        QTest::newRow("damaged: no such column, order or kind") << 99 << 7 << 42 << -5
                                                                << QStringList{"1301", "1302", "1303", "1305"} << plain;
        QTest::newRow("damaged order, good filter") << int(ColClose) << 2 << int(rows::FilterKind::Fall) << 400
                                                    << QStringList{"1302"}
                                                    << plain + QStringLiteral(" [絞り込み: 値下がり率 4.00%以上]");
    }
    void storedRankingOpensTheList()
    {
        FakeHost host;
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, kind);
        QFETCH(int, limit);
        host.appSettings.RankSortColumn = column;
        host.appSettings.RankSortOrder = order;
        host.appSettings.RankFilterKind = kind;
        host.appSettings.RankFilterLimit = limit;
        QMdiArea area;
        TFmChild* child = openEndedWindow(host, area);
        QTRY_VERIFY(!child->Worker);
        writeRows(child, {{"1301", "   100", "    +5"}, {"1302", "   200", "   -10"}, {"1303", "     -", "     -"},
                          {"1305", "    50", "     0"}});
        child->Ranking().apply(); // the placement the next frame would make
        QTEST(codesInView(child), "codes");
        QTEST(child->windowTitle(), "caption");
    }

    // The 騰落率 column: shown at the right end past the hidden stored cells,
    // filled for the rows already there, taken away again.
    void riseRateColumn()
    {
        FakeHost host;
        QMdiArea area;
        area.resize(1100, 500);
        TFmChild* child = openEndedWindow(host, area);
        child->resize(1000, 400); // the whole row in view
        QTRY_VERIFY(!child->Worker);
        writeRows(child, {{"1301", "   100", "    +5"}, {"1303", "     -", "     -"}});
        StringGrid& grid = *child->StringGrid1;
        child->setRiseRateShown(true);
        QCOMPARE(grid.ColCount(), ColRiseRate + 1);
        for (int col = CellAdjustTag; col < ColRiseRate; ++col)
            QCOMPARE(grid.ColWidths(col), -1);
        QCOMPARE(grid.ColWidths(ColRiseRate), riseRateColumnWidth(0));
        QCOMPARE(suite::fromCp932(grid.Cells(ColRiseRate, 0)), QStringLiteral("騰落率"));
        QCOMPARE(grid.Cells(ColRiseRate, 1), QByteArray("   5.26")); // 5 over 95
        QCOMPARE(grid.Cells(ColRiseRate, 2), QByteArray("     - "));
        QVERIFY(!grid.CellRect(ColRiseRate, 1).isEmpty());
        QVERIFY(grid.CellRect(ColRiseRate, 1).left() > grid.CellRect(ColVolumeChange, 1).right());
        // The header click on it sorts by the rate.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(ColRiseRate, 0).center());
        QCOMPARE(child->Ranking().sort().cell(), int(ColRiseRate));
        QCOMPARE(suite::fromCp932(grid.Cells(ColRiseRate, 0)), QStringLiteral("騰落率▼"));
        child->setRiseRateShown(false);
        QCOMPARE(grid.ColCount(), kGridColumns);
        QVERIFY(!child->Ranking().sort().active()); // not sorted by a column it no longer shows
        QCOMPARE(host.appSettings.RankSortColumn, -1);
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

    // Forward follows the worker: it waits on the last filled row, waits at
    // the end while the worker runs, and stops one tick after it has ended.
    void forwardFollowsASlowWorker()
    {
        FakeHost host;
        host.request.CodeCount = 6;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        for (int row = 1; row <= 3; ++row)
            fillRow(child, row);
        child->Timer1Timer();
        child->Timer1Timer();
        QCOMPARE(child->StringGrid1->Row(), 3);
        child->Timer1Timer();
        QCOMPARE(child->StringGrid1->Row(), 3); // row 4 not filled yet
        fillRow(child, 4);
        child->Timer1Timer();
        QCOMPARE(child->StringGrid1->Row(), 4);
        fillRow(child, 5);
        child->Timer1Timer();
        child->Timer1Timer(); // the last row, the worker still runs
        QCOMPARE(child->StringGrid1->Row(), 5);
        QCOMPARE(child->ScrollState, 1);
        QVERIFY(child->Timer1.isActive());
        finish(host, child);
        host.forward = true;
        child->Timer1Timer();
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!child->Timer1.isActive());
        QCOMPARE(host.forward, std::optional<bool>(false));
        QCOMPARE(host.chart, std::optional<bool>(true));
        QCOMPARE(host.registration, std::optional<bool>(true));
    }

    // Ticks that come late move the rows due since the last one (the rest of
    // a row carried), no more than the worker has filled and no more than a
    // screenful; a tick moves one row at least, as ever (an early one's row
    // is owed back).
    void lateTicksCatchUp()
    {
        int64_t now = 0;
        FakeHost host;
        host.request.CodeCount = 200;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        for (int row = 1; row <= 120; ++row)
            fillRow(child, row);
        child->setScrollClock([&now] { return now; });
        const int64_t interval = int64_t(child->Timer1.interval()) * 1000;
        StringGrid* grid = child->StringGrid1;
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 2);
        now += interval / 2;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 3); // early: one row, owed back
        now += 3 * interval + interval / 2;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 6); // three and a half rows less the half owed
        now += interval + interval / 2;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 7);
        const int screenful = grid->VisibleRowCount();
        QVERIFY(screenful > 3 && 7 + screenful < 115);
        now += 1000 * interval; // a stall
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 7 + screenful);
        QCOMPARE(grid->TopRow() + grid->VisibleRowCount() - 1, grid->Row()); // in view
        grid->setRow(117);
        now += 5 * interval;
        child->Timer1Timer(); // a row moved by hand starts the pace afresh
        QCOMPARE(grid->Row(), 118);
        now += 5 * interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 120); // the last filled row
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 120);
        fillRow(child, 121);
        fillRow(child, 122);
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 121); // the wait left nothing to make up
        // Backward: the rows due, stopping on row 1.
        grid->setRow(10);
        child->ScrollState = -1;
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 9);
        now += 4 * interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 5);
        now += 6 * interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(child->ScrollState, 0);
    }

    // No rows are due for the time the list stood still: the first tick
    // after a pause, a stop or a row moved by hand moves one row.
    void noBurstAfterAStandstill_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("space pauses and resumes") << "space";
        QTest::newRow("stopped with the timer on") << "emptyTicks";
        QTest::newRow("a key moves the row") << "key";
    }
    void noBurstAfterAStandstill()
    {
        QFETCH(QString, how);
        int64_t now = 0;
        FakeHost host;
        host.request.CodeCount = 200;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        for (int row = 1; row <= 120; ++row)
            fillRow(child, row);
        child->setScrollClock([&now] { return now; });
        const int64_t interval = int64_t(child->Timer1.interval()) * 1000;
        StringGrid* grid = child->StringGrid1;
        grid->setFocus();
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 2);
        if (how == "space") {
            QTest::keyClick(grid, Qt::Key_Space);
            now += 50 * interval;
            QTest::keyClick(grid, Qt::Key_Space);
        } else if (how == "emptyTicks") {
            child->ScrollState = 0;
            child->Timer1Timer();
            now += 50 * interval;
            child->ScrollState = 1;
        } else {
            now += 50 * interval;
            QTest::keyClick(grid, Qt::Key_Down);
        }
        QCOMPARE(child->ScrollState, 1);
        const int from = grid->Row();
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), from + 1);
    }

    // A list of one row whose worker has ended: the first tick of the real
    // timer stops the movement and switches the timer off.
    void oneRowListStopsOnTheFirstTick()
    {
        FakeHost host;
        host.request.CodeCount = 1;
        host.appSettings.MilliSecPerRow = 1;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, false);
        QTRY_VERIFY(!child->Worker);
        QTRY_VERIFY(!child->Timer1.isActive());
        QCOMPARE(child->ScrollState, 0);
        QCOMPARE(child->StringGrid1->Row(), 1);
        QCOMPARE(host.forward, std::optional<bool>(false));
    }

    void timerIntervalIsAtLeastOneMillisecond_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("interval");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("250") << 250 << 250;
    }
    void timerIntervalIsAtLeastOneMillisecond()
    {
        QFETCH(int, setting);
        FakeHost host;
        host.appSettings.MilliSecPerRow = setting;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        QTEST(child->Timer1.interval(), "interval");
    }

    // Backward from row 2: one tick to row 1 and a stop; the timer keeps
    // running with empty ticks.
    void backwardStopsOnRowOne()
    {
        FakeHost host;
        host.request.CodeCount = 6;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        child->StringGrid1->setRow(2);
        child->ScrollState = -1;
        host.backward = true;
        child->Timer1Timer();
        QCOMPARE(child->StringGrid1->Row(), 1);
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(child->Timer1.isActive());
        QCOMPARE(host.backward, std::optional<bool>(false));
        QCOMPARE(host.chart, std::optional<bool>(true));
        QCOMPARE(host.registration, std::optional<bool>(true));
        child->StringGrid1->setRow(4);
        child->Timer1Timer();
        QCOMPARE(child->StringGrid1->Row(), 4); // stopped: the tick does nothing
    }

    // The space key pauses and resumes through the grid's key handling; other
    // keys keep the grid's own handling.
    void spacePausesAndResumes()
    {
        FakeHost host;
        host.request.CodeCount = 6;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        StringGrid* grid = child->StringGrid1;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(child->ScrollState, 0);
        QCOMPARE(child->PausedScrollState, 1);
        QCOMPARE(host.forward, std::optional<bool>(false));
        QCOMPARE(host.backward, std::optional<bool>(false));
        QCOMPARE(host.registration, std::optional<bool>(true));
        QVERIFY(child->Timer1.isActive()); // a pause leaves the timer
        QTest::keyClick(grid, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(child->ScrollState, 1);
        QCOMPARE(host.forward, std::optional<bool>(true));
        QCOMPARE(host.backward, std::optional<bool>(false));
        QCOMPARE(host.registration, std::optional<bool>(false));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->Row(), 2);
        QCOMPARE(child->ScrollState, 1);
    }

    void spaceOnAWindowThatNeverPaused()
    {
        FakeHost host;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        child->ScrollState = 0;
        host.forward.reset();
        host.backward.reset();
        host.registration = false;
        QTest::keyClick(child->StringGrid1, Qt::Key_Space);
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!host.forward);
        QVERIFY(!host.backward);
        QCOMPARE(host.registration, std::optional<bool>(true));
    }

    // Digits typed into a moving list jump to that code and stop the movement
    // as a step does; the space key still pauses.
    void typingACodeJumpsAndStops()
    {
        FakeHost host;
        host.request.CodeCount = 6;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        StringGrid* grid = child->StringGrid1;
        const char* codes[] = {"1301", "6758", "7203", "8306", "9984"};
        for (int row = 1; row <= 5; ++row)
            grid->setCells(ColCode, row, codes[row - 1]);
        host.forward = true;
        QTest::keyClicks(grid, "72");
        QCOMPARE(grid->Row(), 3); // 7200: the next code above is 7203
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(child->Timer1.isActive());
        QCOMPARE(host.forward, std::optional<bool>(false));
        QCOMPARE(host.registration, std::optional<bool>(true));
        QTest::keyClick(grid, Qt::Key_Escape);
        QTest::keyClicks(grid, "83");
        QCOMPARE(grid->Row(), 4);
    }

    // Codes with letters typed into a list: a letter at the second or the
    // fourth place, with Shift or without, leads to its code, in code order;
    // a letter no code has there is left to the grid.
    void typingALetterCode_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("row");
        // Rows 1..6: 1309, 130A, 130C, 1310, 1A00, 2000; the list stands on row 6.
        QTest::newRow("130A") << QByteArray("130A") << true << 2;
        QTest::newRow("130a, no Shift") << QByteArray("130a") << false << 2;
        QTest::newRow("13") << QByteArray("13") << false << 1;
        QTest::newRow("1A") << QByteArray("1a") << false << 5;
        QTest::newRow("19: before 1A00") << QByteArray("19") << false << 5;
        QTest::newRow("a letter first moves nothing") << QByteArray("a") << false << 6;
    }
    void typingALetterCode()
    {
        QFETCH(QByteArray, keys);
        QFETCH(bool, shift);
        QFETCH(int, row);
        FakeHost host;
        host.request.CodeCount = 7;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        holdTimer(child);
        StringGrid* grid = child->StringGrid1;
        const char* codes[] = {"1309", "130A", "130C", "1310", "1A00", "2000"};
        for (int r = 1; r <= 6; ++r)
            grid->setCells(ColCode, r, codes[r - 1]);
        grid->setRow(6);
        for (char key : keys)
            QTest::keyClick(grid, key, shift && key >= 'A' ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(grid->Row(), row);
    }

    // The painter's colours reach the pixels: a negative change in blue on
    // another row, a new high in fuchsia, the limit-up close on a fuchsia
    // background; the same cells without their marks show none of them.
    void painterDrawsTheColours()
    {
        FakeHost host;
        host.request.CodeCount = 5;
        QMdiArea area;
        area.resize(1200, 400);
        TFmChild* child = openWindow(host, area, true);
        child->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(child));
        StringGrid* grid = child->StringGrid1;
        grid->setRow(1);
        const QColor blue(0, 0, 255), fuchsia(255, 0, 255);
        for (int row = 2; row <= 3; ++row) {
            grid->setCells(ColChange, row, row == 2 ? "  -300" : "     0");
            grid->setCells(ColHigh, row, "  8888");
            grid->setCells(ColClose, row, "  7777");
        }
        grid->setCells(ColHighLowFlag, 2, "1");
        grid->setCells(ColCloseFlag, 2, "1");
        QVERIFY(pixelsNear(cellImage(child, ColChange, 2), blue) > 0);
        QCOMPARE(pixelsNear(cellImage(child, ColChange, 3), blue), 0);
        QVERIFY(pixelsNear(cellImage(child, ColHigh, 2), fuchsia) > 0);
        QCOMPARE(pixelsNear(cellImage(child, ColHigh, 3), fuchsia), 0);
        const QImage close = cellImage(child, ColClose, 2);
        QCOMPARE(close.pixelColor(close.width() - 1, close.height() - 1), fuchsia);
        QCOMPARE(pixelsNear(cellImage(child, ColClose, 3), fuchsia), 0);
        // On the current row the change keeps its sign colour: aqua for the negative.
        grid->setRow(2);
        QVERIFY(pixelsNear(cellImage(child, ColChange, 2), QColor(0, 255, 255)) > 0);
    }

    // The painter's kept drawing follows the cells it reads and the current
    // row: after changes a list looks as a list given the final cells at once.
    void painterFollowsChangedCells()
    {
        FakeHost host;
        host.request.CodeCount = 6;
        QMdiArea area;
        area.resize(1200, 900);
        TFmChild* changed = openWindow(host, area, true);
        QVERIFY(QTest::qWaitForWindowExposed(changed));
        const auto fill = [](TFmChild* child, bool final) {
            StringGrid* grid = child->StringGrid1;
            for (int row = 1; row <= 5; ++row) {
                grid->setCells(ColMark, row, final && row == 5 ? "\x93\x8c" "1**" : "\x93\x8c" "1 ");
                grid->setCells(ColChange, row, final && row == 2 ? "  -300" : "    12");
                grid->setCells(ColHigh, row, "  8888");
                grid->setCells(ColClose, row, "  7777");
                grid->setCells(ColHighLowFlag, row, final && row == 3 ? "1" : "0");
                grid->setCells(ColCloseFlag, row, final && row == 4 ? "2" : "0");
                grid->setCells(CellHighYearTag, row, final && row == 1 ? "10" : "0");
            }
            grid->setRow(final ? 3 : 1);
            grid->clearFocus();
        };
        const auto image = [](TFmChild* child) { return child->StringGrid1->viewport()->grab().toImage(); };
        fill(changed, false);
        const QImage before = image(changed);
        fill(changed, true);
        const QImage after = image(changed);
        // Painted for the first time with the final cells.
        TFmChild* direct = openWindow(host, area, true);
        fill(direct, true);
        QVERIFY(after != before);
        QCOMPARE(after, image(direct));
    }

    // Painting an ex-rights close stores its mark once.
    void exRightsCloseMarkedOnce()
    {
        FakeHost host;
        host.request.CodeCount = 5;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        QVERIFY(QTest::qWaitForWindowExposed(child));
        StringGrid* grid = child->StringGrid1;
        grid->setCells(ColClose, 2, "  7777");
        grid->setCells(CellAdjustTag, 2, "3");
        cellImage(child, ColClose, 2);
        const QByteArray marked = QByteArray("  7777[") + char(0xB9) + ']';
        QCOMPARE(grid->Cells(ColClose, 2), marked);
        cellImage(child, ColClose, 2);
        QCOMPARE(grid->Cells(ColClose, 2), marked);
    }

    // Closing steps: range selection only while registration and print are
    // enabled; a current row scrolled out of sight comes back while moving.
    void paintKeepsTheCurrentRowInView_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("expectedOffset"); // from the top row
        QTest::newRow("forward: the top row") << true << 0;
        QTest::newRow("backward: the last visible row") << false << -1;
    }
    void paintKeepsTheCurrentRowInView()
    {
        QFETCH(bool, forward);
        QFETCH(int, expectedOffset);
        FakeHost host;
        host.request.CodeCount = 200;
        QMdiArea area;
        area.resize(600, 400);
        TFmChild* child = openWindow(host, area, true);
        QVERIFY(QTest::qWaitForWindowExposed(child));
        StringGrid* grid = child->StringGrid1;
        host.forward = forward;
        host.backward = !forward;
        grid->setTopRow(100); // the user drags the scroll bar
        QCOMPARE(grid->Row(), 1);
        grid->viewport()->grab();
        const int expected = expectedOffset == 0 ? 100 : 100 + grid->VisibleRowCount() - 1;
        QCOMPARE(grid->Row(), expected);
    }

    void rangeSelectionFollowsTheButtons_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("range");
        QTest::newRow("both enabled") << true << true << true;
        QTest::newRow("moving") << false << true << false;
        QTest::newRow("loading") << true << false << false;
    }
    void rangeSelectionFollowsTheButtons()
    {
        FakeHost host;
        host.request.CodeCount = 20;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        QVERIFY(QTest::qWaitForWindowExposed(child));
        QFETCH(bool, registration);
        QFETCH(bool, print);
        host.registration = registration;
        host.print = print;
        host.forward = false;
        child->StringGrid1->setRangeSelect(!registration || !print);
        child->StringGrid1->viewport()->grab();
        QTEST(child->StringGrid1->RangeSelect(), "range");
    }

    // Every text the list draws keeps a contrast of at least 3:1 against the
    // background it is drawn on, whatever the desktop's palette: every case
    // the painter tells apart, on a plain, a selected and the current row, and
    // the header, as the grid and its painter draw them.
    void textsReadOnAnyPalette_data()
    {
        QTest::addColumn<QPalette>("desktop");
        QTest::newRow("light (default)") << QApplication::palette();
        QTest::newRow("dark (qt6ct darker)") << darkerPalette();
        QTest::newRow("dark (Fusion)") << fusionDarkPalette();
    }
    void textsReadOnAnyPalette()
    {
        QFETCH(QPalette, desktop);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
        QApplication::setPalette(desktop);
        FakeHost host;
        host.request.CodeCount = 5;
        QMdiArea area;
        area.resize(1200, 400);
        TFmChild* child = openWindow(host, area, true);
        child->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(child));
        host.registration = host.print = true; // range selection stays on
        host.forward = host.backward = false;
        StringGrid* grid = child->StringGrid1;
        grid->setRangeSelect(true);
        grid->selectRows(2, 3);
        const char* rowNames[] = {"header", "plain row", "selected row", "current row"};
        QCOMPARE(grid->Row(), 3);
        QVERIFY(grid->SelectionTop() == 2 && grid->VisibleRowCount() >= 3);

        QStringList failures;
        QSet<QRgb> inks; // the text colours seen, to tell that the painter ran
        const auto check = [&](int col, int row, const QString& what) {
            const CellDrawing drawing = grid->cellDrawing(col, row);
            QColor under;
            for (const CellStep& step : drawing.steps) {
                if (step.fill) {
                    under = step.colour;
                    continue;
                }
                inks.insert(step.colour.rgb());
                const double ratio = contrast(step.colour, under);
                if (ratio < 3.0 && failures.size() < 20)
                    failures << QStringLiteral("%1, %2, column %3: %4 on %5 (%6:1)")
                                    .arg(what, QLatin1String(rowNames[row]))
                                    .arg(col)
                                    .arg(step.colour.name(), under.name())
                                    .arg(ratio, 0, 'f', 2);
            }
        };
        for (int col = 0; col < grid->ColCount(); ++col)
            check(col, 0, QStringLiteral("header"));
        for (const std::map<int, QByteArray>& cells : everyPaintedCase()) {
            QStringList what;
            for (int cell : {int(ColMark), int(ColHighLowFlag), int(ColCloseFlag), int(CellAdjustTag),
                             int(CellHighYearTag), int(CellLowYearTag), int(ColChange)})
                what << QString::number(cell) + "=\"" + suite::fromCp932(cells.at(cell)) + '"';
            for (int row = 1; row <= 3; ++row) {
                for (const auto& [cell, text] : cells)
                    grid->setCells(cell, row, text);
                for (int col = 0; col < grid->ColCount(); ++col)
                    check(col, row, what.join(' '));
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // The painter's own colours were among them.
        for (const QColor& ink : {QColor(255, 0, 255), QColor(0, 128, 0), QColor(0, 255, 255), QColor(255, 0, 0)})
            QVERIFY2(inks.contains(ink.rgb()), qPrintable(ink.name()));
    }

    // The light look stays: background, text, header and lines as the
    // default light palette has them (only the selection is the list's own).
    void lightPaletteLookKept()
    {
        FakeHost host;
        QMdiArea area;
        TFmChild* child = openWindow(host, area, true);
        const QPalette desktop = QApplication::palette();
        const QPalette list = child->StringGrid1->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (QPalette::ColorRole role :
                 {QPalette::Base, QPalette::Text, QPalette::Button, QPalette::ButtonText, QPalette::Mid})
                QVERIFY2(list.color(group, role).rgba() == desktop.color(group, role).rgba(),
                         qPrintable(QStringLiteral("group %1 role %2: %3, desktop %4")
                                        .arg(int(group))
                                        .arg(int(role))
                                        .arg(list.color(group, role).name(), desktop.color(group, role).name())));
    }
};

QTEST_MAIN(TstFmChild)
#include "tst_fmchild.moc"
