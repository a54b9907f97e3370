// The colour rules of a list row, without a widget: pieces, colours, brush
// and the one stored change, case by case.
#include <QTest>
#include <map>

#include "listwin/CellColours.h"

using namespace listwin;

namespace {

// Colours as one number in the tables: a COLORREF, or one of these.
constexpr qint64 AsGrid = -1;
// Kept below zero so that these codes sit apart from COLORREF numbers such as Red or 0x00123456,
// and one qint64 column can hold either kind.
constexpr qint64 Win = -2;     // window
constexpr qint64 WinText = -3; // window text

// Flattens a PaintColour into the single qint64 the data tables use. A Fixed colour gives its
// value and the three named kinds give the negative codes above, so QTEST can check a brush or a
// piece colour against one column.
qint64 code(const PaintColour& c)
{
    switch (c.kind) {
    case PaintColour::Fixed: return qint64(c.value);
    case PaintColour::Window: return Win;
    case PaintColour::WindowText: return WinText;
    case PaintColour::AsGrid: return AsGrid;
    }
    // Reached only if kind holds a value outside the four cases, which the switch alone does not
    // rule out for the compiler.
    return 0;
}

using namespace colorref;
const QByteArray kSign("\x93\x8C"); // a market sign: a double-byte character in CP932
const QByteArray kKe("\xB9");       // the half-width "ｹ"

// The cells of a table row by cell index; absent cells read empty.
using Cells = std::map<int, QByteArray>;

} // namespace

// Registers the std::map alias so that addColumn<Cells> and QFETCH can carry a whole row of cells
// through the data table.
Q_DECLARE_METATYPE(Cells)

