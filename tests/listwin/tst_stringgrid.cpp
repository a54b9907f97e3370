// The list grid: cells, rows and the current row, the view over the rows,
// selection by keys and mouse, hidden columns, the standard drawing and its
// hook, and the repaints that changes cost.
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include "listwin/StringGrid.h"

using listwin::DrawCellArgs;
using listwin::DrawCellState;
using listwin::StringGrid;

namespace {

constexpr int kRowHeight = 16;
constexpr int kPitch = kRowHeight + 1; // a row and its grid line
const QByteArray kBlocks("\x81\xa1\x81\xa1\x81\xa1"); // "■■■" in CP932

// Distinct colours, so that a pixel tells which role painted it.
QPalette testPalette()
{
    QPalette p;
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, QColor(0, 0, 160));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
    p.setColor(QPalette::Button, QColor(200, 200, 200));
    p.setColor(QPalette::ButtonText, QColor(120, 0, 0));
    p.setColor(QPalette::Mid, QColor(128, 128, 128));
    return p;
}

// A shown grid of `rows` rows whose viewport holds the header, `fullRows`
// whole data rows and 5 pixels of the next one; 17 columns 40 pixels wide.
std::unique_ptr<StringGrid> makeGrid(int rows, int fullRows)
{
    auto grid = std::make_unique<StringGrid>();
    grid->setFrameShape(QFrame::NoFrame);
    grid->setPalette(testPalette());
    grid->setDefaultRowHeight(kRowHeight);
    grid->setColCount(17);
    grid->setDefaultColWidth(40);
    grid->setRowCount(rows);
    grid->resize(500, kPitch * (fullRows + 1) + 5);
    grid->show();
    if (!QTest::qWaitForWindowActive(grid.get()))
        return nullptr;
    return grid;
}

QImage render(StringGrid& grid)
{
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    grid.viewport()->render(&image);
    return image;
}

int pixelsOf(const QImage& image, const QRect& rect, const QColor& color)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

// Counts the viewport's paint events and the region they cover.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    QRegion region;
    void reset()
    {
        count = 0;
        region = QRegion();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Lets the paints of a newly shown grid (exposure, activation, focus) pass:
// counting starts once 50 ms go by without a paint.
void settle(PaintSpy& spy)
{
    for (int i = 0; i < 20; ++i) {
        spy.reset();
        QTest::qWait(50);
        if (spy.count == 0)
            return;
    }
}

struct DrawnCell {
    int col;
    int row;
    QRect rect;
    DrawCellState state;
    QColor brush;
    QColor fontColor;
};


// A painter like the list's: cell 20 colours column 2's text, cell 21 its
// brush, and a selected row draws it in another colour.
void colourByFlags(StringGrid& grid, DrawCellArgs& a)
{
    if (a.col != 2 || a.row == 0)
        return;
    if (grid.Cells(21, a.row) == "1") {
        a.brush = QColor(0, 160, 0);
        a.fill();
    }
    a.fontColor = a.state.selected ? QColor(255, 128, 0) : grid.Cells(20, a.row) == "1" ? QColor(220, 0, 0) : a.fontColor;
    a.textOut(a.rect.left() + 2, a.rect.top() + 2, grid.CellText(2, a.row));
}

// A grid whose rows show texts and the flags' colours, with the current row on 2.
std::unique_ptr<StringGrid> makeColouredGrid()
{
    auto grid = makeGrid(100, 10);
    if (!grid)
        return nullptr;
    StringGrid* g = grid.get();
    QPalette p = grid->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(230, 230, 230));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(100, 100, 100));
    grid->setPalette(p);
    grid->setDrawCellHook([g](DrawCellArgs& a) { colourByFlags(*g, a); });
    for (int r = 1; r < 100; ++r) {
        grid->setCells(r % 5, r, kBlocks);
        grid->setCells(2, r, QByteArray::number(r * 37).rightJustified(6, ' '));
        grid->setCells(20, r, r % 3 == 0 ? "1" : "0");
        grid->setCells(21, r, r % 4 == 0 ? "1" : "0");
    }
    grid->setRow(2);
    return grid;
}

// The changes a grid's kept drawing must follow.
enum class Change { CellText, FlagCell, CurrentRow, RangeSelection, Focus, Palette, Font, ColumnWidth,
                    HiddenColumn, Scrolled, RowsCutAndGrown, RowHeight, Disabled };

void applyChange(StringGrid& grid, Change change)
{
    switch (change) {
    case Change::CellText: grid.setCells(2, 3, "  4711"); break;
    case Change::FlagCell: grid.setCells(20, 4, "1"); grid.setCells(21, 5, "1"); break;
    case Change::CurrentRow: grid.setRow(6); break;
    case Change::RangeSelection: grid.setRangeSelect(true); grid.selectRows(3, 7); break;
    case Change::Focus: grid.clearFocus(); break;
    case Change::Palette: {
        QPalette p = grid.palette();
        p.setColor(QPalette::Highlight, QColor(90, 0, 90));
        p.setColor(QPalette::Text, QColor(0, 0, 200));
        grid.setPalette(p);
        break;
    }
    case Change::Font: {
        QFont f = grid.font();
        f.setPixelSize(14);
        grid.setFont(f);
        break;
    }
    case Change::ColumnWidth: grid.setColWidths(2, 25); break;
    case Change::HiddenColumn: grid.setColWidths(1, -1); break;
    case Change::Scrolled: grid.setTopRow(4); break;
    case Change::RowsCutAndGrown: grid.setRowCount(5); grid.setRowCount(100); break;
    case Change::RowHeight: grid.setDefaultRowHeight(20); break;
    case Change::Disabled: grid.setEnabled(false); break; // the palette's other colour group
    }
}
} // namespace

