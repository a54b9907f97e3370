// Cell texts byte for byte in CP932: marks, units, the no-trade rule and the
// cells UpdateRow writes.
#include <QtTest>

#include "RowFixtures.h"
#include "quor/issuecode.h"
#include "rows/CellTexts.h"
#include "suite/Cp932.h"

using namespace rows;

namespace {

// Builds one traded day row that the cell tests start from. Every field is set by hand, so each
// expected cell can be traced to one value here: PeriodHigh 900 becomes cell 1's "   900" and
// VolumeChange -66 becomes cell 14's "     -66".
RowValues tradedRow()
{
    RowValues row;
    qstrncpy(row.IssueName, "TOYOTA", sizeof row.IssueName);
    row.CurrentCode = 7203;
    row.LastOpen = 500;
    row.LastHigh = 520;
    row.LastLow = 490;
    row.LastClose = 510;
    row.PrevClose = 505;
    row.LastVolume = 1234;
    row.Change = 5;
    row.VolumeChange = -66;
    row.PeriodHigh = 900;
    row.PeriodLow = 300;
    row.PeriodHighDate = 20041215;
    row.PeriodLowDate = 20050110;
    row.HighLastYear = 1;
    row.LowLastYear = 2;
    row.NewHighLow = 1;
    row.PriceLimit = 2;
    // MarkText and UnitText are held as CP932 bytes, so they are converted the same way as the
    // expected cells they are compared with.
    row.MarkText = suite::cp932("大 ");
    row.UnitText = suite::cp932("　千株");
    return row;
}

// The number a code is held as ("130A" -> 14371).
int held(const char* text)
{
    return quor::parseIssueCode(text).code;
}

// Tests that need tables get them built for 20050610. A test that needs an attribute sets it on
// its own copy before calling view().
struct Tables : rowfix::Tables {
    Tables() : rowfix::Tables(20050610) {}
};

} // namespace

class TestCellTexts : public QObject {
    Q_OBJECT
private slots:
    void mark_data();
    void mark();
    void unit_data();
    void unit();
    void alignment_data();
    void alignment();
    void tradedRowCells();
    void noTrade_data();
    void noTrade();
    void findPeriodStart();
    void issueNameCut_data();
    void issueNameCut();
    void codeCell_data();
    void codeCell();
    void cellCodeReadsFourCharacters_data();
    void cellCodeReadsFourCharacters();
};

// Each row gives a code, an attribute and the mark expected for them. The same attribute can give
// different marks by code: attribute 0 gives a full-width blank for the user series codes 1285 and
// 1290, but an index mark for code 1 and for the letter code 128A, which is not a user series.
void TestCellTexts::mark_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("attribute");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-6") << 7203 << -6 << QString::fromUtf8("阪 *");
    QTest::newRow("27") << 7203 << 27 << QString::fromUtf8("HC*");
    QTest::newRow("0 for a user series") << 1285 << 0 << QString::fromUtf8("　 ");
    QTest::newRow("15 for a user series") << 1290 << 15 << QString::fromUtf8("　*");
    QTest::newRow("0 for an index") << 1 << 0 << QString::fromUtf8("指 ");
    QTest::newRow("-25") << 7203 << -25 << QString::fromUtf8("マ**");
    QTest::newRow("15") << 7203 << 15 << QString::fromUtf8("指*");
    QTest::newRow("1") << 7203 << 1 << QString::fromUtf8("大 ");
    QTest::newRow("4") << 7203 << 4 << QString::fromUtf8("２ ");
    QTest::newRow("9") << 7203 << 9 << QString::fromUtf8("JQ ");
    QTest::newRow("10") << 7203 << 10 << QString::fromUtf8("外 ");
    QTest::newRow("30") << 7203 << 30 << QString::fromUtf8("外*");
    QTest::newRow("31") << 7203 << 31 << QString::fromUtf8("指*");
    QTest::newRow("-128") << 7203 << -128 << QString::fromUtf8("指**");
    QTest::newRow("0 for a letter code is no user series") << held("128A") << 0 << QString::fromUtf8("指 ");
}

void TestCellTexts::mark()
{
    QFETCH(int, code);
    QFETCH(int, attribute);
    QFETCH(QString, expected);
    // The attribute travels as an int in the data table and is narrowed to int8_t only here, which
    // is how -128 reaches MarkText unchanged.
    QCOMPARE(MarkText(code, int8_t(attribute)), suite::toCp932(expected));
}