class TstCellColours : public QObject {
    Q_OBJECT
private slots:
    // COLORREF keeps red in the low byte, so 0x00123456 gives red 0x56, green 0x34 and blue 0x12,
    // the reverse of how the hex digits read.
    void colorRefHelper_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << uint(Red) << QColor(255, 0, 0);
        QTest::newRow("green") << uint(Green) << QColor(0, 128, 0);
        QTest::newRow("lime") << uint(Lime) << QColor(0, 255, 0);
        QTest::newRow("blue") << uint(Blue) << QColor(0, 0, 255);
        QTest::newRow("aqua") << uint(Aqua) << QColor(0, 255, 255);
        QTest::newRow("fuchsia") << uint(Fuchsia) << QColor(255, 0, 255);
        QTest::newRow("white") << uint(White) << QColor(255, 255, 255);
        QTest::newRow("mixed bytes") << uint(0x00123456) << QColor(0x56, 0x34, 0x12);
    }
    void colorRefHelper()
    {
        QFETCH(uint, value);
        QTEST(colorFromColorRef(value), "colour");
    }

    // Checks columns 0 to 19 one by one: only 0, 2, 4, 5, 6, 8, 9, 10, 11 and 14 are painted, and
    // the open in column 7 is not.
    void paintedColumns()
    {
        for (int col = 0; col < 20; ++col) {
            const bool expected = col == 0 || col == 2 || col == 4 || col == 5 || col == 6 || col == 8 || col == 9 ||
                                  col == 10 || col == 11 || col == 14;
            QCOMPARE(isPaintedColumn(col), expected);
        }
    }

    // With the arguments (100, 20, 10), rows 20 to 33 are repainted. The header row 0, row 19, row
    // 34 and row 100 (beyond the row count) are not.
    void repaintedRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("repainted");
        // 100 rows, top row 20, 10 fully visible: rows 20..33.
        QTest::newRow("header") << 0 << false;
        QTest::newRow("above the top") << 19 << false;
        QTest::newRow("top") << 20 << true;
        QTest::newRow("three beyond the visible") << 33 << true;
        QTest::newRow("four beyond") << 34 << false;
        QTest::newRow("past the rows") << 100 << false;
    }
    void repaintedRows()
    {
        QFETCH(int, row);
        // The arguments are the row, the row count 100, the top row 20 and the 10 fully visible
        // rows.
        QTEST(isRepaintedRow(row, 100, 20, 10), "repainted");
    }

    // Each row gives the column, its cells and the selected and current flags, then the expected
    // paint: repaint, brush code, textRect, one or two text pieces with colour codes, and the text
    // stored back.
    void cells_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("repaint");
        QTest::addColumn<qint64>("brush");
        QTest::addColumn<bool>("textRect");
        QTest::addColumn<QByteArray>("text1");
        QTest::addColumn<qint64>("colour1");
        QTest::addColumn<QByteArray>("text2"); // null: one piece only
        QTest::addColumn<qint64>("colour2");
        QTest::addColumn<QByteArray>("stored"); // null: no change

        // none is a null QByteArray: cells() reads a null text2 as one piece and a null stored as
        // no change, while "" still counts.
        const QByteArray none;
        // Returns the address, since a lambda's deduced return type would drop the reference that
        // newRow returns.
        const auto row = [](const char* name) { return &QTest::newRow(name); };
        // Streams the twelve values in the same order and types as the addColumn calls above; any
        // mismatch fails only when the test runs.
        const auto add = [&](const char* name, int col, Cells cells, bool sel, bool cur, bool repaint, qint64 brush,
                             bool textRect, QByteArray t1, qint64 c1, QByteArray t2, qint64 c2, QByteArray stored) {
            *row(name) << col << cells << sel << cur << repaint << brush << textRect << t1 << c1 << t2 << c2 << stored;
        };

        // The mark, in its four cases.
        add("mark sign** other", 5, {{5, kSign + "**"}}, false, false, true, AsGrid, false, kSign + "*", Red, "*", Green, none);
        // Selected, the star piece turns Lime where an unselected row has Green; a first piece
        // holding a star stays Red either way.
        add("mark sign** selected", 5, {{5, kSign + "**"}}, true, true, true, AsGrid, false, kSign + "*", Red, "*", Lime, none);
        // A blank before the star makes the first piece Black, or White when selected (next row).
        add("mark sign blank* other", 5, {{5, kSign + " *"}}, false, false, true, AsGrid, false, kSign + " ", Black, "*", Green, none);
        add("mark sign blank* selected", 5, {{5, kSign + " *"}}, true, false, true, AsGrid, false, kSign + " ", White, "*", Lime, none);
        // With only three bytes the second piece is empty but still present and coloured, which is
        // why "" and not none is given.
        add("mark sign* three bytes", 5, {{5, kSign + "*"}}, false, false, true, AsGrid, false, kSign + "*", Red, "", Green, none);
        add("mark sign* three bytes selected", 5, {{5, kSign + "*"}}, true, false, true, AsGrid, false, kSign + "*", Red, "", Lime, none);
        add("mark sign* and more", 5, {{5, kSign + "*x"}}, false, false, true, AsGrid, false, kSign + "*", Red, "x", Green, none);
        // No star, a star after two blanks, or an empty mark: nothing is repainted.
        add("mark without star", 5, {{5, kSign + " "}}, false, false, false, AsGrid, false, none, 0, none, 0, none);
        add("mark star past byte 4", 5, {{5, kSign + "  *"}}, false, false, false, AsGrid, false, none, 0, none, 0, none);
        add("mark empty", 5, {}, false, false, false, AsGrid, false, none, 0, none, 0, none);

        // Code and name follow the mark's star.
        add("code with star", 4, {{4, "7203"}, {5, kSign + "**"}}, false, false, true, AsGrid, false, "7203", Green, none, 0, none);
        add("name with star selected", 6, {{6, "ABC"}, {5, kSign + " *"}}, true, false, true, AsGrid, false, "ABC", Lime, none, 0, none);
        add("code without star", 4, {{4, "7203"}, {5, kSign + " "}}, false, false, false, AsGrid, false, none, 0, none, 0, none);
        add("name without star", 6, {{6, "ABC"}, {5, kSign + " "}}, true, false, false, AsGrid, false, none, 0, none, 0, none);

        // Month prefixes.
        add("high month earlier year", 0, {{0, " 3"}, {18, "10"}}, false, false, true, AsGrid, false, "* 3", Fuchsia, none, 0, none);
        add("high month earlier year selected", 0, {{0, " 3"}, {18, "10"}}, true, false, true, AsGrid, false, "* 3", Fuchsia, none, 0, none);
        add("high month this year", 0, {{0, "12"}, {18, "1"}}, false, false, true, AsGrid, false, " 12", WinText, none, 0, none);
        // With cell 18 absent and the row selected, the this-year case takes the window colour
        // instead of window text.
        add("high month this year selected", 0, {{0, "12"}}, true, false, true, AsGrid, false, " 12", Win, none, 0, none);
        // The low month in column 2 reads cell 19 the same way, but in Blue, or Aqua when
        // selected.
        add("low month earlier year", 2, {{2, " 4"}, {19, "20"}}, false, false, true, AsGrid, false, "* 4", Blue, none, 0, none);
        add("low month earlier year selected", 2, {{2, " 4"}, {19, "20"}}, true, false, true, AsGrid, false, "* 4", Aqua, none, 0, none);
        // Cell 19 holding the high's "10" gives the blank prefix and window text, not the star.
        add("low month tag of the high", 2, {{2, " 4"}, {19, "10"}}, false, false, true, AsGrid, false, "  4", WinText, none, 0, none);

        // New high and new low.
        add("new high other row", 8, {{8, "  500"}, {15, "1"}}, false, false, true, AsGrid, false, "  500", Fuchsia, none, 0, none);
        add("new high current row", 8, {{8, "  500"}, {15, "1"}}, true, true, true, AsGrid, false, "  500", Fuchsia, none, 0, none);
        // The other column of the pair is still repainted, but keeps the grid colour.
        add("new high leaves the low", 9, {{9, "  400"}, {15, "1"}}, false, false, true, AsGrid, false, "  400", AsGrid, none, 0, none);
        // Cell 15 of 2 paints column 9 Blue, or Aqua once the row is selected, current or not.
        add("new low other row", 9, {{9, "  400"}, {15, "2"}}, false, false, true, AsGrid, false, "  400", Blue, none, 0, none);
        add("new low current row", 9, {{9, "  400"}, {15, "2"}}, true, true, true, AsGrid, false, "  400", Aqua, none, 0, none);
        add("new low selected, not current", 9, {{9, "  400"}, {15, "2"}}, true, false, true, AsGrid, false, "  400", Aqua, none, 0, none);
        add("new low leaves the high", 8, {{8, "  500"}, {15, "2"}}, false, false, true, AsGrid, false, "  500", AsGrid, none, 0, none);

        // Close.
        add("limit up", 10, {{10, "  450"}, {16, "1"}}, false, false, true, Fuchsia, true, "  450", AsGrid, none, 0, none);
        add("limit down other", 10, {{10, "  450"}, {16, "2"}}, false, false, true, Aqua, true, "  450", Black, none, 0, none);
        add("limit down selected", 10, {{10, "  450"}, {16, "2"}}, true, false, true, Aqua, true, "  450", Blue, none, 0, none);
        // Cell 17 of 3 paints the old text but asks for it to be stored back with the bracketed
        // mark appended. The next row shows that text already ending in the mark is not marked
        // again.
        add("ex-rights close gets its mark", 10, {{10, "  450"}, {17, "3"}}, false, false, true, AsGrid, true, "  450", AsGrid, none, 0, "  450[" + kKe + "]");
        add("ex-rights close marked once", 10, {{10, "  450[" + kKe + "]"}, {17, "3"}}, false, false, true, AsGrid, true, "  450[" + kKe + "]", AsGrid, none, 0, none);
        // A limit up in cell 16 takes the Fuchsia brush and stores nothing, despite the ex-rights
        // cell.
        add("limit up wins over ex-rights", 10, {{10, "  450"}, {16, "1"}, {17, "3"}}, false, false, true, Fuchsia, true, "  450", AsGrid, none, 0, none);
        add("plain close", 10, {{10, "  450"}}, false, false, true, AsGrid, true, "  450", AsGrid, none, 0, none);

        // Change and volume change.
        add("ex-rights change", 11, {{11, "   -30"}, {17, "3"}}, false, false, true, AsGrid, false, "     " + kKe, AsGrid, none, 0, none);
        add("ex-rights change, limit up", 11, {{11, "   +30"}, {16, "1"}, {17, "3"}}, true, false, true, AsGrid, false, "     " + kKe, AsGrid, none, 0, none);
        // The sign picks the colour: negative Blue or Aqua, zero or a dash window text or window,
        // positive Fuchsia with or without a plus.
        add("negative change", 11, {{11, "   -30"}}, false, false, true, AsGrid, false, "   -30", Blue, none, 0, none);
        add("negative change selected", 11, {{11, "   -30"}}, true, false, true, AsGrid, false, "   -30", Aqua, none, 0, none);
        add("zero change", 11, {{11, "     0"}}, false, false, true, AsGrid, false, "     0", WinText, none, 0, none);
        add("dash change selected", 11, {{11, "    - "}}, true, false, true, AsGrid, false, "    - ", Win, none, 0, none);
        add("positive change", 11, {{11, "    25"}}, false, false, true, AsGrid, false, "    25", Fuchsia, none, 0, none);
        add("positive change selected", 11, {{11, "   +25"}}, true, false, true, AsGrid, false, "   +25", Fuchsia, none, 0, none);
        // Volume change in column 14 follows the same sign rule and ignores cell 17.
        add("negative volume change", 14, {{14, "   -12.5"}}, false, false, true, AsGrid, false, "   -12.5", Blue, none, 0, none);
        add("volume change dash", 14, {{14, "      - "}}, false, false, true, AsGrid, false, "      - ", WinText, none, 0, none);
        add("positive volume change selected", 14, {{14, "   120.0"}}, true, false, true, AsGrid, false, "   120.0", Fuchsia, none, 0, none);
        add("volume change ignores ex-rights", 14, {{14, "   -3"}, {17, "3"}}, true, false, true, AsGrid, false, "   -3", Aqua, none, 0, none);

        // Columns outside the ten.
        add("open", 7, {{7, "  100"}, {5, kSign + "**"}}, false, false, false, AsGrid, false, none, 0, none, 0, none);
    }
    // The reader returns a null QByteArray for any cell the row leaves out; repaint, brush and the
    // colours are checked with QTEST by column name rather than fetched.
    void cells()
    {
        QFETCH(int, col);
        QFETCH(Cells, cells);
        QFETCH(bool, selected);
        QFETCH(bool, current);
        QFETCH(QByteArray, text1);
        QFETCH(QByteArray, text2);
        QFETCH(QByteArray, stored);
        const auto reader = [&cells](int c) {
            const auto it = cells.find(c);
            return it == cells.end() ? QByteArray() : it->second;
        };
        const CellPaint p = cellPaint(col, reader, selected, current);
        QTEST(p.repaint, "repaint");
        // A cell that is not repainted must carry no pieces and no stored text, and its other
        // columns go unchecked.
        if (!p.repaint) {
            QCOMPARE(p.pieceCount, 0);
            QVERIFY(!p.storedText);
            return;
        }
        QTEST(code(p.brush), "brush");
        QTEST(p.textRect, "textRect");
        // A null text2 expects one piece; an empty but non-null one expects two.
        QCOMPARE(p.pieceCount, text2.isNull() ? 1 : 2);
        QCOMPARE(p.pieces[0].bytes, text1);
        QTEST(code(p.pieces[0].colour), "colour1");
        if (!text2.isNull()) {
            QCOMPARE(p.pieces[1].bytes, text2);
            QTEST(code(p.pieces[1].colour), "colour2");
        }
        // storedText must be present exactly when the row gave a non-null stored value.
        QCOMPARE(p.storedText.has_value(), !stored.isNull());
        if (p.storedText)
            QCOMPARE(*p.storedText, stored);
    }

    // After leading blanks a minus gives -1 and digits or a plus give 1. Zero, minus zero, a dash
    // alone, empty text and a leading zero with decimals give 0, and a value too long for 64 bits
    // still gives -1.
    void numberSign_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("sign");
        QTest::newRow("negative") << QByteArray("  -30") << -1;
        QTest::newRow("positive") << QByteArray("   30") << 1;
        QTest::newRow("plus") << QByteArray(" +3") << 1;
        QTest::newRow("zero") << QByteArray("    0") << 0;
        QTest::newRow("minus zero") << QByteArray("   -0") << 0;
        QTest::newRow("dash") << QByteArray("    - ") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("decimals after a zero") << QByteArray("  0.5") << 0;
        QTest::newRow("beyond 64 bits") << QByteArray(" -99999999999999999999999") << -1;
    }
    void numberSign()
    {
        QFETCH(QByteArray, text);
        QTEST(leadingNumberSign(text), "sign");
    }

    // The top row 20 and the 10 visible rows are fixed in closing(); the columns give the enables,
    // the direction and the current row.
    void closing_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("rangeSelect");
        QTest::addColumn<int>("newCurrent"); // 0: unchanged
        // Top row 20, 10 visible.
        QTest::newRow("both enabled") << true << true << false << false << 5 << true << 0;
        QTest::newRow("registration off") << false << true << false << false << 25 << false << 0;
        QTest::newRow("print off") << true << false << false << false << 25 << false << 0;
        // With both off and no direction, nothing moves, even with the current row out of sight.
        QTest::newRow("stopped, out of sight") << false << false << false << false << 5 << false << 0;
        // Forward moves a current row above (5) or below (31) to the top row 20, while rows 25 and
        // 30 stay.
        QTest::newRow("forward, above") << false << true << true << false << 5 << false << 20;
        QTest::newRow("forward, below") << false << true << true << false << 31 << false << 20;
        QTest::newRow("forward, just past the visible") << false << true << true << false << 30 << false << 0;
        QTest::newRow("forward, in view") << false << true << true << false << 25 << false << 0;
        // Backward moves an out-of-sight current row to 29, the last of the ten rows from 20.
        QTest::newRow("backward, above") << false << true << false << true << 5 << false << 29;
        QTest::newRow("backward, below") << false << true << false << true << 80 << false << 29;
        QTest::newRow("backward, in view") << false << true << false << true << 20 << false << 0;
    }
    void closing()
    {
        QFETCH(bool, registration);
        QFETCH(bool, print);
        QFETCH(bool, forward);
        QFETCH(bool, backward);
        QFETCH(int, current);
        QFETCH(int, newCurrent);
        // Aggregate order: registration, print, forward, backward, current, top row, visible
        // count.
        const ClosingSteps steps = closingSteps({registration, print, forward, backward, current, 20, 10});
        QTEST(steps.rangeSelect, "rangeSelect");
        // value_or(0) lets an absent currentRow meet the table's 0 for unchanged.
        QCOMPARE(steps.currentRow.value_or(0), newCurrent);
    }
};

// Runs the slots in declaration order, each one fed by its _data function of the same name.
QTEST_MAIN(TstCellColours)
#include "tst_cellcolours.moc"
