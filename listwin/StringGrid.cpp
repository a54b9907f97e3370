/*
 * A scrolling grid of byte-string cells held in a GridRowStore. An optional view order maps view
 * rows to stored rows: view_ and its inverse viewOf_, where empty means a view row is its stored
 * row. Writes, selection and scrolling mark rows dirty. A single-shot 16 ms timer then runs flush,
 * which syncs the scroll bar, blits the viewport by the distance top_ moved since paintedTop_, and
 * repaints the exposed and dirty rows at once. paintEvent replays per-row recordings cached in
 * drawn_ and records a row anew, through drawCell and the draw-cell hook, when none matches. Row 0
 * is the header; data rows start at 1.
 */
#include "listwin/StringGrid.h"
#include "listwin/GridScrollBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringDecoder>
#include <QWheelEvent>
#include <cstdlib>

namespace listwin {

namespace {
constexpr int kFrameMs = 16;          // one display frame
constexpr int kMaxDirtyRows = 16;     // beyond this the whole data area is repainted
constexpr int kDefaultColCount = 5;
constexpr int kTextInset = 2;         // texts start at (left + 2, top + 2)
} // namespace

StringGrid::StringGrid(QWidget* parent)
    : QAbstractScrollArea(parent), decoder_("windows-31j", QStringConverter::Flag::Stateless)
{
    // The grid starts with the header and one data row. setRowCount and setStoredRowCount never
    // leave fewer than two rows.
    store_.setRowCount(2);
    colWidths_.assign(kDefaultColCount, defaultColWidth_);
    recomputeColumns();
    setVerticalScrollBar(new GridScrollBar);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted here; an opaque viewport also lets Qt scroll it by a blit.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    // The bar's value is top_ - 1, so one bar step scrolls exactly one row.
    verticalScrollBar()->setSingleStep(1);
    // scheduleFlush starts the timer only when it is idle, so any number of changes within one
    // frame end in a single flush.
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(kFrameMs);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &StringGrid::flush);
    syncScrollBar();
}

StringGrid::~StringGrid() = default;

int StringGrid::MouseCol(int x) const
{
    // Hidden columns (left -1) are skipped. The +1 takes in the column's line: a column at 0 with
    // width 64 owns x from 0 to 64.
    for (int c = 0; c < ColCount(); ++c) {
        const int left = colLeft_[size_t(c)];
        if (left >= 0 && x >= left && x < left + colWidths_[size_t(c)] + 1)
            return c;
    }
    return -1;
}

// ------------------------------------------------------------------ cells

QByteArray StringGrid::Cells(int col, int row) const
{
    return store_.cell(col, storedRow(row));
}

int StringGrid::storedRow(int viewRow) const
{
    // With no view order, view and stored rows are the same numbers. With one, rows outside the
    // order map to -1.
    if (view_.empty())
        return viewRow;
    return viewRow >= 0 && viewRow < int(view_.size()) ? view_[size_t(viewRow)] : -1;
}

int StringGrid::viewRow(int storedRow) const
{
    if (view_.empty())
        return storedRow;
    return storedRow >= 0 && storedRow < int(viewOf_.size()) ? viewOf_[size_t(storedRow)] : -1;
}

