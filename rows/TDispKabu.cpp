#include "rows/TDispKabu.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "quor/issuecode.h"
#include "quor/quorerrors.h"

namespace rows {

namespace {

// Workers alive, touched in the main thread only (creation and deletion both
// happen there).
std::set<TDispKabu*>& liveWorkers()
{
    static std::set<TDispKabu*> workers;
    return workers;
}

constexpr int kFirstUserSeries = 1281;
constexpr int kLastUserSeries = 1300;

// UpdateRow's order of cells.
constexpr std::array<int, 19> kUpdateOrder = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 2, 3, 15, 16, 17, 18, 19};

} // namespace

TDispKabu::TDispKabu(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
                     const suite::MarketDataProcedures& procedures, market::MarketSnapshotRef market,
                     QObject* parent)
    : QObject(parent),
      BarPeriod(barPeriod),
      CodeMask(request.CodeMask),
      Codes(request.Codes),
      UseCodeList(request.UseCodeList),
      grid_(grid),
      procedures_(procedures),
      market_(std::move(market)),
      rowTables_{market_->tables->dates, market_->tables->attributes, market_->tables->priceLimits,
                 market_->tables->markets.TentouTable},
      ownerThread_(std::this_thread::get_id())
{
    liveWorkers().insert(this);
}

TDispKabu::TDispKabu(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
                     const suite::MarketDataProcedures& procedures, const market::StartupTables& tables,
                     QObject* parent)
    : TDispKabu(grid, barPeriod, request, procedures, market::borrowedSnapshot(tables), parent)
{
}