// The unit depends on the code, the exponent and digit of the index record, and the period. Each
// step of period multiplies the unit by ten: exponent 3 by day gives a thousand, and by week ten
// thousand. When the scaled unit is too large, the cell holds a dash. Exponent 255 defers to the
// digit, and a blank digit falls back to a thousand. The neighbouring codes 114/115, 187/188 and
// 699/700 pin the edges where contracts turn into shares.
void TestCellTexts::unit_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<char>("digit");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousand shares, day") << 7203 << 3 << '0' << 1 << QString::fromUtf8("　千株");
    QTest::newRow("thousand contracts") << 310 << 3 << '0' << 1 << QString::fromUtf8("　千枚");
    QTest::newRow("week is ten times") << 7203 << 3 << '0' << 2 << QString::fromUtf8("　万株");
    QTest::newRow("month beyond a million") << 7203 << 6 << '0' << 3 << QString::fromUtf8("- ");
    QTest::newRow("day, too large") << 7203 << 7 << '0' << 1 << QString::fromUtf8("- ");
    QTest::newRow("hundred thousand, week") << 7203 << 4 << '0' << 2 << QString::fromUtf8("十万株");
    QTest::newRow("one, dollar") << 850 << 0 << '0' << 1 << QString::fromUtf8("　一＄");
    QTest::newRow("ten, 114") << 114 << 1 << '0' << 1 << QString::fromUtf8("　十枚");
    QTest::newRow("115 counts shares") << 115 << 1 << '0' << 1 << QString::fromUtf8("　十株");
    QTest::newRow("187 contracts") << 187 << 2 << '0' << 1 << QString::fromUtf8("　百枚");
    QTest::newRow("188 shares") << 188 << 2 << '0' << 1 << QString::fromUtf8("　百株");
    QTest::newRow("699 contracts") << 699 << 0 << '0' << 1 << QString::fromUtf8("　一枚");
    QTest::newRow("700 shares") << 700 << 0 << '0' << 1 << QString::fromUtf8("　一株");
    QTest::newRow("digit 3 in a week list") << 7203 << 255 << '3' << 2 << QString::fromUtf8("　千株");
    QTest::newRow("digit 1, day") << 7203 << 255 << '1' << 1 << QString::fromUtf8("　万株");
    QTest::newRow("digit 0, week") << 7203 << 255 << '0' << 2 << QString::fromUtf8("　万株");
    QTest::newRow("digit 2, day") << 7203 << 255 << '2' << 1 << QString::fromUtf8("十万株");
    QTest::newRow("digit 2, month") << 310 << 255 << '2' << 3 << QString::fromUtf8("百万枚");
    QTest::newRow("no digit") << 7203 << 255 << ' ' << 1 << QString::fromUtf8("　千株");
    QTest::newRow("letter code counts shares") << held("130A") << 3 << '0' << 1 << QString::fromUtf8("　千株");
    QTest::newRow("0A50 counts shares") << held("0A50") << 3 << '0' << 1 << QString::fromUtf8("　千株");
}

void TestCellTexts::unit()
{
    QFETCH(int, code);
    QFETCH(int, exponent);
    QFETCH(char, digit);
    QFETCH(int, period);
    QFETCH(QString, expected);
    // Only the second field (digit) and the fourth (exponent) vary between rows. The other fields
    // stay fixed.
    const quor::IndexRecord index{1, digit, 0, uint8_t(exponent), 255, {0, 0}};
    QCOMPARE(UnitText(code, index, uint8_t(period)), suite::toCp932(expected));
}

// rightAligned pads on the left with spaces up to the width and never truncates: -1234567 in a
// width of 6 comes back with all eight characters.
void TestCellTexts::alignment_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("padded") << qint64(5) << 6 << QByteArray("     5");
    QTest::newRow("negative") << qint64(-12) << 6 << QByteArray("   -12");
    QTest::newRow("never cut") << qint64(-1234567) << 6 << QByteArray("-1234567");
    QTest::newRow("volume change width") << qint64(-66) << 8 << QByteArray("     -66");
}

void TestCellTexts::alignment()
{
    QFETCH(qint64, value);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    QCOMPARE(rightAligned(value, width), expected);
}

