// The row builder: order of rows in mask and list mode, issues without data,
// user-input series, a damaged store, termination mid-list, a grid that goes away, and the
// program's exit with workers still running.
#include <QPointer>
#include <QtTest>
#include <functional>
#include <map>
#include <thread>

#include "RowFixtures.h"
#include "rows/RowStore.h"
#include "rows/TDispKabu.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"
#include "suite/Cp932.h"

using namespace rows;
using rowfix::bar;

namespace {

// One issue of the fake market: its data number, attribute, the bars each procedure returns and
// the name it reports. Statuses are returned along with the bars, so a call that reports failure
// still delivers data.
struct FakeIssue {
    // add() replaces any value of 1 or more with the next free number. A value of 0 or less stays,
    // leaving the issue without a data number.
    int16_t dataNo = 1;
    int8_t attribute = 1;
    int32_t dayStatus = 0;    // also the status of a user-input series
    int32_t periodStatus = 0; // of the week and month calls
    // Bars are newest first. Month calls are also answered from week.
    std::vector<quor::BarRecord> day;
    std::vector<quor::BarRecord> week;
    QByteArray name;
};

// The market behind the fake procedures; set up by each test in the main
// thread before a worker starts, only read while it runs.
struct FakeMarket {
    // Issues are keyed by code. codeOfDataNo maps data numbers back to codes for the bar
    // procedures, which receive only a data number.
    std::map<int, FakeIssue> issues;
    std::map<int, int> codeOfDataNo;
    // These are atomic because the worker thread reads the delay and counts calls while the test
    // thread may read them too.
    std::atomic<int> indexDelayMicros{0};
    std::atomic<int> indexCalls{0};

    // Data numbers run 1, 2, ... in the order issues are added, so one FakeIssue value can be
    // reused under several codes without clashes.
    void add(int code, FakeIssue issue)
    {
        if (issue.dataNo >= 1)
            issue.dataNo = int16_t(codeOfDataNo.size() + 1);
        if (issue.dataNo >= 1)
            codeOfDataNo[issue.dataNo] = code;
        issues[code] = std::move(issue);
    }
};

// The procedures are lambdas without captures, so they reach the market through this pointer.
// init() sets it, and cleanup() clears it only after every worker has ended.
FakeMarket* fake = nullptr;

// Copies at most room bars, the capacity of the caller's buffer, and writes the count. The status
// the worker sees comes from the issue, not from here.
int32_t copyBars(const std::vector<quor::BarRecord>& from, quor::BarRecord* to, uint16_t* count, int room)
{
    *count = uint16_t(std::min<int>(int(from.size()), room));
    std::copy_n(from.begin(), *count, to);
    return 0;
}

// Returns null for a data number never given out, which the procedures report as status 101.
const FakeIssue* issueOfDataNo(int16_t dataNo)
{
    const auto code = fake->codeOfDataNo.find(dataNo);
    return code == fake->codeOfDataNo.end() ? nullptr : &fake->issues.at(code->second);
}

// Unknown codes or data numbers give 101. Known ones give their bars along with the stored status.
suite::MarketDataProcedures fakeProcedures()
{
    suite::MarketDataProcedures p{};
    // indexCalls counts every lookup, so a test can see how many codes the worker asked for.
    p.GetIndexData = [](uint16_t code, quor::IndexRecord* record) -> int32_t {
        fake->indexCalls += 1;
        // A delay slows the worker so that a long list is still running when a test ends it.
        if (const int delay = fake->indexDelayMicros.load())
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        *record = quor::IndexRecord{};
        const auto it = fake->issues.find(code);
        if (it == fake->issues.end())
            return 101;
        *record = quor::IndexRecord{it->second.dataNo, '0', 0, 3, 255, {0, 0}};
        return 0;
    };
    p.GetDayKabuDataEx = [](int16_t dataNo, quor::BarRecord* bars, uint16_t* count) -> int32_t {
        const FakeIssue* issue = issueOfDataNo(dataNo);
        if (!issue)
            return 101;
        copyBars(issue->day, bars, count, quor::kDayBars);
        return issue->dayStatus;
    };
    p.GetWeekKabuDataEx = [](int16_t dataNo, quor::BarRecord* bars, uint16_t* count) -> int32_t {
        const FakeIssue* issue = issueOfDataNo(dataNo);
        if (!issue)
            return 101;
        copyBars(issue->week, bars, count, quor::kWeekBars);
        return issue->periodStatus;
    };
    // Month calls share the week procedure, so a month list sees the week bars and periodStatus.
    p.GetMonthKabuDataEx = p.GetWeekKabuDataEx;
    // User-input series are found by code and answer with the day bars and dayStatus. The second
    // argument is ignored.
    p.GetUserInputDataEx = [](uint16_t code, int32_t, quor::UserSeriesRecord* record) -> int32_t {
        const auto it = fake->issues.find(code);
        if (it == fake->issues.end())
            return 101;
        copyBars(it->second.day, record->Bars, &record->Count, quor::kDayBars);
        return it->second.dayStatus;
    };
    p.GetMeigaraName = [](uint16_t code, char* name) -> int32_t {
        const auto it = fake->issues.find(code);
        if (it != fake->issues.end())
            qstrncpy(name, it->second.name.constData(), 20);
        return 0;
    };
    return p;
}

// A grid that lets a test act inside the worker's steps (main thread).
class HookedGrid final : public RowGrid {
public:
    // Cells and rows go to a real RowStore; the hook only observes.
    RowStore store{2};
    std::function<void(int col, int row)> onSet;
    // Counts both cell writes and row-count changes, so a test can tell whether anything was
    // written after a given point.
    int writes = 0;