TDispKabu::~TDispKabu()
{
    destroying_ = true;
    if (thread_.joinable()) {
        // Deleted while running (the program's exit): end it, serving the
        // steps it waits in (they find no grid). Serving may also run
        // threadEnded, which joins the thread itself.
        detachGrid();
        Terminate();
        while (!threadDone_.load()) {
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (thread_.joinable())
            thread_.join();
    }
    liveWorkers().erase(this);
}

void TDispKabu::start()
{
    if (thread_.joinable() || running_)
        return;
    running_ = true;
    thread_ = std::thread([this] {
        Execute();
        threadDone_.store(true);
        QMetaObject::invokeMethod(this, "threadEnded", Qt::QueuedConnection);
    });
}

void TDispKabu::threadEnded()
{
    if (!thread_.joinable())
        return;
    thread_.join();
    running_ = false;
    if (destroying_)
        return; // nobody is told of a worker that is being deleted
    emit finished();
    if (freeOnTerminate_)
        deleteLater();
}

TDispKabu* TDispKabu::Create(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
                             const suite::MarketDataProcedures& procedures, market::MarketSnapshotRef market)
{
    auto* worker = new TDispKabu(grid, barPeriod, request, procedures, std::move(market));
    worker->freeOnTerminate_ = true;
    worker->start();
    return worker;
}

TDispKabu* TDispKabu::Create(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
                             const suite::MarketDataProcedures& procedures, const market::StartupTables& tables)
{
    return Create(grid, barPeriod, request, procedures, market::borrowedSnapshot(tables));
}

void TDispKabu::endAll()
{
    const std::set<TDispKabu*> workers = liveWorkers();
    // All asked first, so that they end side by side.
    for (TDispKabu* worker : workers) {
        worker->detachGrid();
        worker->Terminate();
    }
    for (TDispKabu* worker : workers)
        delete worker;
}

template <class Step>
void TDispKabu::Synchronize(Step step)
{
    if (std::this_thread::get_id() == ownerThread_) {
        step();
        return;
    }
    // The step goes over by member and mutex rather than inside the queued
    // call, so that the hand-over of the worker's fields is ordered by a lock
    // that race checkers see; the queued call only wakes the main thread.
    const std::function<void()> pending = std::move(step);
    {
        std::lock_guard lock(stepMutex_);
        pendingStep_ = &pending;
    }
    QMetaObject::invokeMethod(this, "runPendingStep", Qt::BlockingQueuedConnection);
    std::lock_guard lock(stepMutex_); // the main thread's writes come before ours
    pendingStep_ = nullptr;
}

void TDispKabu::runPendingStep()
{
    std::lock_guard lock(stepMutex_);
    if (pendingStep_)
        (*pendingStep_)();
}

void TDispKabu::Execute()
{
    const suite::StoreUse use(procedures_, market_->store.get());
    RowNo = 0;
    // A set of codes runs in code order ("1309", "130A", "1310"), which is not
    // the order of the numbers they are held as; a list keeps its own order.
    const auto& inOrder = quor::codesInOrder();
    const size_t walked = UseCodeList == 0 ? inOrder.size() : Codes.size();
    for (size_t i = 0; i < walked; ++i) {
        if (Terminated())
            return;
        int code = 0;
        if (UseCodeList == 0) {
            code = inOrder[i];
            if (CodeMask[size_t(code)] == 0)
                continue;
        } else {
            code = Codes[i];
            if (!quor::isHeldCode(code)) // the empty slot, kEmptyCode
                continue;
        }
        if (!visit(code))
            return;
        if (storeFault_ == quor::ErrDatabasePartDamaged)
            break; // what follows would be read from a store known to be damaged
    }
    Synchronize([this] { FinishRows(); });
}

bool TDispKabu::noteStatus(int32_t status)
{
    if (quor::isStoreFileError(status) && (storeFault_ == 0 || status == quor::ErrDatabasePartDamaged))
        storeFault_ = status;
    return status == 0;
}

bool TDispKabu::visit(int code)
{
    BarSeries bars;
    BarSeries dayBars;
    bool barsRead = false;
    if (code >= kFirstUserSeries && code <= kLastUserSeries) {
        quor::UserSeriesRecord record;
        if (!noteStatus(procedures_.GetUserInputDataEx(uint16_t(code), BarPeriod, &record)))
            return true;
        BarCount = std::min<uint16_t>(record.Count, quor::kDayBars);
        std::memcpy(DayBars.data(), record.Bars, sizeof(quor::BarRecord) * BarCount);
        DayBarCount = BarCount;
        Index = kUserSeriesIndex;
        bars = dayBars = BarSeries{DayBars.data(), BarCount};
        barsRead = true;
        RowNo += 1;
        CodeText = codeText(code);
        Synchronize([this] { AddRow(); });
    } else {
        if (procedures_.GetIndexData(uint16_t(code), &Index) != 0 || Index.DataNo < 1)
            return true;
        RowNo += 1;
        CodeText = codeText(code);
        Synchronize([this] { AddRow(); });
        barsRead = fetchIssueBars(bars, dayBars);
    }

    RowResult result = RowResult::NoBars;
    if (barsRead) {
        const auto issueName = [this](uint16_t c, char* name) { procedures_.GetMeigaraName(c, name); };
        result = computeRowValues(code, Index, BarPeriod, bars, dayBars, rowTables_, issueName, &terminated_,
                                  values_);
    }
    if (result == RowResult::Terminated)
        return false;
    if (result == RowResult::NoBars) {
        // The store gave no bars after the row was added: the issue gets no
        // row rather than one showing nothing, or another issue's values.
        Synchronize([this] { RemoveRow(); });
        RowNo -= 1;
        return true;
    }
    values_.CurrentCode = code;
    cells_ = updateRowCells(values_, BarPeriod, rowTables_);
    Synchronize([this] { UpdateRow(); });
    return true;
}

bool TDispKabu::fetchIssueBars(BarSeries& bars, BarSeries& dayBars)
{
    DayBarCount = 0;
    BarCount = 0;
    const int16_t dataNo = Index.DataNo;
    int32_t status = 0;
    switch (BarPeriod) {
    case 2:
        status = procedures_.GetWeekKabuDataEx(dataNo, WeekBars.data(), &BarCount);
        BarCount = std::min<uint16_t>(BarCount, quor::kWeekBars);
        bars = BarSeries{WeekBars.data(), BarCount};
        break;
    case 3:
        status = procedures_.GetMonthKabuDataEx(dataNo, MonthBars.data(), &BarCount);
        BarCount = std::min<uint16_t>(BarCount, quor::kMonthBars);
        bars = BarSeries{MonthBars.data(), BarCount};
        break;
    default:
        status = procedures_.GetDayKabuDataEx(dataNo, DayBars.data(), &BarCount);
        BarCount = std::min<uint16_t>(BarCount, quor::kDayBars);
        DayBarCount = BarCount;
        bars = BarSeries{DayBars.data(), BarCount};
        break;
    }
    // Week and month lists judge limits and new highs on the day bars; the
    // day call's status is the one that counts, unless the period call found
    // the store itself failing.
    bool periodFailed = false;
    if (BarPeriod == 2 || BarPeriod == 3) {
        periodFailed = quor::isStoreFileError(status);
        noteStatus(status);
        status = procedures_.GetDayKabuDataEx(dataNo, DayBars.data(), &DayBarCount);
        DayBarCount = std::min<uint16_t>(DayBarCount, quor::kDayBars);
    }
    dayBars = BarSeries{DayBars.data(), DayBarCount};
    return noteStatus(status) && !periodFailed;
}

// Every grid call is checked on its own: a call may run something that
// detaches the grid (a window closed from a nested event loop).

void TDispKabu::AddRow()
{
    if (grid_)
        grid_->setCells(4, RowNo, CodeText);
    if (grid_)
        grid_->setRowCount(grid_->RowCount() + 1);
}

void TDispKabu::UpdateRow()
{
    for (int cell : kUpdateOrder)
        if (grid_ && cells_.has(cell))
            grid_->setCells(cell, RowNo, cells_.text[size_t(cell)]);
}

void TDispKabu::RemoveRow()
{
    if (grid_)
        grid_->setCells(4, RowNo, QByteArray());
    if (grid_)
        grid_->setRowCount(grid_->RowCount() - 1);
}

void TDispKabu::FinishRows()
{
    if (!grid_)
        return;
    // A list without a single row keeps its header and one empty row.
    grid_->setRowCount(std::max<int>(RowNo + 1, 2));
}

} // namespace rows
