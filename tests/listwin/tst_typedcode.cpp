// Jump by typing: the code the digits make and the row it lands on.
#include <QTest>

#include "listwin/TypedCode.h"

using namespace listwin;

class TstTypedCode : public QObject {
    Q_OBJECT
private slots:
    void digits_data()
    {
        QTest::addColumn<QByteArray>("keys");   // digits typed in order
        QTest::addColumn<QList<int>>("times");  // ms of each key
        QTest::addColumn<int>("code");
        QTest::newRow("four digits") << QByteArray("7203") << QList<int>{0, 100, 200, 300} << 7203;
        QTest::newRow("a second's pause is still one code") << QByteArray("72") << QList<int>{0, 1000} << 7200;
        QTest::newRow("a longer pause starts over") << QByteArray("72") << QList<int>{0, 1001} << 2000;
        QTest::newRow("a fifth digit starts over") << QByteArray("72035") << QList<int>{0, 1, 2, 3, 4} << 5000;
        QTest::newRow("leading zero") << QByteArray("01") << QList<int>{0, 1} << 100;
        QTest::newRow("one digit") << QByteArray("7") << QList<int>{0} << 7000;
    }
    void digits()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QList<int>, times);
        TypedCode typed;
        int code = -1;
        for (int i = 0; i < keys.size(); ++i)
            code = typed.append(keys[i], times[i]);
        QTEST(code, "code");
    }

    void clearStartsOver()
    {
        TypedCode typed;
        typed.append('7', 0);
        typed.clear();
        QVERIFY(typed.isEmpty());
        QCOMPARE(typed.append('3', 1), 3000);
    }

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
        QTEST(rowForCode(code, 6, [&cells](int r) { return cells[r]; }), "row");
    }

    void rowsNeedNotBeSorted()
    {
        const QList<QByteArray> cells{"", "9984", "7203", "1301"};
        QCOMPARE(rowForCode(2000, 4, [&cells](int r) { return cells[r]; }), 2);
    }
};

QTEST_MAIN(TstTypedCode)
#include "tst_typedcode.moc"