class TstStringGrid : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------- cells

    void cellsAtAnyColumn_data()
    {
        QTest::addColumn<int>("col");
        QTest::newRow("first") << 0;
        QTest::newRow("last shown") << 16;
        QTest::newRow("stored beyond the columns") << 17;
        QTest::newRow("column 19") << 19;
    }
    void cellsAtAnyColumn()
    {
        QFETCH(int, col);
        StringGrid grid;
        grid.setColCount(17);
        grid.setRowCount(4);
        grid.setCells(col, 2, "\x91\x4f\x93\xfa\x94\xe4");
        QCOMPARE(grid.Cells(col, 2), QByteArray("\x91\x4f\x93\xfa\x94\xe4"));
        QCOMPARE(grid.CellText(col, 2), QStringLiteral("前日比"));
        QCOMPARE(grid.Cells(col, 1), QByteArray());
        QCOMPARE(grid.Cells(col + 1, 2), QByteArray());
        QCOMPARE(grid.Cells(col, 4), QByteArray()); // outside the rows
        QCOMPARE(grid.ColCount(), 17);
    }

    void rowCountShrinkAndGrowth()
    {
        StringGrid grid;
        grid.setRowCount(10);
        for (int r = 1; r < 10; ++r)
            grid.setCells(19, r, QByteArray::number(r));
        grid.setRow(8);
        grid.setRowCount(4);
        QCOMPARE(grid.RowCount(), 4);
        QCOMPARE(grid.Row(), 3); // the current row stays a data row
        QCOMPARE(grid.Cells(19, 3), QByteArray("3"));
        grid.setRowCount(10);
        for (int r = 4; r < 10; ++r)
            QCOMPARE(grid.Cells(19, r), QByteArray());
        // A write past the rows is dropped; it does not add rows.
        grid.setCells(0, 12, "x");
        QCOMPARE(grid.RowCount(), 10);
        grid.setRowCount(13);
        QCOMPARE(grid.Cells(0, 12), QByteArray());
    }

    // The header and one data row always remain; the data rows cut off by the
    // request lose their cells.
    void rowCountBelowTwo_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("1") << 1;
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -3;
    }
    void rowCountBelowTwo()
    {
        QFETCH(int, rows);
        StringGrid grid;
        grid.setRowCount(5);
        grid.setCells(4, 0, "head");
        grid.setCells(4, 1, "1301");
        grid.setRowCount(rows);
        QCOMPARE(grid.RowCount(), 2);
        QCOMPARE(grid.Cells(4, 1), QByteArray());
        QCOMPARE(grid.Cells(4, 0), QByteArray("head"));
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(grid.FixedRows(), 1);
    }

    // ---------------------------------------------- current row and view

    void currentRowIsClamped_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("header") << 0 << 1;
        QTest::newRow("inside") << 7 << 7;
        QTest::newRow("last") << 19 << 19;
        QTest::newRow("past the last") << 20 << 19;
        QTest::newRow("far past") << 100000 << 19;
    }
    void currentRowIsClamped()
    {
        QFETCH(int, set);
        StringGrid grid;
        grid.setRowCount(20);
        grid.setRow(set);
        QTEST(grid.Row(), "expected");
        QTEST(grid.SelectionTop(), "expected");
        QTEST(grid.SelectionBottom(), "expected");
    }

    // Ten whole rows fit: a row above the view becomes the top row, one below
    // the last whole row becomes the last whole row; rows in view move nothing.
    void currentRowScrollsIntoView_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expectedTop");
        QTest::newRow("in view, top") << 1 << 1 << 1;
        QTest::newRow("last whole row") << 1 << 10 << 1;
        QTest::newRow("partly shown row") << 1 << 11 << 2;
        QTest::newRow("far below") << 1 << 500 << 491;
        QTest::newRow("one above") << 40 << 39 << 39;
        QTest::newRow("far above") << 40 << 3 << 3;
        QTest::newRow("last row") << 1 << 999 << 990;
    }
    void currentRowScrollsIntoView()
    {
        QFETCH(int, top);
        QFETCH(int, row);
        auto grid = makeGrid(1000, 10);
        QVERIFY(grid);
        grid->setTopRow(top);
        QCOMPARE(grid->TopRow(), top);
        grid->setRow(row);
        QCOMPARE(grid->Row(), row);
        QTEST(grid->TopRow(), "expectedTop");
        QVERIFY(grid->Row() >= grid->TopRow() && grid->Row() < grid->TopRow() + grid->VisibleRowCount());
    }

    // Fully visible rows against the viewport's height and the rows left.
    void visibleRowsAndTopRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("fullRows");
        QTest::addColumn<int>("setTop");
        QTest::addColumn<int>("expectedTop");
        QTest::addColumn<int>("expectedVisible");
        QTest::newRow("ten fit") << 1000 << 10 << 1 << 1 << 10;
        QTest::newRow("three fit") << 1000 << 3 << 50 << 50 << 3;
        QTest::newRow("top past the end") << 1000 << 10 << 5000 << 990 << 10;
        QTest::newRow("top below 1") << 1000 << 10 << -4 << 1 << 10;
        QTest::newRow("fewer rows than fit") << 5 << 10 << 3 << 1 << 4;
        QTest::newRow("one data row") << 2 << 10 << 1 << 1 << 1;
    }
    void visibleRowsAndTopRow()
    {
        QFETCH(int, rows);
        QFETCH(int, fullRows);
        QFETCH(int, setTop);
        auto grid = makeGrid(rows, fullRows);
        QVERIFY(grid);
        grid->setTopRow(setTop);
        QTEST(grid->TopRow(), "expectedTop");
        QTEST(grid->VisibleRowCount(), "expectedVisible");
    }

    // Growing the view shows more rows and pulls the top row back so that
    // the last rows fill it; the scroll bar follows.
    void resizeKeepsTheViewFilled()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        grid->setTopRow(90);
        QCOMPARE(grid->TopRow(), 90);
        QTRY_COMPARE(grid->verticalScrollBar()->value(), 89); // once per frame
        grid->resize(500, kPitch * 21 + 5);
        QTRY_COMPARE(grid->VisibleRowCount(), 20);
        QCOMPARE(grid->TopRow(), 80);
        QCOMPARE(grid->verticalScrollBar()->maximum(), 79);
        QCOMPARE(grid->verticalScrollBar()->value(), 79);
    }

    // ------------------------------------------------------------ selection

    // A drag or shift+arrows select a range only with range selection on.
    void rangeSelection_data()
    {
        QTest::addColumn<bool>("range");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<int>("expectedTop");
        QTest::newRow("drag, range on") << true << true << 2;
        QTest::newRow("drag, range off") << false << true << 5;
        QTest::newRow("shift+down, range on") << true << false << 2;
        QTest::newRow("shift+down, range off") << false << false << 5;
    }
    void rangeSelection()
    {
        QFETCH(bool, range);
        QFETCH(bool, drag);
        auto grid = makeGrid(50, 10);
        QVERIFY(grid);
        grid->setRangeSelect(range);
        QCOMPARE(grid->RangeSelect(), range);
        if (drag) {
            QWidget* view = grid->viewport();
            QTest::mousePress(view, Qt::LeftButton, {}, grid->CellRect(3, 2).center());
            QTest::mouseMove(view, grid->CellRect(3, 4).center());
            QTest::mouseMove(view, grid->CellRect(3, 5).center());
            QTest::mouseRelease(view, Qt::LeftButton, {}, grid->CellRect(3, 5).center());
        } else {
            grid->setRow(2);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
        }
        QCOMPARE(grid->Row(), 5);
        QTEST(grid->SelectionTop(), "expectedTop");
        QCOMPARE(grid->SelectionBottom(), 5);
    }

    // A drag past the bottom of the view scrolls one row per move.
    void dragBelowTheViewScrollsByOneRow()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        grid->setRangeSelect(true);
        QWidget* view = grid->viewport();
        const QPoint below(50, view->height() + 40);
        QTest::mousePress(view, Qt::LeftButton, {}, grid->CellRect(1, 5).center());
        QTest::mouseMove(view, below);
        QCOMPARE(grid->Row(), 11);
        QCOMPARE(grid->TopRow(), 2);
        QTest::mouseMove(view, below + QPoint(1, 0));
        QCOMPARE(grid->Row(), 12);
        QCOMPARE(grid->TopRow(), 3);
        QTest::mouseRelease(view, Qt::LeftButton, {}, below);
        QCOMPARE(grid->SelectionTop(), 5);
        QCOMPARE(grid->SelectionBottom(), 12);
    }

    void shiftClickExtendsOnlyWithRange()
    {
        auto grid = makeGrid(50, 10);
        QVERIFY(grid);
        grid->setRangeSelect(true);
        grid->setRow(3);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRect(0, 7).center());
        QCOMPARE(grid->SelectionTop(), 3);
        QCOMPARE(grid->SelectionBottom(), 7);
        // Switching range selection off leaves the current row alone selected.
        grid->setRangeSelect(false);
        QCOMPARE(grid->SelectionTop(), 7);
        QCOMPARE(grid->SelectionBottom(), 7);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRect(0, 2).center());
        QCOMPARE(grid->SelectionTop(), 2);
        QCOMPARE(grid->SelectionBottom(), 2);
    }

    void selectRows_data()
    {
        QTest::addColumn<bool>("range");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("expectedTop");
        QTest::addColumn<int>("expectedBottom");
        QTest::newRow("range") << true << 7 << 9 << 7 << 9;
        QTest::newRow("range clamped") << true << -3 << 500 << 1 << 19;
        QTest::newRow("without range") << false << 7 << 9 << 9 << 9;
    }
    void selectRows()
    {
        QFETCH(bool, range);
        QFETCH(int, top);
        QFETCH(int, bottom);
        StringGrid grid;
        grid.setRowCount(20);
        grid.setRangeSelect(range);
        grid.selectRows(top, bottom);
        QTEST(grid.SelectionTop(), "expectedTop");
        QTEST(grid.SelectionBottom(), "expectedBottom");
        QTEST(grid.Row(), "expectedBottom");
    }

    // ------------------------------------------------------ keys and mouse

    void keysMoveTheCurrentRow_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        QTest::newRow("down") << 5 << int(Qt::Key_Down) << 0 << 6;
        QTest::newRow("up") << 5 << int(Qt::Key_Up) << 0 << 4;
        QTest::newRow("up at row 1") << 1 << int(Qt::Key_Up) << 0 << 1;
        QTest::newRow("down at the last row") << 99 << int(Qt::Key_Down) << 0 << 99;
        QTest::newRow("page down") << 5 << int(Qt::Key_PageDown) << 0 << 15;
        QTest::newRow("page up") << 50 << int(Qt::Key_PageUp) << 0 << 40;
        QTest::newRow("page up near the top") << 4 << int(Qt::Key_PageUp) << 0 << 1;
        QTest::newRow("ctrl+end") << 5 << int(Qt::Key_End) << int(Qt::ControlModifier) << 99;
        QTest::newRow("ctrl+home") << 50 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1;
        QTest::newRow("end") << 5 << int(Qt::Key_End) << 0 << 99;
        QTest::newRow("home") << 50 << int(Qt::Key_Home) << 0 << 1;
    }
    void keysMoveTheCurrentRow()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        grid->setRow(start);
        QSignalSpy changed(grid.get(), &StringGrid::currentRowChanged);
        QTest::keyClick(grid.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(grid->Row(), "expected");
        QVERIFY(grid->Row() >= grid->TopRow() && grid->Row() < grid->TopRow() + grid->VisibleRowCount());
        QCOMPARE(changed.size(), grid->Row() == start ? 0 : 1);
        if (!changed.isEmpty())
            QCOMPARE(changed.at(0).at(0).toInt(), grid->Row());
    }

    // The hook sees every key first; a key it takes gets no standard handling.
    void keyDownHookComesFirst()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        QList<QPair<int, Qt::KeyboardModifiers>> seen;
        grid->setKeyDownHook([&seen](int key, Qt::KeyboardModifiers modifiers) {
            if (key != Qt::Key_Shift) // the test presses the modifier as a key of its own
                seen.append({key, modifiers});
            return key == Qt::Key_Space || key == Qt::Key_PageDown;
        });
        grid->setRow(5);
        QTest::keyClick(grid.get(), Qt::Key_PageDown);
        QCOMPARE(grid->Row(), 5);
        QTest::keyClick(grid.get(), Qt::Key_Space, Qt::ShiftModifier);
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Row(), 6);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[1].first, int(Qt::Key_Space));
        QCOMPARE(seen[1].second, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(seen[2].first, int(Qt::Key_Down));
    }

    void clicksAndDoubleClicks()
    {
        auto grid = makeGrid(30, 10);
        QVERIFY(grid);
        QSignalSpy doubles(grid.get(), &StringGrid::doubleClicked);
        QWidget* view = grid->viewport();
        grid->setRow(4);
        QTest::mouseClick(view, Qt::LeftButton, {}, grid->CellRect(2, 0).center());
        QCOMPARE(grid->Row(), 4); // the header row selects nothing
        QTest::mouseDClick(view, Qt::LeftButton, {}, grid->CellRect(2, 0).center());
        QTest::mouseClick(view, Qt::LeftButton, {}, grid->CellRect(2, 7).center());
        QCOMPARE(grid->Row(), 7);
        QTest::mouseDClick(view, Qt::LeftButton, {}, grid->CellRect(2, 7).center());
        QCOMPARE(doubles.size(), 2);
        QCOMPARE(doubles.at(0).at(0).toInt(), 0);
        QCOMPARE(doubles.at(1).at(0).toInt(), 7);
        // Past the last column there is no row.
        QCOMPARE(grid->MouseRow(QPoint(17 * 41 + 3, grid->CellRect(2, 7).center().y())), -1);
    }

    void wheelScrollsTheView()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        grid->setRow(2);
        const QPoint at = grid->CellRect(1, 3).center();
        QWheelEvent down(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &down);
        QCOMPARE(grid->TopRow(), 1 + QApplication::wheelScrollLines());
        QCOMPARE(grid->Row(), 2); // the view moves, not the current row
        QWheelEvent up(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &up);
        QCOMPARE(grid->TopRow(), 1);
    }

    // -------------------------------------------------------------- columns

    void hiddenColumnsTakeNoSpace()
    {
        auto grid = makeGrid(10, 5);
        QVERIFY(grid);
        grid->setColWidths(1, -1);
        grid->setColWidths(2, 30);
        QCOMPARE(grid->ColWidths(1), -1);
        QCOMPARE(grid->ColWidths(2), 30);
        QCOMPARE(grid->ColWidths(40), 0);
        QVERIFY(grid->CellRect(1, 1).isEmpty());
        QCOMPARE(grid->CellRect(0, 1), QRect(0, kPitch, 40, kRowHeight));
        QCOMPARE(grid->CellRect(2, 1), QRect(41, kPitch, 30, kRowHeight)); // right of column 0's line
        QCOMPARE(grid->CellRect(3, 1).left(), 41 + 31);

        QList<int> painted;
        grid->setDrawCellHook([&painted](DrawCellArgs& a) {
            if (a.row == 3)
                painted.append(a.col);
        });
        grid->setCells(1, 3, kBlocks);
        grid->setCells(2, 3, kBlocks);
        const QImage image = render(*grid);
        QVERIFY(!painted.contains(1));
        QVERIFY(painted.contains(0) && painted.contains(2));
        QVERIFY(pixelsOf(image, grid->CellRect(2, 3), Qt::black) > 10); // column 2's own text
        // The cell keeps its bytes; only the column is not shown.
        QCOMPARE(grid->Cells(1, 3), kBlocks);
    }

    void defaultColWidthResetsEveryColumn()
    {
        StringGrid grid;
        grid.setColCount(4);
        grid.setColWidths(2, -1);
        grid.setDefaultColWidth(55);
        QCOMPARE(grid.DefaultColWidth(), 55);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(grid.ColWidths(c), 55);
        grid.setColCount(6);
        QCOMPARE(grid.ColWidths(5), 55);
        grid.setDefaultRowHeight(18);
        QCOMPARE(grid.DefaultRowHeight(), 18);
    }


    // ------------------------------------------------- kept drawing of rows

    // Rows keep what was drawn for them; after any change the grid looks as a
    // grid painted afresh in the same state.
    void keptDrawingFollowsChanges_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("cell text") << Change::CellText;
        QTest::newRow("flag cells that colour the row") << Change::FlagCell;
        QTest::newRow("current row") << Change::CurrentRow;
        QTest::newRow("range selection") << Change::RangeSelection;
        QTest::newRow("focus") << Change::Focus;
        QTest::newRow("palette") << Change::Palette;
        QTest::newRow("font") << Change::Font;
        QTest::newRow("column width") << Change::ColumnWidth;
        QTest::newRow("hidden column") << Change::HiddenColumn;
        QTest::newRow("scrolled") << Change::Scrolled;
        QTest::newRow("rows cut and grown") << Change::RowsCutAndGrown;
        QTest::newRow("row height") << Change::RowHeight;
        QTest::newRow("disabled") << Change::Disabled;
    }
    void keptDrawingFollowsChanges()
    {
        QFETCH(Change, change);
        QImage fresh;
        {
            auto grid = makeColouredGrid();
            QVERIFY(grid);
            applyChange(*grid, change);
            fresh = render(*grid);
        }
        auto grid = makeColouredGrid();
        QVERIFY(grid);
        const QImage before = render(*grid);
        QVERIFY(grid->drawnRowCount() > 0); // the rows' drawing is kept
        applyChange(*grid, change);
        const QImage after = render(*grid);
        QVERIFY(after != before); // the change shows
        QCOMPARE(after, fresh);
    }

    // A repaint lays out only the rows whose cells or state changed, and only
    // the rows in view are kept.
    void onlyChangedRowsAreDrawnAgain()
    {
        auto grid = makeColouredGrid();
        QVERIFY(grid);
        QList<int> drawnRows;
        StringGrid* g = grid.get();
        grid->setDrawCellHook([g, &drawnRows](DrawCellArgs& a) {
            if (a.col == 0)
                drawnRows.append(a.row);
            colourByFlags(*g, a);
        });
        render(*grid);
        QCOMPARE(drawnRows.size(), 12); // the header, ten whole rows and part of one
        drawnRows.clear();
        render(*grid);
        QCOMPARE(drawnRows, QList<int>());
        grid->setCells(20, 7, "1");
        grid->setRow(9);
        render(*grid);
        std::sort(drawnRows.begin(), drawnRows.end());
        QCOMPARE(drawnRows, QList<int>({2, 7, 9}));

        grid->setTopRow(60);
        drawnRows.clear();
        render(*grid);
        QCOMPARE(drawnRows.size(), 11);
        QVERIFY(grid->drawnRowCount() <= 2 * 11 + 1); // the rows that left the view go a screenful at a time
        grid->setTopRow(80);
        render(*grid);
        QVERIFY(grid->drawnRowCount() <= 2 * 11 + 1);
    }

    // --------------------------------------------------- standard drawing

    // The standard drawing fills each cell with the brush of its state and
    // writes its text in the font colour; the hook then gets those colours.
    void standardDrawingByState_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("brush");
        QTest::addColumn<QColor>("fontColor");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("fixed");
        const QPalette p = testPalette();
        QTest::newRow("header") << 0 << p.color(QPalette::Button) << p.color(QPalette::ButtonText) << false << true;
        QTest::newRow("current row") << 2 << p.color(QPalette::Highlight) << p.color(QPalette::HighlightedText)
                                     << true << false;
        QTest::newRow("inside the range") << 3 << p.color(QPalette::Highlight)
                                          << p.color(QPalette::HighlightedText) << true << false;
        QTest::newRow("other row") << 5 << p.color(QPalette::Base) << p.color(QPalette::Text) << false << false;
    }
    void standardDrawingByState()
    {
        QFETCH(int, row);
        QFETCH(QColor, brush);
        QFETCH(QColor, fontColor);
        auto grid = makeGrid(10, 8);
        QVERIFY(grid);
        grid->setRangeSelect(true);
        grid->setRow(4);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRect(0, 2).center());
        QCOMPARE(grid->Row(), 2);
        QCOMPARE(grid->SelectionTop(), 2);
        QCOMPARE(grid->SelectionBottom(), 4);

        for (int c = 0; c < 3; ++c)
            grid->setCells(c, row, kBlocks);
        std::vector<DrawnCell> drawn;
        grid->setDrawCellHook([&drawn](DrawCellArgs& a) {
            drawn.push_back({a.col, a.row, a.rect, a.state, a.brush, a.fontColor});
        });
        const QImage image = render(*grid);
        const QRect cell = grid->CellRect(1, row);
        QVERIFY(!cell.isEmpty());
        // Inside the text's inset, clear of the focus frame on the cell's edges.
        QCOMPARE(image.pixelColor(cell.topLeft() + QPoint(1, 1)), brush);
        QCOMPARE(image.pixelColor(cell.bottomLeft() + QPoint(1, -1)), brush);
        QVERIFY(pixelsOf(image, cell, fontColor) > 10);

        const auto it = std::find_if(drawn.begin(), drawn.end(),
                                     [row](const DrawnCell& d) { return d.row == row && d.col == 1; });
        QVERIFY(it != drawn.end());
        QCOMPARE(it->rect, cell);
        QCOMPARE(it->brush, brush);
        QCOMPARE(it->fontColor, fontColor);
        QTEST(it->state.selected, "selected");
        QTEST(it->state.fixed, "fixed");
        // Every shown cell of every row in view (the header and nine data
        // rows) is handed to the hook once.
        int shownColumns = 0;
        for (int c = 0; c < 17; ++c)
            shownColumns += !grid->CellRect(c, 1).isEmpty();
        QVERIFY(shownColumns >= 10);
        QCOMPARE(int(drawn.size()), shownColumns * 10);
    }

    // What the hook draws stays: it runs after the standard drawing, with the
    // painter clipped to the cell.
    void hookDrawsOverTheStandardDrawing()
    {
        auto grid = makeGrid(10, 8);
        QVERIFY(grid);
        grid->setCells(3, 5, kBlocks);
        grid->setDrawCellHook([](DrawCellArgs& a) {
            if (a.col != 3 || a.row != 5)
                return;
            a.brush = QColor(0, 255, 255);
            a.fill();
            a.fontColor = QColor(255, 0, 255);
            a.textOut(a.rect.left() + 2, a.rect.top() + 2, QStringLiteral("■■■■■■■■■■■■"));
        });
        const QImage image = render(*grid);
        const QRect cell = grid->CellRect(3, 5);
        QCOMPARE(image.pixelColor(cell.topLeft()), QColor(0, 255, 255));
        QCOMPARE(pixelsOf(image, cell, Qt::black), 0); // the standard text is gone
        QVERIFY(pixelsOf(image, cell, QColor(255, 0, 255)) > 10);
        // Clipped: the long text does not reach the next cell.
        QCOMPARE(pixelsOf(image, grid->CellRect(4, 5), QColor(255, 0, 255)), 0);
        QCOMPARE(image.pixelColor(grid->CellRect(4, 5).center()), QColor(255, 255, 255));
    }

    // A hook may change the grid while it paints (the list's painter marks a
    // close cell and pulls the current row back into view): the change shows
    // at the next frame and the repaints come to rest.
    void hookMayChangeTheGridWhilePainting()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        grid->setCells(10, 4, "  1234");
        grid->setRow(60);
        grid->setTopRow(1); // the current row scrolled out of view
        grid->setDrawCellHook([g = grid.get()](DrawCellArgs& a) {
            if (a.col == 10 && a.row == 4 && !g->Cells(10, 4).endsWith("]"))
                g->setCells(10, 4, g->Cells(10, 4) + "[x]");
            if (a.col == 0 && a.row >= 1 && (g->Row() < g->TopRow() || g->Row() > g->TopRow() + g->VisibleRowCount()))
                g->setRow(g->TopRow());
        });
        PaintSpy spy(grid->viewport());
        QTRY_COMPARE(grid->Cells(10, 4), QByteArray("  1234[x]"));
        QTRY_COMPARE(grid->Row(), 1);
        QTest::qWait(60);
        spy.reset();
        QTest::qWait(60);
        QCOMPARE(spy.count, 0);
        QCOMPARE(grid->Cells(10, 4), QByteArray("  1234[x]"));
        QCOMPARE(grid->TopRow(), 1);
        QCOMPARE(render(*grid), QGuiApplication::primaryScreen()
                                    ->grabWindow(grid->winId())
                                    .toImage()
                                    .copy(QRect(QPoint(), grid->viewport()->size()))
                                    .convertToFormat(QImage::Format_RGB32));
    }

    // The header row stays at the top whatever the top row.
    void headerStaysAtTheTop()
    {
        auto grid = makeGrid(200, 10);
        QVERIFY(grid);
        grid->setCells(0, 0, kBlocks);
        grid->setCells(0, 120, kBlocks);
        grid->setRow(125);
        QCOMPARE(grid->TopRow(), 116);
        std::vector<DrawnCell> drawn;
        grid->setDrawCellHook([&drawn](DrawCellArgs& a) {
            if (a.col == 0)
                drawn.push_back({a.col, a.row, a.rect, a.state, a.brush, a.fontColor});
        });
        const QImage image = render(*grid);
        QCOMPARE(grid->CellRect(0, 0), QRect(0, 0, 40, kRowHeight));
        QCOMPARE(image.pixelColor(1, 1), testPalette().color(QPalette::Button));
        QVERIFY(pixelsOf(image, grid->CellRect(0, 0), testPalette().color(QPalette::ButtonText)) > 10);
        QCOMPARE(grid->CellRect(0, 116).top(), kPitch);
        QCOMPARE(grid->CellRect(0, 120).top(), kPitch * 5);
        QVERIFY(pixelsOf(image, grid->CellRect(0, 120), Qt::black) > 10);
        QVERIFY(grid->CellRect(0, 115).isEmpty());
        QCOMPARE(drawn.front().row, 0);
        QCOMPARE(drawn.front().rect.top(), 0);
        QVERIFY(drawn.front().state.fixed);
        QCOMPARE(drawn[1].row, 116);
    }

    // A changed cell shows its new text: the cached text follows the bytes.
    void changedCellShowsTheNewText()
    {
        auto grid = makeGrid(10, 8);
        QVERIFY(grid);
        const QRect cell = grid->CellRect(4, 3);
        grid->setCells(4, 3, kBlocks);
        QVERIFY(pixelsOf(render(*grid), cell, Qt::black) > 10);
        grid->setCells(4, 3, "   ");
        QCOMPARE(pixelsOf(render(*grid), cell, Qt::black), 0);
        QCOMPARE(grid->CellText(4, 3), QStringLiteral("   "));
        grid->setCells(4, 3, kBlocks);
        QVERIFY(pixelsOf(render(*grid), cell, Qt::black) > 10);
        QCOMPARE(grid->CellText(4, 3), QStringLiteral("■■■"));
    }

    void textWidthInTheGridFont()
    {
        StringGrid grid;
        QFont font = grid.font();
        font.setPixelSize(20);
        grid.setFont(font);
        const QFontMetrics metrics(font);
        QCOMPARE(grid.TextWidth(kBlocks), metrics.horizontalAdvance(QStringLiteral("■■■")));
        QCOMPARE(grid.TextWidth(QByteArray("\xba\xb0")), metrics.horizontalAdvance(QStringLiteral("ｺｰ")));
        QCOMPARE(grid.TextWidth(QByteArray()), 0);
    }

    // ------------------------------------------------------------ repaints

    // A burst of cell and row-count changes in view costs one repaint.
    void burstCostsOneRepaint()
    {
        auto grid = makeGrid(20, 10);
        QVERIFY(grid);
        PaintSpy spy(grid->viewport());
        settle(spy);
        for (int r = 1; r < 9; ++r) {
            for (int c = 0; c < 17; ++c)
                grid->setCells(c, r, QByteArray::number(r * 100 + c));
            grid->setRowCount(grid->RowCount() + 1);
        }
        QTRY_COMPARE(spy.count, 1);
        QTest::qWait(50);
        QCOMPARE(spy.count, 1);
    }

    // Rows out of view cost nothing; rows added below the view neither.
    void changesOutOfViewCostNoRepaint()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        PaintSpy spy(grid->viewport());
        settle(spy);
        for (int r = 30; r < 60; ++r)
            grid->setCells(6, r, "x");
        grid->setRowCount(300);
        grid->setRowCount(150);
        QTest::qWait(60);
        QCOMPARE(spy.count, 0);
        QCOMPARE(grid->verticalScrollBar()->maximum(), 150 - 10 - 1);
        // Setting range selection to the value it has, or on without a range,
        // changes nothing on screen.
        grid->setRangeSelect(false);
        grid->setRangeSelect(true);
        grid->setRangeSelect(true);
        QTest::qWait(60);
        QCOMPARE(spy.count, 0);
        // Writing the text a cell already holds is no change.
        grid->setCells(6, 3, "same");
        QTRY_COMPARE(spy.count, 1);
        spy.reset();
        grid->setCells(6, 3, "same");
        QTest::qWait(60);
        QCOMPARE(spy.count, 0);
    }

    // A header cell written in the same frame as more rows than are tracked
    // one by one (a new ranking order, then its header mark) is repainted
    // with the data area, not left as it was.
    void headerChangedWithManyRowsIsRepainted()
    {
        auto grid = makeGrid(100, 30); // more rows in view than are tracked one by one
        QVERIFY(grid);
        PaintSpy spy(grid->viewport());
        settle(spy);
        for (int r = 1; r <= 30; ++r)
            grid->setCells(6, r, "moved");
        grid->setCells(10, 0, "header");
        QTRY_VERIFY(spy.count >= 1);
        QTest::qWait(30);
        QVERIFY(spy.region.contains(grid->CellRect(10, 0)));
        QVERIFY(spy.region.contains(grid->CellRect(6, 5)));
    }

    // Moving the current row repaints the old and the new row only.
    void movingTheCurrentRowRepaintsTwoRows()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        grid->setRow(2);
        PaintSpy spy(grid->viewport());
        settle(spy);
        grid->setRow(6);
        QTRY_COMPARE(spy.count, 1);
        const int width = grid->viewport()->width();
        const QRegion expected = QRegion(0, grid->CellRect(0, 2).top(), width, kPitch) +
                                 QRegion(0, grid->CellRect(0, 6).top(), width, kPitch);
        QCOMPARE(spy.region, expected);
    }

    // Scrolling by one row blits the view: only the row it exposes and the
    // rows that changed are painted, and the screen shows what a full paint
    // would show.
    void scrollingByOneRowBlits()
    {
        auto grid = makeGrid(100, 10);
        QVERIFY(grid);
        for (int r = 1; r < 100; ++r)
            grid->setCells(r % 17, r, kBlocks);
        grid->setRow(10);
        PaintSpy spy(grid->viewport());
        settle(spy);
        grid->setRow(11); // below the last whole row: the view scrolls by one
        QCOMPARE(grid->TopRow(), 2);
        QTRY_VERIFY(spy.count >= 1);
        QTest::qWait(30);
        const QRect painted = spy.region.boundingRect();
        // Rows 2..8 were on screen already and stay unpainted.
        QVERIFY2(painted.top() >= grid->CellRect(0, 9).top(),
                 qPrintable(QStringLiteral("painted from y %1").arg(painted.top())));
        QVERIFY(spy.region != QRegion(grid->viewport()->rect()));

        const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(grid->winId()).toImage();
        const QImage full = render(*grid);
        const QRect view(grid->viewport()->mapTo(grid.get(), QPoint()), grid->viewport()->size());
        QCOMPARE(onScreen.copy(view).convertToFormat(QImage::Format_RGB32), full);
    }

    // Rows 51.. repeat the texts of rows 1..: drawn from the texts' kept glyphs
    // (met before) they look as drawn anew by a grid that never met them; a
    // changed font is never drawn with the glyphs of the old one.
    void recurringTextsDrawAsNew_data()
    {
        QTest::addColumn<bool>("fontChanged");
        QTest::newRow("same font") << false;
        QTest::newRow("font changed after the texts were met") << true;
    }

    void recurringTextsDrawAsNew()
    {
        QFETCH(bool, fontChanged);
        const QList<QByteArray> texts = {kBlocks, "\x93\x8c\x82\x50**", "\x90\xe7\x8a\x94", "  1,234", "    -",
                                         "-12", "+7.5", "12/31", " 9"};
        const auto fill = [&](StringGrid& grid) {
            for (int r = 1; r < 100; ++r)
                for (int c = 0; c < 17; ++c)
                    grid.setCells(c, r, texts[(r % 50 + c) % texts.size()] + QByteArray::number((r % 50) * 17 + c));
        };
        const auto setFont = [](StringGrid& grid) {
            QFont f = grid.font();
            f.setPixelSize(13);
            grid.setFont(f);
        };
        auto met = makeGrid(100, 10);
        QVERIFY(met);
        fill(*met);
        render(*met);
        met->setTopRow(11);
        render(*met); // rows 11..21 met too
        if (fontChanged)
            setFont(*met);
        met->setTopRow(51);
        met->setTopRow(61);
        const QImage firstMeeting = render(*met);
        met->setTopRow(51);
        const QImage recurring = render(*met); // the texts of rows 1..10, met twice now

        auto fresh = makeGrid(100, 10);
        QVERIFY(fresh);
        fill(*fresh);
        if (fontChanged)
            setFont(*fresh);
        fresh->setTopRow(51);
        QCOMPARE(recurring, render(*fresh));
        fresh->setTopRow(61);
        QCOMPARE(firstMeeting, render(*fresh));
    }

    // A list moving down a market moves the scroll bar's slider a pixel only
    // every few rows: the bar is repainted when its slider moves, not on every
    // frame, and what it shows is always where the view is.
    void scrollBarRepaintsWhenItsSliderMoves()
    {
        auto grid = makeGrid(4000, 10);
        QVERIFY(grid);
        QScrollBar* bar = grid->verticalScrollBar();
        QVERIFY(bar->isVisible());
        PaintSpy spy(bar);
        settle(spy);
        constexpr int kSteps = 60;
        for (int i = 0; i < kSteps; ++i) {
            grid->setTopRow(grid->TopRow() + 1);
            QTest::qWait(20); // a frame each: the bar's value follows once per frame
        }
        QTRY_COMPARE(bar->value(), kSteps);
        // 4,000 rows over a bar of about 180 pixels: the slider moves 2 or 3 pixels in 60 rows.
        QVERIFY2(spy.count >= 1 && spy.count <= 4, qPrintable(QStringLiteral("%1 paints").arg(spy.count)));
        QTest::qWait(30);
        const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(grid->winId()).toImage();
        const QRect barRect(bar->mapTo(grid.get(), QPoint()), bar->size());
        QCOMPARE(onScreen.copy(barRect).convertToFormat(QImage::Format_RGB32),
                 bar->grab().toImage().convertToFormat(QImage::Format_RGB32));
        // A jump moves the slider at once.
        spy.reset();
        grid->setTopRow(2000);
        QTRY_VERIFY(spy.count >= 1);
    }
};

QTEST_MAIN(TstStringGrid)
#include "tst_stringgrid.moc"
