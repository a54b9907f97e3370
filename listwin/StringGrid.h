// A string grid as the list window uses it: cells of CP932 bytes at any column
// index, one fixed header row that stays at the top, whole-row selection with
// range selection switched on and off at run time, columns that can be hidden,
// and an after-drawing hook per painted cell.
//
// It paints its own rows over a plain row store (uniform row height, 1-pixel
// grid lines, a vertical scroll bar only). A list fills one row at a time and
// moves its current row up to once per millisecond, so repaints are coalesced:
// changes wait for one single-shot timer per display frame, rows out of view
// cost no repaint, moving the current row repaints only the rows that changed,
// and scrolling blits the viewport and paints the rows it exposes. The rows in
// view keep their drawn pieces (see DrawnRows), so a repaint of a row that did
// not change lays out no text and runs no hook.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QPalette>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "listwin/DrawCellArgs.h"
#include "listwin/DrawnRows.h"
#include "listwin/ShapedTexts.h"
#include "listwin/GridRowStore.h"

namespace listwin {

class StringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    using DrawCellHook = std::function<void(DrawCellArgs&)>;
    // Runs at the start of every paint of the view, before any cell is drawn.
    using PaintHook = std::function<void()>;
    // Gets the key and its modifiers first; returns true when it handled the key.
    using KeyDownHook = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;

    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    // Cells: empty when never written or outside. Writes outside the rows are
    // dropped; columns may lie beyond ColCount (they are kept, not shown).
    QByteArray Cells(int col, int row) const;
    void setCells(int col, int row, const QByteArray& bytes);
    // The cell's decoded text, as painted.
    QString CellText(int col, int row) const;

    // At least 2 (the header and one data row); shrinking drops the cells of
    // the rows cut off. With a view order, the rows the view shows.
    int RowCount() const { return view_.empty() ? store_.rowCount() : std::max(2, int(view_.size())); }
    void setRowCount(int rows);

    // The view order: which stored row each data row shows (a ranking's
    // order, or a filter's rows). Everything that names rows of the grid
    // (Cells, Row, TopRow, painting) names view rows; the row builder writes
    // stored rows (the Stored* calls), which land wherever the view shows
    // them. Without a view order, view rows are stored rows and the Stored*
    // calls are the plain ones. Setting an order keeps the current row on
    // the stored row it showed (when the order still shows it); from one
    // order to another, only the view rows that show another stored row now
    // are drawn anew.
    void setViewOrder(const std::vector<int>& storedRows);
    void clearViewOrder();
    bool hasViewOrder() const { return !view_.empty(); }
    // The stored rows the data rows show, in view order; empty without a view order.
    std::span<const int> viewOrder() const
    {
        return view_.empty() ? std::span<const int>() : std::span<const int>(view_).subspan(1);
    }
    // -1 for a view row that shows no stored row (an empty view's one row).
    int storedRow(int viewRow) const;
    // -1 when the view does not show it.
    int viewRow(int storedRow) const;
    int StoredRowCount() const { return store_.rowCount(); }
    void setStoredRowCount(int rows);
    QByteArray StoredCells(int col, int storedRow) const { return store_.cell(col, storedRow); }
    void setStoredCells(int col, int storedRow, const QByteArray& bytes);
    // Runs after the row builder changed stored rows while a view order holds
    // (a cell, with its stored row and column; or the row count, with -1 and -1).
    using StoredChangeHook = std::function<void(int storedRow, int col)>;
    void setStoredChangeHook(StoredChangeHook hook) { storedChangeHook_ = std::move(hook); }
    int ColCount() const { return int(colWidths_.size()); }
    void setColCount(int cols);
    int FixedRows() const { return 1; }

    // The current row, always a data row (1 .. RowCount - 1). Setting it
    // collapses the selection to it and scrolls it into view: above the top
    // row it becomes the top row, below the last fully visible row the last
    // fully visible one.
    int Row() const { return row_; }
    void setRow(int row);
    int TopRow() const { return top_; }
    void setTopRow(int row);
    // Fully visible data rows (at least one), no more than the rows from TopRow on.
    int VisibleRowCount() const;

    // The selected rows; the current row alone when there is no range.
    int SelectionTop() const { return std::min(anchor_, row_); }
    int SelectionBottom() const { return std::max(anchor_, row_); }
    // Selects top..bottom with the current row at the bottom; without range
    // selection only the current row is selected.
    void selectRows(int top, int bottom);
    bool RangeSelect() const { return rangeSelect_; }
    // Switching it off collapses the selection to the current row.
    void setRangeSelect(bool on);