void StringGrid::setViewOrder(const std::vector<int>& storedRows)
{
    // These are read before the order changes, so the current row can follow its stored row to its
    // new place.
    const int currentStored = storedRow(row_);
    const int selectionTop = SelectionTop();
    const int selectionBottom = SelectionBottom();
    const int oldRow = row_;
    std::vector<int> previous;
    previous.swap(view_);
    view_.reserve(storedRows.size() + 1);
    // The header is always view row 0 and stored row 0.
    view_.assign(1, 0);
    // Stored rows that are not placed, or that are filtered out, keep -1 here.
    viewOf_.assign(size_t(store_.rowCount()), -1);
    viewOf_[0] = 0;
    for (int s : storedRows) {
        if (s < 1 || s >= store_.rowCount() || viewOf_[size_t(s)] >= 0)
            continue; // the header, a row that is not there, a row twice
        viewOf_[size_t(s)] = int(view_.size());
        view_.push_back(s);
    }
    // The view rows that show another stored row now. A ranking that placed
    // a few rows keeps the drawings of the rest, and repaints only those in
    // view; from the list's own order, every row may have changed.
    int firstChanged = 1;
    // The first order after none marks every row, up to the larger of the old and new lengths, as
    // changed.
    int lastChanged = std::max(int(std::max(previous.size(), view_.size())), 2) - 1;
    // a is the first differing view row. The unchanged tail is trimmed only when the lengths are
    // equal. Example: [0,5,3,7] to [0,5,7,3] gives a = 2 and b = 4, so rows 2 to 3 changed.
    if (!previous.empty()) {
        const size_t common = std::min(previous.size(), view_.size());
        size_t a = 1;
        while (a < common && previous[a] == view_[a])
            ++a;
        size_t b = std::max(previous.size(), view_.size());
        if (previous.size() == view_.size())
            while (b > a && previous[b - 1] == view_[b - 1])
                --b;
        firstChanged = int(a);
        lastChanged = std::max(int(b), 2) - 1; // an empty view still has its one row
        if (a == b)
            lastChanged = firstChanged - 1; // the same order
    }
    if (previous.empty())
        drawn_.clear();
    else if (firstChanged <= lastChanged)
        drawn_.drop(firstChanged, lastChanged);
    // A row that the draw hook is recording right now is marked, so drawRow will not cache it.
    drawingRowChanged_ = drawingRowChanged_ || (drawingRow_ >= firstChanged && drawingRow_ <= lastChanged);
    const int last = RowCount() - 1;
    const int kept = viewRow(currentStored);
    // The current row stays on its stored row when that row is still shown. Otherwise it keeps its
    // position, clamped to the last row. The anchor reset collapses any range selection.
    const int row = kept >= 1 ? kept : std::min(row_, last);
    anchor_ = row;
    if (top_ > maxTopRow())
        setTop(maxTopRow());
    scrollBarStale_ = true;
    scheduleFlush();
    if (row != row_) {
        row_ = row;
        scrollIntoView(row_);
    }
    // The first order repaints everything. Later orders repaint the changed span, plus the old
    // selection and the new current row when the selection collapsed or the current row moved.
    if (previous.empty()) {
        invalidateAll();
    } else {
        invalidateRows(firstChanged, lastChanged);
        if (selectionTop != selectionBottom || row != oldRow) { // the selection collapsed or moved
            invalidateRows(selectionTop, selectionBottom);
            invalidateRows(row, row);
        }
    }
    if (row != oldRow)
        emit currentRowChanged(row_);
}

void StringGrid::clearViewOrder()
{
    if (view_.empty())
        return;
    const int currentStored = storedRow(row_);
    view_.clear();
    viewOf_.clear();
    drawn_.clear();
    // The stored row that was current becomes the current row. Example: view row 3 showing stored
    // row 17 leaves row 17 current.
    anchor_ = currentStored >= 1 ? currentStored : std::min(row_, RowCount() - 1);
    invalidateAll();
    scrollBarStale_ = true;
    scheduleFlush();
    if (anchor_ != row_) {
        row_ = anchor_;
        scrollIntoView(row_);
        emit currentRowChanged(row_);
    }
}

void StringGrid::setStoredRowCount(int rows)
{
    // Without a view order this is a plain row count change.
    if (view_.empty()) {
        setRowCount(rows);
        return;
    }
    const int count = std::max(rows, 2);
    if (count == store_.rowCount())
        return;
    store_.setRowCount(count);
    // Rows cut off leave the view; new rows wait for the ranking to place them.
    if (count < int(viewOf_.size())) {
        std::vector<int> kept;
        for (size_t v = 1; v < view_.size(); ++v)
            if (view_[v] < count)
                kept.push_back(view_[v]);
        viewOf_.resize(size_t(count), -1);
        setViewOrder(kept);
    } else {
        viewOf_.resize(size_t(count), -1);
    }
    // (-1, -1) tells the hook that rows were added or removed rather than a cell written.
    if (storedChangeHook_)
        storedChangeHook_(-1, -1);
}

void StringGrid::setStoredCells(int col, int storedRow, const QByteArray& bytes)
{
    // With no order, the stored row is the view row.
    if (view_.empty()) {
        setCells(col, storedRow, bytes);
        return;
    }
    // When setCell returns false, nothing is repainted and the hook is not told.
    if (!store_.setCell(col, storedRow, bytes))
        return;
    const int row = viewRow(storedRow);
    // A stored row outside the view, because it is unplaced or filtered, only reaches the hook.
    if (row >= 1) {
        drawn_.drop(row);
        drawingRowChanged_ = drawingRowChanged_ || row == drawingRow_;
        invalidateRows(row, row);
    }
    if (storedChangeHook_)
        storedChangeHook_(storedRow, col);
}

