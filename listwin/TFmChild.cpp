#include "listwin/TFmChild.h"

#include <QCloseEvent>
#include <QFont>
#include <QMdiArea>
#include <algorithm>
#include <chrono>

#include "listwin/CellColours.h"
#include "listwin/FrameMessages.h"
#include "listwin/GridLayout.h"
#include "listwin/ListWindowHost.h"
#include "listwin/RankingChoice.h"
#include "listwin/TimerInterval.h"
#include "quor/quorerrors.h"
#include "quor/quormsg.h"

namespace listwin {

using namespace frame_messages;

TFmChild::TFmChild(ListWindowHost& host, QWidget* parent) : QMdiSubWindow(parent), host_(host)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(548, 401);
    QFont formFont(QStringLiteral("ＭＳ Ｐゴシック"));
    formFont.setPixelSize(12);
    setFont(formFont);
    StringGrid1 = new StringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    QPalette colours = StringGrid1->palette();
    useListColours(colours); // the market colours read on these alone
    StringGrid1->setPalette(colours);
    setWidget(StringGrid1);
    gridRows_ = std::make_unique<StringGridRows>(*StringGrid1);
    ranking_ = std::make_unique<ListRanking>(*StringGrid1);
    Timer1.setTimerType(Qt::PreciseTimer);
    scrollClock_ = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };

    const GridMetrics metrics = gridMetrics(host_.settings().GridFontNo);
    QFont gridFont(QStringLiteral("ＭＳ ゴシック"));
    gridFont.setPointSize(metrics.fontPointSize);
    StringGrid1->setFont(gridFont);
    StringGrid1->setDefaultRowHeight(metrics.defaultRowHeight);
    StringGrid1->setDefaultColWidth(metrics.defaultColWidth);
    if (host_.settings().WindowStatus)
        setWindowState(windowState() | Qt::WindowMaximized);

    connect(StringGrid1, &StringGrid::doubleClicked, this, &TFmChild::StringGrid1DblClick);
    connect(StringGrid1, &StringGrid::headerClicked, ranking_.get(), &ListRanking::clickHeader);
    connect(ranking_.get(), &ListRanking::rankingChanged, this, &TFmChild::showRanking);
    connect(&Timer1, &QTimer::timeout, this, &TFmChild::Timer1Timer);
    StringGrid1->setKeyDownHook(
        [this](int key, Qt::KeyboardModifiers modifiers) { return StringGrid1KeyDown(key, modifiers); });
    StringGrid1->setDrawCellHook([this](DrawCellArgs& args) { StringGrid1DrawCell(args); });
    StringGrid1->setPaintHook([this] { closeRepaint(); });

    // The frame's buttons follow the window that becomes active.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive))
                    FormActivate();
            });
}

TFmChild::~TFmChild()
{
    // FormDestroy: the frame sees the count before the decrease.
    host_.sendFrameMessage(WM_LISTCLOSED, 0, 0);
    host_.frameState().OpenListCount -= 1;
    ClosePending = false;
    if (Worker) {
        // Freed while its worker ends (a close granted while it was pending):
        // the worker's later steps must find no grid.
        disconnect(Worker, nullptr, this, nullptr);
        Worker->detachGrid();
        Worker->Terminate();
    }
}

void TFmChild::showEvent(QShowEvent* event)
{
    // FormShow comes before the window is activated (and FormActivate runs).
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QMdiSubWindow::showEvent(event);
}

void TFmChild::FormShow()
{
    BarPeriod = uint8_t(host_.settings().DWM + 1);
    Timer1.stop();
    const int32_t codeCount = host_.displayRequest().CodeCount;
    StringGrid1->setRowCount(codeCount > 1 ? codeCount : 2);
    StringGrid1->setRow(1);
    host_.sendFrameMessage(WM_LISTOPENED, 0, 0);
    const int32_t gridFontNo = host_.settings().GridFontNo;
    StringGrid1->setColCount(kGridColumns);
    for (int col = 0; col < kGridColumns; ++col)
        StringGrid1->setColWidths(col, columnWidth(gridFontNo, col));
    listCaption_ = windowTitle();
    writeHeaders();
    // The rate column and the ranking the last list had; without them (the
    // defaults) the list is the plain grid.
    if (host_.settings().ShowRiseRate)
        setRiseRateShown(true);
    const RankingChoice stored = storedRanking(host_.settings());
    ranking_->setSort(stored.sort);
    ranking_->setFilter(stored.filter);
    Worker = nullptr;
    ClosePending = false;
    StartWorker();
    if (mdiArea() && mdiArea()->activeSubWindow() == this)
        FormActivate();
}