    void setCells(int col, int row, const QByteArray& text) override
    {
        ++writes;
        store.setCells(col, row, text);
        // The hook runs after the write, inside the worker's call, so it can terminate or detach
        // the worker between steps.
        if (onSet)
            onSet(col, row);
    }
    int RowCount() const override { return store.RowCount(); }
    void setRowCount(int rows) override
    {
        ++writes;
        store.setRowCount(rows);
    }
};

// Day bars close at close, close - 10 and close - 20, newest first, so the latest change is 10.
// Week bars close at close + 1 and close - 30, a change of 31.
FakeIssue issueClosingAt(uint16_t close, const char* name = "")
{
    FakeIssue issue;
    issue.day = {bar(close), bar(uint16_t(close - 10)), bar(uint16_t(close - 20))};
    issue.week = {bar(uint16_t(close + 1)), bar(uint16_t(close - 30))};
    issue.name = name;
    return issue;
}

// The number a code is held as ("130A" -> 14371).
int held(const char* text)
{
    return quor::parseIssueCode(text).code;
}

// The codes of the grid's rows 1.., as their cells show them.
QByteArrayList codeCells(const RowStore& grid)
{
    QByteArrayList cells;
    for (int r = 1; r < grid.RowCount(); ++r)
        cells << grid.Cells(4, r);
    return cells;
}

// Set mode raises each code's flag in CodeMask and leaves the order to the worker.
selection::DisplayRequest maskOf(std::initializer_list<int> codes)
{
    selection::DisplayRequest request;
    for (int code : codes)
        request.CodeMask[size_t(code)] = 1;
    request.CodeCount = int32_t(codes.size());
    return request;
}

// List mode places the codes in Codes in the given order, empty slots included, and UseCodeList
// selects them.
selection::DisplayRequest listOf(std::initializer_list<int> codes)
{
    selection::DisplayRequest request;
    size_t i = 0;
    for (int code : codes)
        request.Codes[i++] = uint16_t(code);
    request.UseCodeList = 1;
    request.CodeCount = int32_t(codes.size());
    return request;
}

} // namespace

// runHere() runs a worker in the test's thread for plain output checks. Create() starts it on a
// thread, and the worker is deleted when it ends, which a QPointer shows.
class TestTDispKabu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void maskModeInCodeOrder();
    void listModeSkipsEmptySlots();
    void lettersInCodeOrder_data();
    void lettersInCodeOrder();
    void issuesWithoutData_data();
    void issuesWithoutData();
    void damagedStoreEndsTheList_data();
    void damagedStoreEndsTheList();
    void userSeriesRow();
    void weekListUsesWeekBars();
    void emptyList();
    void terminateMidList();
    void gridGoneWhileRunning();
    void exitWithWorkersRunning();