void StringGrid::setCells(int col, int row, const QByteArray& bytes)
{
    // Any cell of a row may change how the row looks (the flag cells colour
    // the shown ones), so the whole row is repainted.
    if (!store_.setCell(col, storedRow(row), bytes))
        return;
    drawn_.drop(row);
    drawingRowChanged_ = drawingRowChanged_ || row == drawingRow_;
    invalidateRows(row, row);
}

QString StringGrid::CellText(int col, int row) const
{
    return store_.text(col, storedRow(row)).toString();
}

void StringGrid::setRowCount(int rows)
{
    if (!view_.empty()) {
        setStoredRowCount(rows);
        return;
    }
    const int old = RowCount();
    // kept is how many old rows survive, and count is the new size. Example: from 10 rows to 4,
    // rows 4 to 9 are cut and repainted. From 10 to 0, the store is cut to the header before one
    // data row is added back.
    const int kept = std::max(rows, 1); // the header row stays
    const int count = std::max(rows, 2);
    // Nothing is done when nothing is cut and the size is unchanged.
    if (kept >= old && count == old)
        return;
    if (kept < old) {
        store_.setRowCount(kept);
        drawn_.dropFrom(kept);
    }
    store_.setRowCount(count);
    invalidateRows(std::min(kept, old), std::max(old, count) - 1);

    if (top_ > maxTopRow())
        setTop(maxTopRow());
    const int last = count - 1;
    // The anchor is clamped silently; a clamped current row also repaints and signals.
    anchor_ = std::min(anchor_, last);
    if (row_ > last) {
        row_ = last;
        invalidateRows(row_, row_);
        emit currentRowChanged(row_);
    }
    scrollBarStale_ = true;
    scheduleFlush();
}

void StringGrid::setColCount(int cols)
{
    // Between 1 and the store's column limit.
    cols = std::clamp(cols, 1, GridRowStore::kMaxColumns);
    if (cols == ColCount())
        return;
    colWidths_.resize(size_t(cols), defaultColWidth_);
    recomputeColumns();
    restyle();
}

// ------------------------------------------------------- rows and selection

void StringGrid::setRow(int row)
{
    moveCurrent(row, false);
}

void StringGrid::setTopRow(int row)
{
    setTop(row);
}

int StringGrid::VisibleRowCount() const
{
    // At least 1, and at most the rows from top_ to the end.
    return std::max(1, std::min(fullRows(), RowCount() - top_));
}

void StringGrid::selectRows(int top, int bottom)
{
    const int last = RowCount() - 1;
    top = std::clamp(top, 1, last);
    bottom = std::clamp(bottom, top, last);
    const int oldTop = SelectionTop();
    const int oldBottom = SelectionBottom();
    const int old = row_;
    // The current row becomes bottom. Only range mode keeps top as the anchor; otherwise the
    // selection is the single row bottom. The view is not scrolled.
    row_ = bottom;
    anchor_ = rangeSelect_ ? top : bottom;
    invalidateRows(std::min(oldTop, SelectionTop()), std::max(oldBottom, SelectionBottom()));
    if (row_ != old)
        emit currentRowChanged(row_);
}

void StringGrid::setRangeSelect(bool on)
{
    if (on == rangeSelect_)
        return;
    rangeSelect_ = on;
    // Turning range mode off collapses the selection onto the current row.
    if (!on && anchor_ != row_) {
        invalidateRows(SelectionTop(), SelectionBottom());
        anchor_ = row_;
    }
}

void StringGrid::moveCurrent(int row, bool extendRange)
{
    row = std::clamp(row, 1, RowCount() - 1);
    const int oldTop = SelectionTop();
    const int oldBottom = SelectionBottom();
    const int old = row_;
    row_ = row;
    if (!extendRange)
        anchor_ = row;
    scrollIntoView(row);
    // When neither the old nor the new selection spans rows, only the two single rows are
    // repainted.
    if (oldTop == oldBottom && anchor_ == row_) {
        invalidateRows(old, old);
        invalidateRows(row, row);
    } else {
        invalidateRows(std::min(oldTop, SelectionTop()), std::max(oldBottom, SelectionBottom()));
    }
    if (row_ != old)
        emit currentRowChanged(row_);
}