void TestCellTexts::tradedRowCells()
{
    // Attribute 1 for 7203 makes the row an issue rather than an index. The mark and the no-trade
    // rule both read this attribute.
    Tables t;
    t.attributes[7203] = 1;
    RowValues row = tradedRow();
    // Period 1 is the day list. In the expected texts, cells 0 and 2 are the months of
    // PeriodHighDate and PeriodLowDate (12 and 01), and cells 1 and 3 are the prices. Cell 4 is
    // never written here. Cell 17 stays empty while ExRights is 0. HighLastYear 1 with LowLastYear
    // 2 puts "10" in cell 18 and leaves cell 19 unwritten.
    RowCells cells = updateRowCells(row, 1, t.view());
    const QByteArray expected[kRowCells] = {"12", "   900", "01", "   300", {}, suite::cp932("大 "), "TOYOTA",
                                            "   500", "   520", "   490", "   510", "     5", "  1234",
                                            suite::cp932("　千株"), "     -66", "1", "2", {}, "10", {}};
    for (int cell = 0; cell < kRowCells; ++cell) {
        // has() must be false for exactly the three unwritten cells. A written cell with empty
        // text would still fail this line.
        QCOMPARE(cells.has(cell), cell != 4 && cell != 17 && cell != 19);
        QCOMPARE(cells.text[size_t(cell)], expected[cell]);
    }

    // Tags written only when set; the change's none shows a dash; a change
    // wider than the cell is not cut.
    row.ExRights = 1;
    // Swapping the two year flags moves the text from cell 18 to cell 19, as "20", and leaves cell
    // 18 unwritten.
    row.HighLastYear = 2;
    row.LowLastYear = 1;
    // kNoChange has no number to show, so it renders as a dash right-aligned in the cell's own
    // width: 6 for the change and 8 for the volume change.
    row.Change = kNoChange;
    row.VolumeChange = kNoChange;
    cells = updateRowCells(row, 1, t.view());
    QCOMPARE(cells.text[17], QByteArray("3"));
    QVERIFY(!cells.has(18));
    QCOMPARE(cells.text[19], QByteArray("20"));
    QCOMPARE(cells.text[11], QByteArray("    - "));
    QCOMPARE(cells.text[14], QByteArray("      - "));
    row.Change = -1234567;
    QCOMPARE(updateRowCells(row, 1, t.view()).text[11], QByteArray("-1234567"));
}

// A row counts as not traded when all four prices equal the previous close and the volume is zero.
// By day, an index (attribute 0) still shows its numbers. By week and month, every kind shows
// dashes. A single difference, such as volume 3 or previous close 490, keeps the numbers.
void TestCellTexts::noTrade_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("attribute");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("prevClose");
    QTest::addColumn<bool>("dashes");
    QTest::newRow("day, no trade") << 1 << 1 << 0 << 500 << true;
    QTest::newRow("day, an index shows numbers") << 1 << 0 << 0 << 500 << false;
    QTest::newRow("day, some volume") << 1 << 1 << 3 << 500 << false;
    QTest::newRow("day, moved from the previous close") << 1 << 1 << 0 << 490 << false;
    QTest::newRow("week, no trade") << 2 << 1 << 0 << 500 << true;
    QTest::newRow("week, an index too") << 2 << 0 << 0 << 500 << true;
    QTest::newRow("month, no trade") << 3 << 1 << 0 << 500 << true;
}

void TestCellTexts::noTrade()
{
    QFETCH(int, period);
    QFETCH(int, attribute);
    QFETCH(int, volume);
    QFETCH(int, prevClose);
    QFETCH(bool, dashes);
    Tables t;
    t.attributes[7203] = int8_t(attribute);
    RowValues row = tradedRow();
    // All four prices are set to 500, so only the volume and the previous close decide which case
    // applies.
    row.LastOpen = row.LastHigh = row.LastLow = row.LastClose = 500;
    row.PrevClose = prevClose;
    row.LastVolume = volume;
    const RowCells cells = updateRowCells(row, uint8_t(period), t.view());
    // Cells 7 to 12 are the four prices, the change and the volume. Either all of them get the
    // width-6 dash or none does.
    for (int cell = 7; cell <= 12; ++cell)
        QCOMPARE(cells.text[size_t(cell)] == QByteArray("    - "), dashes);
    QCOMPARE(cells.text[14] == QByteArray("      - "), dashes);
    // Written as usual either way.
    QCOMPARE(cells.text[0], QByteArray("12"));
    QCOMPARE(cells.text[1], QByteArray("   900"));
    QCOMPARE(cells.text[5], suite::cp932("大 "));
    QCOMPARE(cells.text[6], QByteArray("TOYOTA"));
    QCOMPARE(cells.text[13], suite::cp932("　千株"));
    QCOMPARE(cells.text[15], QByteArray("1"));
    QCOMPARE(cells.text[18], QByteArray("10"));
}