private:
    // Recreated for every test, so data numbers and call counts start fresh.
    std::unique_ptr<FakeMarket> market_;
    market::StartupTables tables_;
};

void TestTDispKabu::init()
{
    market_ = std::make_unique<FakeMarket>();
    fake = market_.get();
    tables_ = market::StartupTables{};
    // Every code from 1301 up gets attribute 1. Lower codes keep 0 unless a test sets them.
    tables_.dates = rowfix::dateTable(20050610);
    for (int code = 1301; code < quor::kCodeSpace; ++code)
        tables_.attributes[size_t(code)] = 1;
}

void TestTDispKabu::cleanup()
{
    // All workers are ended before the market goes away, since their procedures read through fake.
    TDispKabu::endAll();
    fake = nullptr;
    market_.reset();
}

void TestTDispKabu::maskModeInCodeOrder()
{
    // Codes are added out of order, and 5 is added but not requested, to show that rows follow the
    // mask's code order.
    market_->add(9984, issueClosingAt(300, "SOFTBANK"));
    market_->add(1301, issueClosingAt(100, "KYOKUYO"));
    market_->add(1332, issueClosingAt(200));
    market_->add(5, issueClosingAt(50));
    RowStore grid(3);
    TDispKabu worker(&grid, 1, maskOf({1301, 1332, 9984}), fakeProcedures(), tables_);
    worker.runHere();
    // The header plus three rows.
    QCOMPARE(grid.RowCount(), 4);
    QCOMPARE(grid.Cells(4, 1), QByteArray("1301"));
    QCOMPARE(grid.Cells(4, 2), QByteArray("1332"));
    QCOMPARE(grid.Cells(4, 3), QByteArray("9984"));
    QCOMPARE(grid.Cells(6, 1), QByteArray("KYOKUYO"));
    // The close is right-aligned in six characters. Column 11 holds the change from the bar
    // before: 300 - 290 = 10.
    QCOMPARE(grid.Cells(10, 1), QByteArray("   100"));
    QCOMPARE(grid.Cells(10, 3), QByteArray("   300"));
    QCOMPARE(grid.Cells(11, 3), QByteArray("    10"));

    RowStore small(2);
    TDispKabu five(&small, 1, maskOf({5}), fakeProcedures(), tables_);
    five.runHere();
    // A short code is zero-padded to four characters. A single row leaves the count at two.
    QCOMPARE(small.Cells(4, 1), QByteArray("0005"));
    QCOMPARE(small.RowCount(), 2);
}

void TestTDispKabu::listModeSkipsEmptySlots()
{
    market_->add(7203, issueClosingAt(2000));
    market_->add(6758, issueClosingAt(9000));
    RowStore grid(3);
    // The empty slot gives no row, and the two issues keep the list's order.
    TDispKabu worker(&grid, 1, listOf({7203, quor::kEmptyCode, 6758}), fakeProcedures(), tables_);
    worker.runHere();
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.Cells(4, 1), QByteArray("7203"));
    QCOMPARE(grid.Cells(4, 2), QByteArray("6758"));
    QCOMPARE(grid.Cells(10, 2), QByteArray("  9000"));
}

// Codes with a letter among four-digit ones: a set of codes runs in code
// order, as the four characters sort (not as the numbers they are held as);
// a list keeps its order. The store is asked for the listed codes only,
// never for an empty slot of the list.
void TestTDispKabu::lettersInCodeOrder_data()
{
    QTest::addColumn<bool>("useList");
    QTest::addColumn<QByteArrayList>("given");
    QTest::addColumn<QByteArrayList>("rows");
    const QByteArrayList mixed{"2000", "1A00", "1310", "130C", "130A", "1309"};
    QTest::newRow("set") << false << mixed << QByteArrayList{"1309", "130A", "130C", "1310", "1A00", "2000"};
    QTest::newRow("list") << true << mixed << mixed;
    QTest::newRow("list of letters first") << true << QByteArrayList{"130C", "1309", "1A00"}
                                           << QByteArrayList{"130C", "1309", "1A00"};
}