void StringGrid::scrollIntoView(int row)
{
    // A row below the view is brought to the bottom line, not the top.
    if (row < top_)
        setTop(row);
    else if (row > top_ + fullRows() - 1)
        setTop(row - fullRows() + 1);
}

void StringGrid::setTop(int row)
{
    // The blit is not done here; flush blits by the distance from paintedTop_.
    row = std::clamp(row, 1, maxTopRow());
    if (row == top_)
        return;
    top_ = row;
    // The blit follows in the frame's flush, by the distance from what is shown.
    scrollBarStale_ = true;
    scheduleFlush();
}

// ---------------------------------------------------------------- columns

int StringGrid::ColWidths(int col) const
{
    return col >= 0 && col < ColCount() ? colWidths_[size_t(col)] : 0;
}

void StringGrid::setColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    // -1 hides a column, because recomputeColumns gives it no left edge. Lower values are clamped
    // to -1.
    width = std::max(width, -1);
    if (colWidths_[size_t(col)] == width)
        return;
    colWidths_[size_t(col)] = width;
    recomputeColumns();
    restyle();
}

void StringGrid::setDefaultRowHeight(int height)
{
    height = std::max(height, 1);
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    // Re-clamping top_ is needed because maxTopRow depends on how many rows fit, which changes
    // with the height.
    setTop(top_);
    scrollBarStale_ = true;
    restyle();
}

void StringGrid::setDefaultColWidth(int width)
{
    width = std::max(width, 0);
    defaultColWidth_ = width;
    std::fill(colWidths_.begin(), colWidths_.end(), width);
    recomputeColumns();
    restyle();
}

void StringGrid::recomputeColumns()
{
    colLeft_.resize(colWidths_.size());
    // Each shown column is followed by a 1-pixel line. Example: widths 64, -1, 30 give lefts 0,
    // -1, 65 and a columnsRight_ of 96.
    int x = 0;
    for (size_t c = 0; c < colWidths_.size(); ++c) {
        if (colWidths_[c] < 0) {
            colLeft_[c] = -1;
            continue;
        }
        colLeft_[c] = x;
        x += colWidths_[c] + 1;
    }
    columnsRight_ = x;
}

// --------------------------------------------------------------- geometry

int StringGrid::fullRows() const
{
    // Whole rows that fit below the header, at least 1. rowsInView also counts a partial row: a
    // data height of 100 with a pitch of 21 gives 4 and 5.
    return std::max(1, (viewport()->height() - dataTop()) / pitch());
}

int StringGrid::rowsInView() const
{
    const int height = viewport()->height() - dataTop();
    return height <= 0 ? 0 : (height + pitch() - 1) / pitch();
}

int StringGrid::maxTopRow() const
{
    // Example: 50 rows with 10 fitting gives 40, so the last row sits on the bottom line.
    return std::max(1, RowCount() - fullRows());
}

QRect StringGrid::rowRect(int row) const
{
    return QRect(0, rowY(row), viewport()->width(), pitch());
}

int StringGrid::rowAtY(int y) const
{
    // A y above the data area gives the header row 0. The result can exceed RowCount, so callers
    // check it.
    return y < dataTop() ? 0 : top_ + (y - dataTop()) / pitch();
}

QRect StringGrid::CellRect(int col, int row) const
{
    // Returns an empty rect for hidden columns, columns starting past the right edge, and data
    // rows out of view. The header row always has a rect.
    if (col < 0 || col >= ColCount() || colLeft_[size_t(col)] < 0 || colLeft_[size_t(col)] >= viewport()->width())
        return {};
    if (row < 0 || row >= RowCount() || (row > 0 && (row < top_ || row >= top_ + rowsInView())))
        return {};
    return QRect(colLeft_[size_t(col)], rowY(row), colWidths_[size_t(col)], rowHeight_);
}

int StringGrid::MouseRow(const QPoint& pos) const
{
    // A point right of the last column line, or outside the viewport, hits no row.
    if (pos.x() < 0 || pos.x() >= columnsRight_ || pos.y() < 0 || pos.y() >= viewport()->height())
        return -1;
    const int row = rowAtY(pos.y());
    return row < RowCount() ? row : -1;
}