    // -1 (or any negative width) hides the column; 0 outside the columns.
    int ColWidths(int col) const;
    void setColWidths(int col, int width);
    int DefaultRowHeight() const { return rowHeight_; }
    void setDefaultRowHeight(int height);
    int DefaultColWidth() const { return defaultColWidth_; }
    // Resets every column to the new width.
    void setDefaultColWidth(int width);

    // Width of a text in the grid's font.
    int TextWidth(const QByteArray& bytes) const;
    int TextWidth(const QString& text) const;
    // The standard canvas colours of a data cell that is not selected.
    QColor WindowColor() const;
    QColor WindowTextColor() const;

    // The cell's rectangle in the viewport; empty when it is not in view or hidden.
    QRect CellRect(int col, int row) const;
    // The row at a viewport position: 0 for the header, -1 for none.
    int MouseRow(const QPoint& viewportPos) const;
    // The shown column at a viewport x; -1 for none.
    int MouseCol(int x) const;

    // What a paint would draw in one shown cell now: the standard drawing,
    // then the hook's. Nothing is kept; no steps for a hidden or missing cell.
    CellDrawing cellDrawing(int col, int row);

    void setDrawCellHook(DrawCellHook hook);
    void setPaintHook(PaintHook hook) { paintHook_ = std::move(hook); }
    // Rows whose drawn pieces are kept now (the header, the rows in view and at
    // most as many that left it).
    int drawnRowCount() const { return drawn_.size(); }
    void setKeyDownHook(KeyDownHook hook) { keyDownHook_ = std::move(hook); }

signals:
    void currentRowChanged(int row);
    // A double-click, with the row under the mouse (0 header, -1 none).
    void doubleClicked(int row);
    // A left click on a shown header cell, with its column.
    void headerClicked(int col);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int pitch() const { return rowHeight_ + 1; } // a row and its grid line
    int dataTop() const { return pitch(); }      // below the header
    int fullRows() const;                        // fully visible data rows at any top row, at least 1
    int rowsInView() const;                      // data rows at least partly in view
    int maxTopRow() const;
    int rowY(int row) const { return row == 0 ? 0 : dataTop() + (row - top_) * pitch(); }
    QRect rowRect(int row) const; // over the whole viewport width
    int rowAtY(int y) const;

    void moveCurrent(int row, bool extendRange);
    void scrollIntoView(int row);
    void setTop(int row);
    void recomputeColumns();

    // Repaint scheduling (all resolved once per frame in flush()).
    bool rowMaybeOnScreen(int row) const;
    void invalidateRows(int first, int last);
    void invalidateAll();
    void scheduleFlush();
    void flush();
    void syncScrollBar();

    // Every pixel of the rows' cells depends on these; a change redraws all.
    void restyle();
    DrawnRowState drawnState(int row) const;
    // The brush and font colour of a cell's standard drawing.
    std::pair<QColor, QColor> standardColours(bool fixed, bool selected) const;
    // The drawing of the row's shown cells: the standard drawing, then the hook's.
    DrawnRow drawRow(int row, const DrawnRowState& state);
    CellDrawing drawCell(int col, int row, const QRect& rect, const DrawnRowState& state);

    GridRowStore store_;
    std::vector<int> view_;   // view row -> stored row (0 the header); empty: the same rows
    std::vector<int> viewOf_; // stored row -> view row, -1 not shown; only with view_
    StoredChangeHook storedChangeHook_;
    mutable QStringDecoder decoder_; // for TextWidth
    std::vector<int> colWidths_;
    std::vector<int> colLeft_; // x of each column, -1 when hidden
    int columnsRight_ = 0;     // right edge of the last shown column's grid line
    int rowHeight_ = 24;
    int defaultColWidth_ = 64;
    int row_ = 1;
    int anchor_ = 1; // the other end of a range; equal to row_ without one
    int top_ = 1;
    bool rangeSelect_ = false;
    bool selecting_ = false; // a mouse drag is selecting
    int wheelRemainder_ = 0;
    DrawCellHook drawCellHook_;
    PaintHook paintHook_;
    DrawnRows drawn_;
    ShapedTexts shaped_;
    int drawnDpi_ = 0;            // the resolution the kept rows were laid out for
    QPalette::ColorGroup drawnColours_ = QPalette::Active; // ... and their colour group
    int drawingRow_ = -1;         // the row being laid out now
    bool drawingRowChanged_ = false; // ... whose cells changed while it was
    KeyDownHook keyDownHook_;

    QTimer frameTimer_;
    int paintedTop_ = 1;      // the top row of what the viewport shows now
    bool allDirty_ = false;
    bool dataDirty_ = false;
    std::vector<int> dirtyRows_;
    bool scrollBarStale_ = false;
    bool syncingScrollBar_ = false;
};

} // namespace listwin