void TestTDispKabu::lettersInCodeOrder()
{
    QFETCH(bool, useList);
    QFETCH(QByteArrayList, given);
    QFETCH(QByteArrayList, rows);
    for (const char* code : {"1309", "130A", "130C", "1310", "1A00", "2000"})
        market_->add(held(code), issueClosingAt(uint16_t(100 + held(code) % 1000), code));
    selection::DisplayRequest request;
    // Both mask and list are filled, so only UseCodeList chooses the mode.
    for (int i = 0; i < given.size(); ++i) {
        const int code = held(given[i].constData());
        request.CodeMask[size_t(code)] = 1;
        request.Codes[size_t(i)] = uint16_t(code);
    }
    request.UseCodeList = useList ? 1 : 0;
    request.CodeCount = int32_t(given.size());
    RowStore grid(3);
    TDispKabu worker(&grid, 1, request, fakeProcedures(), tables_);
    worker.runHere();
    QCOMPARE(codeCells(grid), rows);
    for (int r = 1; r <= rows.size(); ++r) {
        QCOMPARE(grid.Cells(6, r), rows[r - 1]); // the issue's own name and close
        QCOMPARE(grid.Cells(10, r), rightAligned(100 + held(rows[r - 1].constData()) % 1000, 6));
    }
    // Only in list mode is the call count exact: one per listed code.
    if (useList)
        QCOMPARE(fake->indexCalls.load(), int(given.size()));
}

void TestTDispKabu::issuesWithoutData_data()
{
    QTest::addColumn<int>("dataNo");
    QTest::addColumn<int>("dayStatus");
    QTest::addColumn<int>("dayBars");
    // With dataNo 0, add() keeps it, so the issue has no data number.
    QTest::newRow("no data number") << 0 << 0 << 3;
    // The bars are copied even though the call reports 103, and the issue is still dropped.
    QTest::newRow("bar call fails after the row was added") << 1 << 103 << 3;
    QTest::newRow("no bars at all") << 1 << 0 << 0;
    QTest::newRow("no bars of the period") << 1 << int(quor::ErrNoData) << 0;
}

void TestTDispKabu::issuesWithoutData()
{
    QFETCH(int, dataNo);
    QFETCH(int, dayStatus);
    QFETCH(int, dayBars);
    market_->add(1301, issueClosingAt(100, "FIRST"));
    FakeIssue broken = issueClosingAt(700, "BROKEN");
    broken.dataNo = int16_t(dataNo);
    broken.dayStatus = dayStatus;
    // Shrinking the day bars to 0 gives an issue with nothing to show.
    broken.day.resize(size_t(dayBars));
    market_->add(1400, broken);
    market_->add(1500, issueClosingAt(300, "THIRD"));
    RowStore grid(3);
    TDispKabu worker(&grid, 1, maskOf({1301, 1400, 1500}), fakeProcedures(), tables_);
    worker.runHere();
    // The header and the two good rows; 1400 leaves no gap.
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.Cells(4, 1), QByteArray("1301"));
    QCOMPARE(grid.Cells(6, 1), QByteArray("FIRST"));
    QCOMPARE(grid.Cells(10, 1), QByteArray("   100"));
    QCOMPARE(grid.Cells(4, 2), QByteArray("1500"));
    QCOMPARE(grid.Cells(6, 2), QByteArray("THIRD"));
    QCOMPARE(grid.Cells(10, 2), QByteArray("   300"));
    // The store itself failing is kept for the caller; an issue without data is not.
    QCOMPARE(worker.StoreFault(), quor::isStoreFileError(dayStatus) ? dayStatus : 0);
}

void TestTDispKabu::damagedStoreEndsTheList_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("damagedCode");
    QTest::addColumn<int>("dayStatus");
    QTest::addColumn<int>("periodStatus");
    // Week damage comes through periodStatus and the others through dayStatus. Month lists also
    // read day bars, and code 1285 with attribute 0 is read as a user-input series.
    const int damaged = quor::ErrDatabasePartDamaged;
    QTest::newRow("day bars") << 1 << 1400 << damaged << 0;
    QTest::newRow("week bars") << 2 << 1400 << 0 << damaged;
    QTest::newRow("month list, its day bars") << 3 << 1400 << damaged << 0;
    QTest::newRow("a user-input series") << 1 << 1285 << damaged << 0;
}

