// Print colours: the rules per cell, the multi-colour code and its byte walk
// with double-byte characters kept whole, and the table's bounds.
#include <QtTest>

#include "listwin/GridColumns.h"
#include "print/PrintColors.h"

using namespace print;
using namespace listwin;

using Cells = QMap<int, QByteArray>;
// The alias gives the map type a name without a comma, so the macro and the data columns can carry
// it.
Q_DECLARE_METATYPE(Cells)

namespace {
// Two bytes long, so a star written after it sits at the third or fourth byte of the mark.
const QByteArray kTou = "\x93\x8c"; // 東 in CP932
}

class TstPrintColors : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the column being coloured, the cells the accessor can see (real columns and
    // tag keys share the same lookup), and the expected font and brush colours; unset is expected
    // wherever no rule applies.
    void rules_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<uint>("font");
        QTest::addColumn<uint>("brush");
        const uint unset = ColorUnset;
        // Stars after the sign decide the mark's font: stars at bytes three and four give the
        // multi-colour code MarkRedGreen, byte four alone gives MarkBlackGreen, byte three alone
        // gives plain red, and no star or a mark shorter than the sign gives black.
        QTest::newRow("mark sign and two stars") << int(ColMark) << Cells{{ColMark, kTou + "**"}} << uint(MarkRedGreen) << unset;
        QTest::newRow("mark sign, blank, star") << int(ColMark) << Cells{{ColMark, kTou + " *"}} << uint(MarkBlackGreen) << unset;
        QTest::newRow("mark sign and one star") << int(ColMark) << Cells{{ColMark, kTou + "*"}} << uint(colorref::Red) << unset;
        QTest::newRow("mark without star") << int(ColMark) << Cells{{ColMark, kTou + " "}} << uint(colorref::Black) << unset;
        QTest::newRow("short mark") << int(ColMark) << Cells{{ColMark, "*"}} << uint(colorref::Black) << unset;
        // A non-empty year tag colours the period month; the same month without a tag stays unset.
        QTest::newRow("high month, earlier year") << int(ColPeriodHighMonth) << Cells{{CellHighYearTag, "10"}} << uint(colorref::Fuchsia) << unset;
        QTest::newRow("high month, this year") << int(ColPeriodHighMonth) << Cells{} << unset << unset;
        QTest::newRow("low month, earlier year") << int(ColPeriodLowMonth) << Cells{{CellLowYearTag, "20"}} << uint(colorref::Blue) << unset;
        // Code and name turn lime for a mark with a star at either byte, and stay unset without
        // one.
        QTest::newRow("code of a starred mark") << int(ColCode) << Cells{{ColMark, kTou + " *"}} << uint(colorref::Lime) << unset;
        QTest::newRow("name of a starred mark") << int(ColName) << Cells{{ColMark, kTou + "**"}} << uint(colorref::Lime) << unset;
        QTest::newRow("name without star") << int(ColName) << Cells{{ColMark, kTou + " "}} << unset << unset;
        // The high-low flag colours the high on "1" and the low on "2", each only in its own
        // column; the close flag colours the brush instead of the font.
        QTest::newRow("new high") << int(ColHigh) << Cells{{ColHighLowFlag, "1"}} << uint(colorref::Fuchsia) << unset;
        QTest::newRow("high on a new low") << int(ColHigh) << Cells{{ColHighLowFlag, "2"}} << unset << unset;
        QTest::newRow("new low") << int(ColLow) << Cells{{ColHighLowFlag, "2"}} << uint(colorref::Aqua) << unset;
        QTest::newRow("limit up") << int(ColClose) << Cells{{ColCloseFlag, "1"}} << unset << uint(colorref::Fuchsia);
        QTest::newRow("limit down") << int(ColClose) << Cells{{ColCloseFlag, "2"}} << unset << uint(colorref::Aqua);
        QTest::newRow("close neither") << int(ColClose) << Cells{{ColCloseFlag, "0"}} << unset << unset;
        // An adjust tag on the change column suppresses its colour; otherwise the sign of the
        // leading number picks aqua, black or fuchsia, and a lone dash counts as zero.
        QTest::newRow("ex-rights change") << int(ColChange) << Cells{{ColChange, "   -20"}, {CellAdjustTag, "3"}} << unset << unset;
        QTest::newRow("negative change") << int(ColChange) << Cells{{ColChange, "   -20"}} << uint(colorref::Aqua) << unset;
        QTest::newRow("zero change") << int(ColChange) << Cells{{ColChange, "     0"}} << uint(colorref::Black) << unset;
        QTest::newRow("dash change") << int(ColChange) << Cells{{ColChange, "    - "}} << uint(colorref::Black) << unset;
        QTest::newRow("positive change") << int(ColChange) << Cells{{ColChange, "   +15"}} << uint(colorref::Fuchsia) << unset;
        QTest::newRow("volume change ignores the ex-rights tag") << int(ColVolumeChange) << Cells{{ColVolumeChange, "  -3.5"}, {CellAdjustTag, "3"}} << uint(colorref::Aqua) << unset;
        QTest::newRow("open stays unset") << int(ColOpen) << Cells{{ColHighLowFlag, "1"}} << unset << unset;
    }
    // Keys absent from the map read as an empty array through QMap::value, so every untouched cell
    // reaches the rule as empty.
    void rules()
    {
        QFETCH(int, col);
        QFETCH(Cells, cells);
        QFETCH(uint, font);
        QFETCH(uint, brush);
        const CellColor e = PrintCellColor(col, [&cells](int c) { return cells.value(c); });
        QCOMPARE(e.FontColor, font);
        QCOMPARE(e.BrushColor, brush);
    }

    void multiColorCode()
    {
        // MarkRedGreen decodes to base palette index 9, with index 2 from position 4 on; unused
        // position slots hold 0. The palette then maps 9 to red and 2 to 0x008000, the green seen
        // below.
        const MultiColor m = DecodeMultiColor(MarkRedGreen);
        QCOMPARE(m.base, 9);
        QCOMPARE(m.positions[0], 4);
        QCOMPARE(m.colors[0], 2);
        QCOMPARE(m.positions[1], 0);
        QCOMPARE(m.positions[2], 0);
        QVERIFY(IsMultiColorCode(MarkBlackGreen));
        QVERIFY(!IsMultiColorCode(colorref::Fuchsia));
        QVERIFY(!IsMultiColorCode(ColorUnset));
        QCOMPARE(PrintPalette(9), colorref::Red);
        QCOMPARE(PrintPalette(2), 0x008000u);
        QCOMPARE(colorFromRef(colorref::Aqua), QColor(0, 255, 255));
    }

    // Positions count bytes from 1. In kTou plus two stars, the sign covers bytes 1 and 2 and
    // stays red, the star at 3 is red, and the star at 4, the switch position, is green.
    void byteWalk_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<uint>>("colors");
        const uint red = colorref::Red, green = 0x008000, black = 0;
        QTest::newRow("sign and two stars") << kTou + "**" << uint(MarkRedGreen) << QList<QByteArray>{kTou, "*", "*"} << QList<uint>{red, red, green};
        QTest::newRow("sign, blank, star") << kTou + " *" << uint(MarkBlackGreen) << QList<QByteArray>{kTou, " ", "*"} << QList<uint>{black, black, green};
        // A double-byte character over positions 3 and 4 takes the colour of position 4.
        QTest::newRow("double-byte over the green byte") << QByteArray("**") + kTou << uint(MarkRedGreen) << QList<QByteArray>{"*", "*", kTou} << QList<uint>{red, red, green};
        // Half-width kana split byte by byte, so only the fourth byte turns green.
        QTest::newRow("half-width kana is single-byte") << QByteArray("\xb1\xb2\xb3\xb4") << uint(MarkRedGreen) << QList<QByteArray>{"\xb1", "\xb2", "\xb3", "\xb4"} << QList<uint>{red, red, red, green};
        // A lead byte with nothing after it becomes its own piece; three bytes never reach the
        // green position.
        QTest::newRow("lead byte at the end") << QByteArray("ab\x93") << uint(MarkRedGreen) << QList<QByteArray>{"a", "b", "\x93"} << QList<uint>{red, red, red};
        QTest::newRow("0x85 is no lead byte") << QByteArray("\x85\x40") << uint(MarkRedGreen) << QList<QByteArray>{"\x85", "\x40"} << QList<uint>{red, red};
        // Empty text yields no pieces at all.
        QTest::newRow("empty") << QByteArray() << uint(MarkRedGreen) << QList<QByteArray>{} << QList<uint>{};
    }
    void byteWalk()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, code);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<uint>, colors);
        QList<QByteArray> gotPieces;
        QList<uint> gotColors;
        for (const ColoredPiece& p : MultiColorPieces(text, code)) {
            gotPieces << p.bytes;
            gotColors << p.color;
        }
        QCOMPARE(gotPieces, pieces);
        QCOMPARE(gotColors, colors);
    }

    // LeadingNumber skips blanks, takes a sign and stops at the first non-digit: "  +7.5" gives 7,
    // "-0.3" gives 0, and a dash with no digits gives 0.
    void leadingNumber_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("blanks and minus") << QByteArray("   -12") << qint64(-12);
        QTest::newRow("plus") << QByteArray("  +7.5") << qint64(7);
        QTest::newRow("dash") << QByteArray("    - ") << qint64(0);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("minus zero") << QByteArray("-0.3") << qint64(0);
    }
    void leadingNumber()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, value);
        QCOMPARE(LeadingNumber(text), value);
    }

    // The table takes up to 100 columns and 10000 rows, header row included; one past either bound
    // makes FillPrintColors return false and leave the table empty.
    void tableBounds_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("fits");
        QTest::newRow("list grid") << 17 << 4001 << true;
        QTest::newRow("largest") << 100 << 10000 << true;
        QTest::newRow("too many rows") << 17 << 10001 << false;
        QTest::newRow("too many columns") << 101 << 2 << false;
    }
    void tableBounds()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(bool, fits);
        CellColorTable table;
        // Every row's close flag reads "1", so each data row's close cell should get the fuchsia
        // brush while row 0, the header, is skipped.
        const auto cell = [](int col, int) { return col == ColCloseFlag ? QByteArray("1") : QByteArray(); };
        QCOMPARE(FillPrintColors(table, columns, rows, cell), fits);
        QCOMPARE(table.empty(), !fits);
        if (fits) {
            QCOMPARE(table.at(ColClose, rows - 1).BrushColor, colorref::Fuchsia);
            QCOMPARE(table.at(ColClose, 0), CellColor{}); // the header row stays unset
            QCOMPARE(table.at(ColPeriodHigh, 1), CellColor{});
            QCOMPARE(table.at(columns, 1), CellColor{}); // outside the grid
        }
        // release empties the table whether or not the fill succeeded.
        table.release();
        QVERIFY(table.empty());
    }
};

// No application object is created, since these checks build no widgets.
QTEST_APPLESS_MAIN(TstPrintColors)
#include "tst_printcolors.moc"