// The result is a position in Dates counted from the latest day at 0. Period 2 looks for the
// previous week's end and period 3 for the previous month's.
void TestCellTexts::findPeriodStart()
{
    market::DateTable dates = rowfix::dateTable(20050608); // a Wednesday
    // Previous week's Friday 2005-06-03 is three trading days back.
    QCOMPARE(FindPeriodStart(dates, 2), 3);
    // Previous month's last day, 2005-05-31.
    QCOMPARE(FindPeriodStart(dates, 3), rowfix::positionOf(dates.Dates.data(), 1000, 20050531));
    // The latest day is the previous week's date: 0.
    dates.Dates[0] = dates.weekDate(1);
    QCOMPARE(FindPeriodStart(dates, 2), 0);
    // Not among the day dates: the search ends at the week date's own entry.
    market::DateTable odd = rowfix::dateTable(20050608);
    odd.Dates[quor::kWeekDatesStart + 1] = 19990101;
    QCOMPARE(FindPeriodStart(odd, 2), quor::kWeekDatesStart + 1);
}

// The name cell holds at most 12 bytes and never splits a double-byte character. Eight two-byte
// characters (16 bytes) are cut to six (12 bytes).
void TestCellTexts::issueNameCut_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("short") << QByteArray("ABC") << QByteArray("ABC");
    QTest::newRow("cut at 12 bytes") << QByteArray("ABCDEFGHIJKLMNOPQRS") << QByteArray("ABCDEFGHIJKL");
    QTest::newRow("double-byte") << suite::cp932("日本電信電話株式") << suite::cp932("日本電信電話");
}

void TestCellTexts::issueNameCut()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, cell);
    Tables t;
    RowValues row = tradedRow();
    // Zeroing first keeps a name shorter than the field terminated. The copy is capped at 20
    // bytes.
    std::memset(row.IssueName, 0, sizeof row.IssueName);
    std::memcpy(row.IssueName, name.constData(), size_t(std::min<qsizetype>(name.size(), 20)));
    QCOMPARE(updateRowCells(row, 1, t.view()).text[6], cell);
}

// The code cell shows the four characters; a four-digit code as ever.
void TestCellTexts::codeCell_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("index") << 5 << QByteArray("0005");
    QTest::newRow("issue") << 7203 << QByteArray("7203");
    QTest::newRow("last four-digit") << 9999 << QByteArray("9999");
    QTest::newRow("letter last") << held("130A") << QByteArray("130A");
    QTest::newRow("letter second") << held("1A00") << QByteArray("1A00");
    QTest::newRow("first letter code") << quor::kFirstLetterCode << QByteArray("000A");
    QTest::newRow("last letter code") << quor::kCodeSpace - 1 << QByteArray("9Y99");
}

// Each code must round-trip: codeText gives the cell text, and cellCode reads that text back to
// the same number, across the whole range up to kCodeSpace - 1.
void TestCellTexts::codeCell()
{
    QFETCH(int, code);
    QFETCH(QByteArray, cell);
    QCOMPARE(codeText(code), cell);
    QCOMPARE(cellCode(cell), code);
}

// Only a cell's four characters are a code, read by the one parser.
void TestCellTexts::cellCodeReadsFourCharacters_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<int>("code"); // -1: none
    QTest::newRow("blanks around") << QByteArray(" 130A ") << held("130A");
    QTest::newRow("lower case") << QByteArray("130a") << -1;
    QTest::newRow("two letters") << QByteArray("9A7A") << -1;
    QTest::newRow("five characters") << QByteArray("130A0") << -1;
    QTest::newRow("beyond four digits") << QByteArray("10000") << -1;
    QTest::newRow("short number") << QByteArray("5") << -1;
    QTest::newRow("letter never used") << QByteArray("130B") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

// QTEST compares with the "code" column directly. Surrounding blanks are trimmed, but lower case,
// a fifth character, two letters, a short number and an unused letter all give -1.
void TestCellTexts::cellCodeReadsFourCharacters()
{
    QFETCH(QByteArray, cell);
    QTEST(cellCode(cell), "code");
}

QTEST_GUILESS_MAIN(TestCellTexts)
#include "tst_celltexts.moc"