void TFmChild::writeHeaders()
{
    const rows::RowSort& sort = ranking_->sort();
    for (int col = 0; col <= ColVolumeChange; ++col)
        StringGrid1->setCells(col, 0, headerText(col, BarPeriod) + sort.headerMark(col));
    if (riseRateShown())
        StringGrid1->setCells(ColRiseRate, 0, headerText(ColRiseRate, BarPeriod) + sort.headerMark(ColRiseRate));
}

void TFmChild::showRanking()
{
    writeHeaders();
    const rows::RowFilter& filter = ranking_->filter();
    setWindowTitle(filter.active() ? QStringLiteral("%1 [絞り込み: %2]").arg(listCaption_, filter.describe())
                                   : listCaption_);
    storeRanking(host_.settings(), ranking_->sort(), filter);
}

void TFmChild::setRiseRateShown(bool shown)
{
    if (shown == riseRateShown())
        return;
    gridRows_->setRiseRateShown(shown);
    StringGrid& grid = *StringGrid1;
    if (!shown) {
        grid.setColCount(kGridColumns); // the rate cells stay, unseen, as the stored cells do
        // No list stays sorted by a column it does not show.
        if (ranking_->sort().cell() == ColRiseRate)
            ranking_->setSort(rows::RowSort());
        return;
    }
    grid.setColCount(ColRiseRate + 1);
    for (int col = CellAdjustTag; col < ColRiseRate; ++col)
        grid.setColWidths(col, -1);
    grid.setColWidths(ColRiseRate, riseRateColumnWidth(host_.settings().GridFontNo));
    writeHeaders();
}

void TFmChild::StartWorker()
{
    if (Worker)
        return;
    app::AppSettings& settings = host_.settings();
    if (settings.Step == 0)
        settings.Step = 1;
    ScrollState = 1;
    host_.setPrintEnabled(false);
    app::FrameState& state = host_.frameState();
    // The count can only exceed the slots if windows were miscounted; stay inside them.
    state.RunningWorkerCount = std::min(state.RunningWorkerCount + 1, int32_t(state.RunningWorkerSlots.size()));
    // Slot number = count, unless that slot is still marked: a window that
    // ended early frees a lower slot, and taking a marked one would let the
    // first of the two windows that share it clear the mark (and enable
    // printing) while the other still loads. The first free slot is taken then.
    auto slot = state.RunningWorkerSlots.begin() + (state.RunningWorkerCount - 1);
    if (*slot != 0)
        slot = std::find(state.RunningWorkerSlots.begin(), state.RunningWorkerSlots.end(), uint8_t(0));
    if (slot == state.RunningWorkerSlots.end()) // all ten marked: only after miscounting
        slot = state.RunningWorkerSlots.begin() + (state.RunningWorkerCount - 1);
    *slot = 1;
    WorkerSlot = int32_t(slot - state.RunningWorkerSlots.begin()) + 1;
    // The list reads one store to its end through a hold of its own.
    market_ = market::holdForOneReader(host_.marketProcedures(), *host_.listMarket());
    Worker = rows::TDispKabu::Create(gridRows_.get(), BarPeriod, host_.displayRequest(), host_.marketProcedures(),
                                     market_);
    connect(Worker, &rows::TDispKabu::finished, this, &TFmChild::WorkerEnded);
    Timer1.setInterval(timerIntervalFor(settings.MilliSecPerRow));
    Timer1.start();
    restartScrollClock();
}

void TFmChild::WorkerEnded()
{
    const int32_t storeFault = Worker ? Worker->StoreFault() : 0;
    const bool closing = ClosePending;
    Worker = nullptr; // it frees itself
    if (ClosePending) {
        ClosePending = false;
        if (host_.exitButtonEnabled())
            close();
        else
            host_.runExitCommand(); // the program's exit waited for this worker
    }
    host_.sendFrameMessage(WM_LISTDONE, ListDoneWParam, 0);
    app::FrameState& state = host_.frameState();
    if (WorkerSlot >= 1 && WorkerSlot <= int32_t(state.RunningWorkerSlots.size()))
        state.RunningWorkerSlots[size_t(WorkerSlot - 1)] = 0;
    if (state.RunningWorkerCount > 0)
        state.RunningWorkerCount -= 1;
    if (std::none_of(state.RunningWorkerSlots.begin(), state.RunningWorkerSlots.end(),
                     [](uint8_t slot) { return slot != 0; }))
        host_.setPrintEnabled(true);
    StringGrid1->setRangeSelect(true);
    // A list cut short by a damaged store says so once, naming the store and
    // the way back; last, as the modal box may outlive this window.
    if (storeFault == quor::ErrDatabasePartDamaged && !closing)
        QuorErrorMessage("PQUORSTD.DLL", storeFault);
}

