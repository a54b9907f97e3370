// Jump by typing: the code the typed characters make and the row it lands on.
#include <QTest>

#include "listwin/TypedCode.h"
#include "quor/issuecode.h"

using namespace listwin;

namespace {

// The number a code is held as ("130A" -> 14371).
int held(const char* text)
{
    // The number a code is held as is taken from parseIssueCode rather than written out, so the
    // expectations follow its encoding.
    return quor::parseIssueCode(text).code;
}

} // namespace

class TstTypedCode : public QObject {
    Q_OBJECT
private slots:
    // Each row types its keys at the given times. code is what append returns for the last key, or
    // -1 when that key is not taken.
    void typed_data()
    {
        QTest::addColumn<QByteArray>("keys");   // characters typed in order
        QTest::addColumn<QList<int>>("times");  // ms of each key
        QTest::addColumn<int>("code");          // of the last key taken
        QTest::addColumn<bool>("lastTaken");
        QTest::newRow("four digits") << QByteArray("7203") << QList<int>{0, 100, 200, 300} << 7203 << true;
        // Missing places are padded with zeros: "72" gives 7200. A pause of exactly 1000 ms
        // continues the code, while 1001 ms starts over, so "2" alone gives 2000.
        QTest::newRow("a second's pause is still one code") << QByteArray("72") << QList<int>{0, 1000} << 7200 << true;
        QTest::newRow("a longer pause starts over") << QByteArray("72") << QList<int>{0, 1001} << 2000 << true;
        // A fifth digit begins a new code: "5" gives 5000.
        QTest::newRow("a fifth digit starts over") << QByteArray("72035") << QList<int>{0, 1, 2, 3, 4} << 5000 << true;
        // A leading zero keeps its place: "01" is 0100, held as 100.
        QTest::newRow("leading zero") << QByteArray("01") << QList<int>{0, 1} << 100 << true;
        QTest::newRow("one digit") << QByteArray("7") << QList<int>{0} << 7000 << true;
        QTest::newRow("letter at the fourth place") << QByteArray("130A") << QList<int>{0, 1, 2, 3} << held("130A") << true;
        // A letter at the second place is padded like digits, to "1A00".
        QTest::newRow("letter at the second place") << QByteArray("1A") << QList<int>{0, 1} << held("1A00") << true;
        QTest::newRow("both places") << QByteArray("1A05") << QList<int>{0, 1, 2, 3} << held("1A05") << true;
        QTest::newRow("lower case as its capital") << QByteArray("130a") << QList<int>{0, 1, 2, 3} << held("130A") << true;
        // A letter is taken only at the second or fourth place, one per code, and not every
        // letter: B is refused where C is taken.
        QTest::newRow("letter first is not taken") << QByteArray("A") << QList<int>{0} << -1 << false;
        QTest::newRow("letter third is not taken") << QByteArray("13A") << QList<int>{0, 1, 2} << -1 << false;
        QTest::newRow("B is no code letter") << QByteArray("130B") << QList<int>{0, 1, 2, 3} << -1 << false;
        QTest::newRow("a second letter is not taken") << QByteArray("1A0A") << QList<int>{0, 1, 2, 3} << -1 << false;
        // After the 1998 ms pause, "A" begins a new code at the first place, where no letter goes.
        QTest::newRow("a letter after a pause is not taken") << QByteArray("13A") << QList<int>{0, 1, 2000} << -1 << false;
    }
    void typed()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QList<int>, times);
        QFETCH(int, code);
        QFETCH(bool, lastTaken);
        TypedCode typed;
        // Every row types at least one key, so this -1 is always overwritten.
        int last = -1;
        for (int i = 0; i < keys.size(); ++i)
            last = typed.append(keys[i], times[i]);
        QCOMPARE(last, code);
        QCOMPARE(last >= 0, lastTaken);
    }

    // A character not taken leaves what was typed: the next one goes on from it.
    void notTakenLeavesTheCode()
    {
        TypedCode typed;
        typed.append('1', 0);
        typed.append('3', 1);
        QCOMPARE(typed.append('0', 2), 1300);
        // The refused 'B' leaves "130" in place, so 'C' completes "130C".
        QCOMPARE(typed.append('B', 3), -1);
        QCOMPARE(typed.append('C', 4), held("130C"));
        QCOMPARE(typed.append('A', 5), -1); // past four: a new code, where no letter goes
        QCOMPARE(typed.append('9', 6), 9000);
    }

    void clearStartsOver()
    {
        TypedCode typed;
        typed.append('7', 0);
        typed.clear();
        QVERIFY(typed.isEmpty());
        QCOMPARE(typed.append('3', 1), 3000);
    }

    // rowForCode gives the row holding the code, or else the row with the smallest code above it,
    // and 0 when no code is at or above it. Row 0 and empty cells never match.
    void rows_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("row");
        // Rows 1..5: 1301, (empty), 6758, 7203, 9984.
        QTest::newRow("exact") << 7203 << 4;
        QTest::newRow("next code above") << 7000 << 4;
        QTest::newRow("below the first") << 1 << 1;
        QTest::newRow("above the last") << 9990 << 0;
        QTest::newRow("the last") << 9984 << 5;
    }
    void rows()
    {
        QFETCH(int, code);
        const QList<QByteArray> cells{"", "1301", "", "6758", "7203", "9984"};
        // The lambda returns each row's cell, so the lookup needs no real list.
        QTEST(rowForCode(code, 6, [&cells](int r) { return cells[r]; }), "row");
    }

    void rowsNeedNotBeSorted()
    {
        const QList<QByteArray> cells{"", "9984", "7203", "1301"};
        // 2000 lies below 7203 (row 2) and 9984 (row 1); 7203 is the smaller of the two, so row 2.
        QCOMPARE(rowForCode(2000, 4, [&cells](int r) { return cells[r]; }), 2);
    }

    // Codes with letters among four-digit ones: the next code is the next in
    // code order (130A between 1309 and 1310), whatever number it is held as.
    void rowsInCodeOrder_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("row");
        // Rows 1..6: 1309, 130A, 130C, 1310, 1A00, 2000.
        QTest::newRow("130A") << QByteArray("130A") << 2;
        QTest::newRow("130C") << QByteArray("130C") << 3;
        QTest::newRow("130D: the next, 1310") << QByteArray("130D") << 4;
        // "13" is 1300, and the next code in code order is 1309.
        QTest::newRow("13") << QByteArray("13") << 1;
        QTest::newRow("131") << QByteArray("131") << 4;
        QTest::newRow("1A") << QByteArray("1A") << 5;
        // "19" is 1900. Codes with a letter at the second place come after every all-digit code
        // with the same first digit, so the next is 1A00.
        QTest::newRow("19: after the digits, before 1A00") << QByteArray("19") << 5;
        QTest::newRow("2") << QByteArray("2") << 6;
    }
    void rowsInCodeOrder()
    {
        QFETCH(QByteArray, typed);
        const QList<QByteArray> cells{"", "1309", "130A", "130C", "1310", "1A00", "2000"};
        TypedCode code;
        int held = -1;
        // Every key comes at time 0, so no pause splits the typed code.
        for (char c : typed)
            held = code.append(c, 0);
        QVERIFY(held >= 0);
        QTEST(rowForCode(held, int(cells.size()), [&cells](int r) { return cells[r]; }), "row");
    }
};

QTEST_MAIN(TstTypedCode)
#include "tst_typedcode.moc"