// ---------------------------------------------------------------- drawing

int StringGrid::TextWidth(const QByteArray& bytes) const
{
    // A stateless decoder decodes each text on its own, so no partial character carries over from
    // one cell to the next.
    return TextWidth(QString(decoder_.decode(bytes)));
}

int StringGrid::TextWidth(const QString& text) const
{
    return fontMetrics().horizontalAdvance(text);
}

QColor StringGrid::WindowColor() const
{
    return palette().color(QPalette::Base);
}

QColor StringGrid::WindowTextColor() const
{
    return palette().color(QPalette::Text);
}

void StringGrid::setDrawCellHook(DrawCellHook hook)
{
    drawCellHook_ = std::move(hook);
    restyle();
}

void StringGrid::paintEvent(QPaintEvent* event)
{
    if (paintHook_)
        paintHook_();
    if (paintedTop_ != top_) {
        // A paint before the frame's blit: the rows outside this event are
        // stale now, so the next frame repaints them all.
        paintedTop_ = top_;
        invalidateAll();
    }
    QPainter painter(viewport());
    painter.setFont(font());
    // This is done before any replay, so shaped glyphs always match the font being painted.
    shaped_.begin(painter);
    // The palette's colours follow the window's activation and the grid's
    // enabled state, the glyphs the device's resolution.
    if (painter.device()->logicalDpiY() != drawnDpi_ || palette().currentColorGroup() != drawnColours_) {
        drawnDpi_ = painter.device()->logicalDpiY();
        drawnColours_ = palette().currentColorGroup();
        drawn_.clear();
    }
    const QRect bounds = event->rect();
    const int width = viewport()->width();
    const QColor lineColor = palette().color(QPalette::Mid);
    const QColor emptyColor = WindowColor();

    // Consecutive painted rows share their column lines, drawn once per band
    // after the rows (their cells are clipped to themselves and never reach a line).
    int bandTop = 0;
    int bandEnd = 0; // below the band's last row's line
    const auto drawColumnLines = [&] {
        for (int c = 0; c < ColCount() && bandEnd > bandTop; ++c)
            if (colLeft_[size_t(c)] >= 0)
                painter.fillRect(QRect(colLeft_[size_t(c)] + colWidths_[size_t(c)], bandTop, 1, bandEnd - bandTop - 1),
                                 lineColor);
    };
    QColor pen; // the painter's pen colour, once set
    const auto paintRow = [&](int row) {
        const int y = rowY(row);
        const DrawnRowState state = drawnState(row);
        // The cache is searched by row and drawn state, so a row whose selection, currency or
        // focus changed is recorded anew.
        DrawnRow* drawn = drawn_.find(row, state);
        DrawnRow fresh;
        if (!drawn) {
            fresh = drawRow(row, state);
            // A row the hook changed while it was drawn is drawn again next time.
            drawn = fresh.row == row ? &drawn_.keep(std::move(fresh)) : &fresh;
        }
        // One fill under the whole row stands for each cell's own first fill.
        const QColor brush = standardColours(row == 0, state.selected).first;
        painter.setClipping(false);
        painter.fillRect(QRect(0, y, columnsRight_, rowHeight_), brush);
        // A recording holds the y it was made at. A row that moved since then, by a scroll, is
        // replayed shifted rather than recorded again.
        const int dy = y - drawn->y;
        if (dy != 0)
            painter.translate(0, dy);
        // Cells outside the event's columns are not replayed.
        for (CellDrawing& cell : drawn->cells)
            if (cell.rect.left() <= bounds.right() && cell.rect.right() >= bounds.left())
                cell.replay(painter, drawn->replayed, brush, pen, shaped_);
        drawn->replayed = true;
        if (dy != 0)
            painter.translate(0, -dy);
        painter.setClipping(false);
        painter.fillRect(QRect(0, y + rowHeight_, columnsRight_, 1), lineColor);
        if (columnsRight_ < width)
            painter.fillRect(QRect(columnsRight_, y, width - columnsRight_, pitch()), emptyColor);
        // A row that does not start where the last one ended opens a new band, so the previous
        // band's column lines are drawn first.
        if (y != bandEnd) {
            drawColumnLines();
            bandTop = y;
        }
        bandEnd = y + pitch();
    };

    if (bounds.top() < dataTop())
        paintRow(0);
    // The range starts no higher than top_ and includes a partial row at the bottom.
    const int first = std::max(top_, rowAtY(std::max(bounds.top(), dataTop())));
    const int last = rowAtY(bounds.bottom());
    // The hook may change the grid, so the row count is read again for every row.
    for (int row = first; row <= last && row < RowCount(); ++row)
        if (event->region().intersects(rowRect(row)))
            paintRow(row);
    drawColumnLines();
    // The area below the last row is filled with the window colour.
    const int endY = rowY(RowCount());
    if (endY <= bounds.bottom())
        painter.fillRect(QRect(0, endY, width, viewport()->height() - endY), emptyColor);
    // Rows out of view are dropped a screenful at a time, not on every frame.
    if (drawn_.size() > 2 * rowsInView() + 1)
        drawn_.keepOnly(top_, top_ + rowsInView() - 1);

    // The focus frame needs at least three pixels of columns to draw.
    if (hasFocus() && row_ >= top_ && row_ < top_ + rowsInView() && columnsRight_ > 2) {
        // A dotted frame around the current row. A pattern brush keeps its dots
        // where they were however the row is clipped, so a blitted row and a
        // repainted one look alike (a dashed pen restarts its dashes at the clip).
        const QBrush dots(palette().color(QPalette::HighlightedText), Qt::Dense4Pattern);
        const QRect frame(0, rowY(row_), columnsRight_ - 1, rowHeight_);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), dots);
        painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), dots);
        painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), dots);
        painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), dots);
    }
}