bool TFmChild::FormCloseQuery()
{
    if (ClosePending)
        return true;
    ClosePending = true;
    ScrollState = 0;
    Timer1.stop();
    if (Worker && Worker->isRunning()) {
        Worker->Terminate();
        return false;
    }
    return true;
}

void TFmChild::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (Worker && Worker->isRunning()) {
        // FormClose with the worker still ending: the window only minimises and
        // is freed when WorkerEnded closes it again.
        event->ignore();
        showMinimized();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void TFmChild::StringGrid1DblClick(int clickedRow)
{
    if (clickedRow > 0 && StringGrid1->Row() > 0)
        host_.runChartCommand();
}

void TFmChild::FormActivate()
{
    // An activation that comes with the first show precedes FormShow here;
    // FormShow runs this itself once it is done.
    if (!shown_)
        return;
    host_.setScrollButtons(ScrollState == 1, ScrollState == -1);
    host_.setRegistrationEnabled(!(Worker && Worker->isRunning()));
}

// ------------------------------------------------------------- scrolling

void TFmChild::applyScrollOutcome(const ScrollOutcome& out)
{
    ScrollState = out.view.scrollState;
    if (out.view.timerOn != Timer1.isActive()) {
        if (out.view.timerOn)
            Timer1.start();
        else
            Timer1.stop();
    }
    if (out.view.currentRow != StringGrid1->Row())
        StringGrid1->setRow(out.view.currentRow);
    if (out.forwardDown || out.backwardDown)
        host_.setScrollButtons(out.forwardDown, out.backwardDown);
    if (out.chartEnabled)
        host_.setChartEnabled(*out.chartEnabled);
    if (out.registrationEnabled)
        host_.setRegistrationEnabled(*out.registrationEnabled);
}

void TFmChild::Timer1Timer()
{
    if (ScrollState == 0) {
        paceValid_ = false; // a timer left on after a stop has empty ticks; a new movement starts afresh
        return;
    }
    const StringGrid& grid = *StringGrid1;
    const ScrollView view{ScrollState, Timer1.isActive(), grid.Row(), grid.RowCount()};
    const int64_t now = scrollClock_();
    // A current row moved by anything but the ticks (a click, a key, a new
    // order) starts the pace afresh, as a step does.
    TickPace pace;
    if (paceValid_ && view.currentRow == rowLeftByTick_)
        pace = tickPace(now - lastTickUs_, Timer1.interval(), carriedUs_, grid.VisibleRowCount());
    int available = view.currentRow - 1;
    if (ScrollState == 1) {
        // The rows ahead the worker has filled, told by their period-high month.
        const int last = std::min(view.currentRow + pace.rows, grid.RowCount() - 1);
        available = 0;
        for (int row = view.currentRow + 1; row <= last && readsAsWholeNumber(grid.Cells(ColPeriodHighMonth, row)); ++row)
            ++available;
    }
    pace = withinRows(pace, available);
    applyScrollOutcome(timerTick(view, pace.rows, Worker && Worker->isRunning()));
    paceValid_ = true;
    lastTickUs_ = now;
    carriedUs_ = pace.carriedUs;
    rowLeftByTick_ = StringGrid1->Row();
}

void TFmChild::restartScrollClock()
{
    paceValid_ = true;
    lastTickUs_ = scrollClock_();
    carriedUs_ = 0;
    rowLeftByTick_ = StringGrid1->Row();
}

void TFmChild::setScrollClock(ScrollClock clock)
{
    scrollClock_ = std::move(clock);
    restartScrollClock();
}

void TFmChild::PauseScroll()
{
    if (ScrollState == 0)
        return;
    const ScrollView view{ScrollState, Timer1.isActive(), StringGrid1->Row(), StringGrid1->RowCount()};
    PauseOutcome out = spaceKey(view, PausedScrollState);
    PausedScrollState = out.pausedScrollState;
    out.outcome.registrationEnabled.reset(); // the key's own step
    applyScrollOutcome(out.outcome);
    restartScrollClock();
}

void TFmChild::ResumeScroll()
{
    const ScrollView view{0, Timer1.isActive(), StringGrid1->Row(), StringGrid1->RowCount()};
    PauseOutcome out = spaceKey(view, PausedScrollState);
    out.outcome.registrationEnabled.reset(); // the key's own step
    applyScrollOutcome(out.outcome);
    restartScrollClock();
}

bool TFmChild::StringGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool typing = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    if (typing && key >= Qt::Key_0 && key <= Qt::Key_9) {
        jumpToTypedCode(char('0' + (key - Qt::Key_0)));
        return true;
    }
    // A letter key is the same key with Shift or without: the code letter it
    // types, when one can stand at the next place; otherwise the grid's.
    if (typing && key >= Qt::Key_A && key <= Qt::Key_Z && jumpToTypedCode(char('A' + (key - Qt::Key_A))))
        return true;
    if (key == Qt::Key_Escape) {
        typed_.clear();
        return false;
    }
    if (key != Qt::Key_Space)
        return false;
    if (ScrollState == -1 || ScrollState == 1)
        PauseScroll();
    else if (ScrollState == 0)
        ResumeScroll();
    host_.setRegistrationEnabled(ScrollState == 0);
    return true;
}