// The list stops at the damaged issue (no row for it, none after it) and the
// worker keeps the code for the window to tell; the thread's end orders it.
void TestTDispKabu::damagedStoreEndsTheList()
{
    QFETCH(int, period);
    QFETCH(int, damagedCode);
    QFETCH(int, dayStatus);
    QFETCH(int, periodStatus);
    // Attribute 0 for both codes, as in userSeriesRow; 1281's series is sound and still gives a
    // row.
    tables_.attributes[1281] = 0;
    tables_.attributes[1285] = 0;
    market_->add(1281, issueClosingAt(100, "FIRST"));
    FakeIssue broken = issueClosingAt(700, "BROKEN");
    broken.dayStatus = dayStatus;
    broken.periodStatus = periodStatus;
    market_->add(damagedCode, broken);
    market_->add(1500, issueClosingAt(300, "AFTER"));
    RowStore grid(4);
    TDispKabu* worker = TDispKabu::Create(&grid, uint8_t(period), maskOf({1281, damagedCode, 1500}),
                                          fakeProcedures(), tables_);
    int32_t fault = -1;
    // The worker is deleted after it ends, so StoreFault() must be read when finished is emitted.
    connect(worker, &TDispKabu::finished, this, [&] { fault = worker->StoreFault(); });
    QPointer<TDispKabu> alive(worker);
    // Waits, processing events, until the worker has been deleted, for at most 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    QCOMPARE(fault, int32_t(quor::ErrDatabasePartDamaged));
    QCOMPARE(grid.RowCount(), 2); // FinishRows: the header and the one good row
    QCOMPARE(grid.Cells(4, 1), QByteArray("1281"));
    QCOMPARE(grid.Cells(6, 1), QByteArray("FIRST"));
}

void TestTDispKabu::userSeriesRow()
{
    tables_.attributes[1285] = 0;
    market_->add(1285, issueClosingAt(400, "SERIES"));
    RowStore grid(2);
    TDispKabu worker(&grid, 1, maskOf({1285}), fakeProcedures(), tables_);
    worker.runHere();
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.Cells(4, 1), QByteArray("1285"));
    // A user-input series row shows fixed cells: a blank in column 5, a dash in column 13 and 0 in
    // column 16.
    QCOMPARE(grid.Cells(5, 1), suite::cp932("　 "));
    QCOMPARE(grid.Cells(10, 1), QByteArray("   400"));
    QCOMPARE(grid.Cells(13, 1), QByteArray("    - "));
    QCOMPARE(grid.Cells(16, 1), QByteArray("0"));
}

void TestTDispKabu::weekListUsesWeekBars()
{
    market_->add(7203, issueClosingAt(1000));
    RowStore grid(2);
    // Period 2 reads week bars: the close is 1000 + 1 = 1001 and the change is 1001 - 970 = 31.
    TDispKabu worker(&grid, 2, maskOf({7203}), fakeProcedures(), tables_);
    worker.runHere();
    QCOMPARE(grid.Cells(10, 1), QByteArray("  1001"));
    QCOMPARE(grid.Cells(11, 1), QByteArray("    31"));
    QCOMPARE(grid.Cells(13, 1), suite::cp932("　万株"));
}

void TestTDispKabu::emptyList()
{
    RowStore grid(2);
    // 1400 is not in the market, so the index call returns 101 and no row is added. The header and
    // one empty row remain.
    TDispKabu worker(&grid, 1, maskOf({1400}), fakeProcedures(), tables_);
    worker.runHere();
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.Cells(4, 1), QByteArray());
}

