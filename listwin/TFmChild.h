// A list window: one document window of the frame showing one list of issues.
// This is the part the frame relies on — caption, scroll state, scroll timer,
// current row and row count, the worker's life and the close protocol that
// waits for it, and the messages to the frame.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QStringDecoder>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "listwin/DrawCellArgs.h"
#include "listwin/ListRanking.h"
#include "listwin/ScrollCommands.h"
#include "listwin/StringGrid.h"
#include "listwin/StringGridRows.h"
#include "listwin/TypedCode.h"
#include "rows/TDispKabu.h"

namespace listwin {

class ListWindowHost;

class TFmChild : public QMdiSubWindow {
    Q_OBJECT
public:
    // FormCreate: form and grid settings, grid metrics by GridFontNo;
    // maximised when WindowStatus is set.
    explicit TFmChild(ListWindowHost& host, QWidget* parent = nullptr);
    ~TFmChild() override; // FormDestroy

    StringGrid* StringGrid1 = nullptr;
    QTimer Timer1;
    int32_t ScrollState = 0;
    int32_t PausedScrollState = 0;
    QPointer<rows::TDispKabu> Worker; // while it runs
    uint8_t BarPeriod = 1;
    bool ClosePending = false;
    int32_t WorkerSlot = 0;

    // The store and the start-up tables this list reads, held from the start
    // of its load for the window's life; null before.
    const market::MarketSnapshotRef& Market() const { return market_; }

    // The list's sort and filter. A header click cycles its column's sort; a
    // change marks the sorted header, names the filter in the caption and is
    // kept in the settings for the next list.
    ListRanking& Ranking() { return *ranking_; }
    // The 騰落率 column, shown at the right end; hiding it ends a sort by it.
    void setRiseRateShown(bool shown);
    bool riseRateShown() const { return gridRows_->riseRateShown(); }

    void FormActivate();
    bool FormCloseQuery();
    void StartWorker();
    // A double-click on a data row asks the frame for the chart of the
    // current row; one on the header row does nothing.
    void StringGrid1DblClick(int clickedRow);

    // The timer step: forward (following the worker) or backward by the rows
    // due since the last tick (see tickPace), one when the list keeps up.
    void Timer1Timer();
    // The movement starts afresh from now: no rows are due for the time
    // before (a pause, a stop, a step). Every start, resume and step calls it.
    void restartScrollClock();
    // The monotonic clock (microseconds) the ticks are paced by; a test sets
    // its own. Restarts the pace.
    using ScrollClock = std::function<int64_t()>;
    void setScrollClock(ScrollClock clock);
    // The space key's pause and resume; neither touches the timer.
    void PauseScroll();
    void ResumeScroll();
    // Handles the space key (any modifiers) and the characters of a code
    // typed to jump to it (digits, and code letters where a code has them);
    // Esc clears them. Other keys keep the grid's handling.
    bool StringGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // After the grid's standard drawing of a cell: the row's colours.
    void StringGrid1DrawCell(DrawCellArgs& args);
    // The closing steps of every repaint: the range selection, and the current
    // row kept in view while the list moves.
    void closeRepaint();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void writeHeaders();
    void showRanking();
    void WorkerEnded();
    // State, timer, current row and the frame buttons an outcome names.
    void applyScrollOutcome(const ScrollOutcome& out);
    void paintColours(DrawCellArgs& args);
    // False when the character is none a code could have there (not taken).
    bool jumpToTypedCode(char typed);

    ListWindowHost& host_;
    market::MarketSnapshotRef market_;
    std::unique_ptr<StringGridRows> gridRows_;
    std::unique_ptr<ListRanking> ranking_;
    QString listCaption_; // the caption the frame gave, without the filter's name
    bool shown_ = false;
    TypedCode typed_;
    QStringDecoder pieceDecoder_{"windows-31j"}; // opening a converter costs more than a piece's decoding
    QElapsedTimer typingClock_;
    ScrollClock scrollClock_;
    bool paceValid_ = false;  // false: the next tick moves one row and starts the pace
    int64_t lastTickUs_ = 0;  // when the last tick (or the restart) was
    int64_t carriedUs_ = 0;   // towards the next row
    int rowLeftByTick_ = -1;  // where the last tick left the current row
};

} // namespace listwin