bool TFmChild::jumpToTypedCode(char typed)
{
    if (!typingClock_.isValid())
        typingClock_.start();
    const int code = typed_.append(typed, typingClock_.elapsed());
    if (code < 0)
        return false;
    const StringGrid& grid = *StringGrid1;
    const int row = rowForCode(code, grid.RowCount(), [&grid](int r) { return grid.Cells(ColCode, r); });
    if (row == 0)
        return true;
    // The jump stops the movement as a step does: the timer stays as it is.
    const ScrollView view{0, Timer1.isActive(), row, grid.RowCount()};
    applyScrollOutcome(ScrollOutcome{view, false, false, true, true});
    restartScrollClock();
    return true;
}

// ------------------------------------------------------------- painting

void TFmChild::StringGrid1DrawCell(DrawCellArgs& args)
{
    const StringGrid& grid = *StringGrid1;
    if (isPaintedColumn(args.col) && isRepaintedRow(args.row, grid.RowCount(), grid.TopRow(), grid.VisibleRowCount()))
        paintColours(args);
}

void TFmChild::closeRepaint()
{
    StringGrid& grid = *StringGrid1;
    ClosingInput in;
    in.registrationEnabled = host_.registrationEnabled();
    in.printEnabled = host_.printEnabled();
    in.forwardDown = host_.scrollForwardDown();
    in.backwardDown = host_.scrollBackwardDown();
    in.currentRow = grid.Row();
    in.topRow = grid.TopRow();
    in.visibleRowCount = grid.VisibleRowCount();
    const ClosingSteps steps = closingSteps(in);
    grid.setRangeSelect(steps.rangeSelect); // free when unchanged
    if (steps.currentRow)
        grid.setRow(*steps.currentRow);
}

void TFmChild::paintColours(DrawCellArgs& args)
{
    StringGrid& grid = *StringGrid1;
    const int row = args.row;
    const CellPaint paint = cellPaint(
        args.col, [&grid, row](int col) { return grid.Cells(col, row); }, args.state.selected, row == grid.Row());
    if (!paint.repaint)
        return;
    const QColor gridFont = args.fontColor;
    const auto resolve = [&grid](const PaintColour& c, const QColor& asGrid) {
        switch (c.kind) {
        case PaintColour::Fixed: return colorFromColorRef(c.value);
        case PaintColour::Window: return grid.WindowColor();
        case PaintColour::WindowText: return grid.WindowTextColor();
        case PaintColour::AsGrid: break;
        }
        return asGrid;
    };
    args.fill();
    args.brush = resolve(paint.brush, args.brush);
    if (paint.textRect)
        args.fill(); // TextRect: the text's background covers the cell
    int x = args.rect.left() + 2;
    const int y = args.rect.top() + 2;
    for (int i = 0; i < paint.pieceCount; ++i) {
        const TextPiece& piece = paint.pieces[i];
        args.fontColor = resolve(piece.colour, gridFont);
        if (!piece.bytes.isEmpty()) {
            const QString text = pieceDecoder_.decode(piece.bytes);
            pieceDecoder_.resetState(); // each piece alone, as a fresh decoder reads it
            args.textOut(x, y, text);
            if (i + 1 < paint.pieceCount) // the next piece starts where this one ends
                x += grid.TextWidth(text);
        }
    }
    if (paint.storedText)
        grid.setCells(ColClose, row, *paint.storedText);
}

} // namespace listwin