void StringGrid::restyle()
{
    // Every recording and every pixel is stale after a font, palette, style, width or hook change.
    drawn_.clear();
    invalidateAll();
}

std::pair<QColor, QColor> StringGrid::standardColours(bool fixed, bool selected) const
{
    const QPalette& pal = palette();
    // The header uses button colours, selected rows the highlight colours, and other rows the
    // window colours.
    if (fixed)
        return {pal.color(QPalette::Button), pal.color(QPalette::ButtonText)};
    if (selected)
        return {pal.color(QPalette::Highlight), pal.color(QPalette::HighlightedText)};
    return {WindowColor(), WindowTextColor()};
}

DrawnRowState StringGrid::drawnState(int row) const
{
    DrawnRowState state;
    // The header always has the default state. focused is set only on the current row while the
    // grid has focus.
    if (row == 0)
        return state;
    state.selected = row >= SelectionTop() && row <= SelectionBottom();
    state.current = row == row_;
    state.focused = state.current && hasFocus();
    return state;
}

DrawnRow StringGrid::drawRow(int row, const DrawnRowState& state)
{
    DrawnRow drawn;
    drawn.row = row;
    drawn.y = rowY(row);
    drawn.state = state;
    // drawingRow_ lets writes made by the hook during recording (setCells, setStoredCells,
    // setViewOrder) set drawingRowChanged_.
    drawingRow_ = row;
    drawingRowChanged_ = false;
    const int width = viewport()->width();
    for (int c = 0; c < ColCount(); ++c) {
        const int x = colLeft_[size_t(c)];
        // Hidden columns and columns starting past the right edge are not recorded, which is why a
        // width change clears drawn_.
        if (x < 0 || x >= width)
            continue;
        drawn.cells.push_back(drawCell(c, row, QRect(x, drawn.y, colWidths_[size_t(c)], rowHeight_), state));
    }
    // A row changed during its own recording, or one removed by the hook, is returned with row -1,
    // so paintEvent draws it once without caching it.
    if (drawingRowChanged_ || row >= RowCount())
        drawn.row = -1; // not kept
    drawingRow_ = -1;
    return drawn;
}

CellDrawing StringGrid::drawCell(int col, int row, const QRect& rect, const DrawnRowState& rowState)
{
    DrawCellState state;
    state.fixed = row == 0;
    state.selected = rowState.selected;
    state.focused = rowState.focused && col == 0;
    const auto [brush, fontColor] = standardColours(state.fixed, state.selected);
    CellDrawing drawing{rect, {}};
    const int ascent = fontMetrics().ascent();
    // The default drawing is a fill and the stored text, with its baseline at the inset plus the
    // ascent. The hook then receives the drawing and can add to it or change it. Only column 0 of
    // the current row is marked focused.
    drawing.fill(brush);
    drawing.text(QPoint(rect.left() + kTextInset, rect.top() + kTextInset + ascent), fontColor,
                 store_.text(col, storedRow(row)).toString());
    if (drawCellHook_) {
        DrawCellArgs args{drawing, col, row, rect, state, brush, fontColor, ascent};
        drawCellHook_(args);
    }
    return drawing;
}