void TestTDispKabu::terminateMidList()
{
    for (int code = 1301; code < 1341; ++code)
        market_->add(code, issueClosingAt(uint16_t(code)));
    HookedGrid grid;
    grid.store.setRowCount(40);
    TDispKabu* worker = nullptr;
    // Closing the window while row 2 is being added.
    grid.onSet = [&](int col, int row) {
        // Fires on the code cell of row 2, after that row was added and before its values were
        // written.
        if (col == 4 && row == 2)
            worker->Terminate();
    };
    selection::DisplayRequest request;
    for (int code = 1301; code < 1341; ++code)
        request.CodeMask[size_t(code)] = 1;
    worker = TDispKabu::Create(&grid, 1, request, fakeProcedures(), tables_);
    QPointer<TDispKabu> alive(worker);
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    // Row 2 was added; the worker left inside its high-low scan, so it got no
    // values, no row came after it, and there was no FinishRows.
    QCOMPARE(grid.store.Cells(10, 1), QByteArray("  1301"));
    QCOMPARE(grid.store.Cells(4, 2), QByteArray("1302"));
    QCOMPARE(grid.store.Cells(10, 2), QByteArray());
    QCOMPARE(grid.store.Cells(4, 3), QByteArray());
    // The count is not trimmed to the written rows, since no FinishRows ran.
    QCOMPARE(grid.RowCount(), 42);
}

void TestTDispKabu::gridGoneWhileRunning()
{
    for (int code = 1301; code < 1401; ++code)
        market_->add(code, issueClosingAt(uint16_t(code)));
    HookedGrid grid;
    TDispKabu* worker = nullptr;
    int writesWhenDetached = -1;
    grid.onSet = [&](int col, int row) {
        // Only the first write of row 3's code detaches the grid. The snapshot of writes includes
        // that write.
        if (col == 4 && row == 3 && writesWhenDetached < 0) {
            worker->detachGrid();
            writesWhenDetached = grid.writes;
        }
    };
    // An empty list terminated before it runs must still end and delete its worker.
    worker = TDispKabu::Create(&grid, 1, maskOf({}), fakeProcedures(), tables_);
    worker->Terminate(); // a list that ends at once still ends cleanly
    QPointer<TDispKabu> first(worker);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);

    selection::DisplayRequest request;
    for (int code = 1301; code < 1401; ++code)
        request.CodeMask[size_t(code)] = 1;
    worker = TDispKabu::Create(&grid, 1, request, fakeProcedures(), tables_);
    QPointer<TDispKabu> alive(worker);
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    QVERIFY(writesWhenDetached > 0);
    // Nothing, not even a final row count, is written once the grid is detached.
    QCOMPARE(grid.writes, writesWhenDetached);
}

void TestTDispKabu::exitWithWorkersRunning()
{
    for (int code = 1301; code < 3301; ++code)
        market_->add(code, issueClosingAt(500));
    // 2000 codes at 200 µs per index call take at least 0.4 s, so the three workers are still
    // running when endAll comes.
    market_->indexDelayMicros = 200;
    selection::DisplayRequest request;
    for (int code = 1301; code < 3301; ++code)
        request.CodeMask[size_t(code)] = 1;
    std::vector<std::unique_ptr<HookedGrid>> grids;
    std::vector<QPointer<TDispKabu>> workers;
    for (int i = 0; i < 3; ++i) {
        grids.push_back(std::make_unique<HookedGrid>());
        workers.emplace_back(TDispKabu::Create(grids.back().get(), 1, request, fakeProcedures(), tables_));
    }
    // Waits until the first worker has written a few rows, proving it is mid-list.
    QTRY_VERIFY_WITH_TIMEOUT(grids[0]->RowCount() > 5, 10000);
    // endAll returns only once every worker is deleted, which the QPointers check without any
    // wait.
    TDispKabu::endAll();
    for (const auto& worker : workers)
        QVERIFY(worker.isNull());
    const int rowsAtExit = grids[0]->RowCount();
    QTest::qWait(20);
    // No write comes after endAll, and the list was cut short of its 2000 codes.
    QCOMPARE(grids[0]->RowCount(), rowsAtExit);
    QVERIFY(rowsAtExit < 2000);
}

// A QCoreApplication is made, giving the event loop that the QTRY waits and the workers' deletion
// need.
QTEST_GUILESS_MAIN(TestTDispKabu)
#include "tst_TDispKabu.moc"
