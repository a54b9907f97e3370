// The row builder of a list window: a worker thread that walks the window's
// display request, reads each issue's bars from the market store, computes the
// row and hands every grid change to the main thread, waiting until it has run.
// The object lives in the main thread; its thread is a std::thread that is
// joined there when it has ended, so every access of the worker is ordered
// before the object's end for race checkers too.
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "market/MarketSnapshot.h"
#include "market/StartupTables.h"
#include "quor/records.h"
#include "rows/CellTexts.h"
#include "rows/RowGrid.h"
#include "rows/RowValues.h"
#include "selection/DisplayRequest.h"
#include "suite/BoundProcedures.h"

namespace rows {

// A user-input series has no index record: its unit is unknown ("- ") and
// its prices have no scale.
constexpr quor::IndexRecord kUserSeriesIndex{0, '0', 0, 7, 255, {0, 0}};

class TDispKabu : public QObject {
    Q_OBJECT
public:
    // Copies the request, so that a later selection never changes this list.
    // The worker holds `market` (its tables and store) for its life; its
    // thread reads the held store, never a newer one. `grid` must outlive the
    // worker or be detached first (detachGrid).
    TDispKabu(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
              const suite::MarketDataProcedures& procedures, market::MarketSnapshotRef market,
              QObject* parent = nullptr);
    // With tables the caller keeps for the worker's life, on the store opened.
    TDispKabu(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
              const suite::MarketDataProcedures& procedures, const market::StartupTables& tables,
              QObject* parent = nullptr);
    ~TDispKabu() override;

    // Creates a worker that starts at once and frees itself when it has ended
    // (after `finished`).
    static TDispKabu* Create(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
                             const suite::MarketDataProcedures& procedures, market::MarketSnapshotRef market);
    static TDispKabu* Create(RowGrid* grid, uint8_t barPeriod, const selection::DisplayRequest& request,
                             const suite::MarketDataProcedures& procedures, const market::StartupTables& tables);

    // Starts the thread (once).
    void start();
    // True from start() until `finished` has been emitted.
    bool isRunning() const { return running_; }

    // Asks the worker to end at the next issue (or inside the high-low scan).
    void Terminate() { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return terminated_.load(std::memory_order_relaxed); }

    // Main thread: the grid is going away; later steps write nothing.
    void detachGrid() { grid_ = nullptr; }

    // The first status of a bar read that said the store itself failed
    // (quor::isStoreFileError), ErrDatabasePartDamaged before any other, or 0.
    // Read it once the list has ended (in `finished`, or after runHere).
    // A damaged store ends the list at the issue that showed it; an issue
    // without data still only gets no row.
    int32_t StoreFault() const { return storeFault_; }

    // Runs the whole list in the calling thread (the row tool): the steps are
    // plain calls then.
    void runHere() { Execute(); }

    // Program exit: every worker still alive is asked to end and waited for,
    // its steps served meanwhile (they find no grid), and freed.
    static void endAll();

signals:
    // OnTerminate: in the main thread, once the thread has ended.
    void finished();

private slots:
    void runPendingStep();
    void threadEnded();

private:
    void Execute();
    // One listed code; false when the worker must leave at once.
    bool visit(int code);
    bool fetchIssueBars(BarSeries& bars, BarSeries& dayBars);
    // Keeps a status that says the store failed; true for 0.
    bool noteStatus(int32_t status);
    void AddRow();
    void UpdateRow();
    void RemoveRow();
    void FinishRows();
    template <class Step>
    void Synchronize(Step step);

    // Values of the row being built; UpdateRow's texts are formatted here in
    // the worker, so the main-thread step only writes them.
    RowValues values_;
    RowCells cells_;
    quor::IndexRecord Index{};
    uint16_t RowNo = 0;
    uint16_t DayBarCount = 0;
    uint16_t BarCount = 0;
    std::array<quor::BarRecord, quor::kDayBars> DayBars{};
    std::array<quor::BarRecord, quor::kWeekBars> WeekBars{};
    std::array<quor::BarRecord, quor::kMonthBars> MonthBars{};
    QByteArray CodeText;
    uint8_t BarPeriod;
    std::array<uint8_t, quor::kCodeSpace> CodeMask;
    std::array<uint16_t, quor::kCodeSpace> Codes;
    uint8_t UseCodeList;
    int32_t storeFault_ = 0; // the worker's; read after its thread has ended

    RowGrid* grid_;
    const suite::MarketDataProcedures procedures_;
    const market::MarketSnapshotRef market_;
    const RowTables rowTables_;
    std::thread thread_;
    std::atomic<bool> threadDone_{false};
    bool running_ = false;
    bool freeOnTerminate_ = false;
    bool destroying_ = false;
    const std::thread::id ownerThread_;
    std::mutex stepMutex_;
    const std::function<void()>* pendingStep_ = nullptr;
    std::atomic<bool> terminated_{false};
};

} // namespace rows