CellDrawing StringGrid::cellDrawing(int col, int row)
{
    // Out-of-range or hidden cells give an empty drawing. Otherwise the cell is recorded the way
    // paint does, without caching.
    if (col < 0 || col >= ColCount() || colLeft_[size_t(col)] < 0 || row < 0 || row >= RowCount())
        return CellDrawing{};
    return drawCell(col, row, QRect(colLeft_[size_t(col)], rowY(row), colWidths_[size_t(col)], rowHeight_),
                    drawnState(row));
}

// ------------------------------------------------------- repaint schedule

bool StringGrid::rowMaybeOnScreen(int row) const
{
    if (row == 0)
        return true;
    const int n = rowsInView();
    // A row counts when it is in the current view or where the screen was last painted, since a
    // pending blit has not moved it yet.
    return (row >= top_ && row < top_ + n) || (row >= paintedTop_ && row < paintedTop_ + n);
}

void StringGrid::invalidateRows(int first, int last)
{
    // A full repaint already covers everything, and a hidden grid collects nothing.
    if (allDirty_ || !isVisible())
        return;
    first = std::max(first, 0);
    if (first > last)
        return;
    bool added = false;
    // The header is tracked on its own and always counts.
    if (first == 0) {
        if (std::find(dirtyRows_.begin(), dirtyRows_.end(), 0) == dirtyRows_.end())
            dirtyRows_.push_back(0);
        added = true;
        first = 1;
    }
    // Only the rows that are (or, until the next blit, were) on screen count.
    const int n = rowsInView();
    // Both the new top and the painted top are checked, so a row whose pixels the coming blit will
    // move is repainted wherever it ends up.
    for (const int from : {top_, paintedTop_}) {
        const int a = std::max(first, from);
        const int b = std::min(last, from + n - 1);
        if (a > b)
            continue;
        added = true;
        if (dataDirty_)
            continue;
        for (int row = a; row <= b && !dataDirty_; ++row) {
            if (std::find(dirtyRows_.begin(), dirtyRows_.end(), row) != dirtyRows_.end())
                continue;
            // The 17th distinct row turns on dataDirty_, which repaints the whole data area
            // instead.
            if (int(dirtyRows_.size()) >= kMaxDirtyRows)
                dataDirty_ = true;
            else
                dirtyRows_.push_back(row);
        }
    }
    if (added)
        scheduleFlush();
}

void StringGrid::invalidateAll()
{
    allDirty_ = true;
    dirtyRows_.clear();
    scheduleFlush();
}

void StringGrid::scheduleFlush()
{
    // A running timer is not restarted, so a steady stream of changes still flushes once per frame
    // instead of being postponed.
    if (!frameTimer_.isActive())
        frameTimer_.start();
}

void StringGrid::flush()
{
    if (scrollBarStale_)
        syncScrollBar();
    QWidget* view = viewport();
    QRegion region;
    // A hidden or clean grid paints nothing, but the state below is still reset.
    if (isVisible() && (allDirty_ || dataDirty_ || !dirtyRows_.empty() || paintedTop_ != top_)) {
        const QRect data(0, dataTop(), view->width(), std::max(0, view->height() - dataTop()));
        const int delta = top_ - paintedTop_;
        if (allDirty_) {
            region = view->rect();
        } else if (dataDirty_ || std::abs(delta) >= rowsInView()) {
            region = data;
            if (std::find(dirtyRows_.begin(), dirtyRows_.end(), 0) != dirtyRows_.end())
                region += rowRect(0); // the header changed in the same frame (a sort's mark)
        } else {
            if (delta != 0) {
                // Example: delta 2 with a pitch of 21 moves the data pixels up 42 and exposes the
                // bottom 42 pixels. Those pixels, plus dirty rows now in view, are repainted.
                view->scroll(0, -delta * pitch(), data);
                region = QRegion(data) - data.translated(0, -delta * pitch()); // the rows it exposes
            }
            // Dirty rows that were collected against the painted top but are now out of view are
            // dropped.
            for (const int row : dirtyRows_)
                if (row == 0 || (row >= top_ && row < top_ + rowsInView()))
                    region += rowRect(row);
        }
    }
    // Reset even when nothing was painted, so marks do not pile up while hidden.
    paintedTop_ = top_;
    allDirty_ = false;
    dataDirty_ = false;
    dirtyRows_.clear();
    // Painted at once: a list moving by a row a millisecond would otherwise
    // move between this blit and a later paint, and that paint would have to
    // leave the whole view for the next frame.
    if (!region.isEmpty())
        view->repaint(region);
}

void StringGrid::syncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // The flag stops scrollContentsBy from feeding this change back into setTop.
    syncingScrollBar_ = true;
    bar->setRange(0, maxTopRow() - 1);
    bar->setPageStep(fullRows());
    bar->setValue(top_ - 1);
    syncingScrollBar_ = false;
    scrollBarStale_ = false;
}

void StringGrid::scrollContentsBy(int, int)
{
    // A user scroll maps the bar value back to a top row, value + 1.
    if (!syncingScrollBar_)
        setTop(verticalScrollBar()->value() + 1);
}

void StringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        drawn_.clear(); // the cells shown change
    setTop(top_); // the last rows fill the view when it grows
    syncScrollBar();
    // Qt repaints the resized viewport whole.
    paintedTop_ = top_;
}

void StringGrid::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The bar and the painted top start from the current top, since the shown widget is painted
    // whole.
    syncScrollBar();
    paintedTop_ = top_;
}

void StringGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Any look change drops all recordings and repaints.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        restyle();
}

// ------------------------------------------------------------ user input

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    // The hook sees each key first; a key it handles skips the grid's own movement.
    if (keyDownHook_ && keyDownHook_(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Shift extends the selection only in range mode.
    const bool extend = rangeSelect_ && (event->modifiers() & Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(row_ - 1, extend);
        break;
    case Qt::Key_Down:
        moveCurrent(row_ + 1, extend);
        break;
    case Qt::Key_PageUp:
        // The page moves first, then the current row by the same amount, so the current row keeps
        // its place on screen when it can.
        setTop(top_ - fullRows());
        moveCurrent(row_ - fullRows(), extend);
        break;
    case Qt::Key_PageDown:
        setTop(top_ + fullRows());
        moveCurrent(row_ + fullRows(), extend);
        break;
    case Qt::Key_Home: // with or without Ctrl: the columns do not move in row select
        moveCurrent(1, extend);
        break;
    case Qt::Key_End:
        moveCurrent(RowCount() - 1, extend);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = MouseRow(event->position().toPoint());
    // A header click only emits headerClicked. It neither selects nor starts a drag.
    if (row == 0) {
        const int col = MouseCol(event->position().toPoint().x());
        if (col >= 0)
            emit headerClicked(col);
    }
    if (row < 1)
        return; // the header row and the empty area select nothing
    moveCurrent(row, rangeSelect_ && (event->modifiers() & Qt::ShiftModifier));
    selecting_ = true;
}

void StringGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Above or below the rows in view the drag reaches one row further, so
    // that each move scrolls by one row.
    const int y = event->position().toPoint().y();
    // Above the view the target is top_ - 1, and below it top_ + fullRows, so moveCurrent scrolls
    // one row per move.
    int row = rowAtY(y);
    if (y < dataTop())
        row = top_ - 1;
    else if (y >= viewport()->height())
        row = top_ + fullRows();
    // Without range selection the single selected row follows the mouse.
    moveCurrent(row, rangeSelect_);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    selecting_ = false;
    event->accept();
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Handled as a press first. The emitted row can be 0 for the header or -1 for outside the
    // rows.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(MouseRow(event->position().toPoint()));
}

void StringGrid::wheelEvent(QWheelEvent* event)
{
    // Small high-resolution deltas add up until they reach one 120-unit notch; for example, three
    // deltas of 40 make one notch. A positive y scrolls up by the system's lines per notch.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0)
        setTop(top_ - notches * QApplication::wheelScrollLines());
    event->accept();
}

void StringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The current row is repainted because its focus frame and focused state depend on focus.
    invalidateRows(row_, row_);
}

void StringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    invalidateRows(row_, row_);
}

} // namespace listwin
