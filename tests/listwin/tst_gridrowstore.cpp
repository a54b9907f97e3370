// The grid's row store: cells at any column of a packed row, rows cut off and
// added, and texts decoded once per change.
#include <QTest>

#include "listwin/GridRowStore.h"

using listwin::GridRowStore;

class TstGridRowStore : public QObject {
    Q_OBJECT
private slots:
    // Cells written in any order keep their neighbours; the bytes are CP932.
    void cellsInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("left to right") << QList<int>{0, 4, 5, 17, 19};
        QTest::newRow("right to left") << QList<int>{19, 17, 5, 4, 0};
        QTest::newRow("stored cells first") << QList<int>{17, 19, 0, 5, 4};
    }
    void cellsInAnyOrder()
    {
        QFETCH(QList<int>, order);
        GridRowStore store;
        store.setRowCount(3);
        for (const int col : order)
            store.setCell(col, 1, "c" + QByteArray::number(col) + "\x81\xa1");
        for (const int col : order)
            QCOMPARE(store.cell(col, 1), "c" + QByteArray::number(col) + "\x81\xa1");
        for (const int col : {1, 2, 3, 6, 16, 18, 20, 200})
            QCOMPARE(store.cell(col, 1), QByteArray());
        QCOMPARE(store.cell(19, 0), QByteArray());
        QCOMPARE(store.cell(19, 2), QByteArray());
        QCOMPARE(store.text(19, 1), QStringView(u"c19■"));
    }

    // Changing a middle cell to a longer, shorter or empty text moves the
    // cells behind it and leaves them as they were.
    void middleCellChanges_data()
    {
        QTest::addColumn<QByteArray>("middle");
        QTest::newRow("longer") << QByteArray("a much longer text");
        QTest::newRow("shorter") << QByteArray("x");
        QTest::newRow("empty") << QByteArray();
    }
    void middleCellChanges()
    {
        QFETCH(QByteArray, middle);
        GridRowStore store;
        store.setRowCount(2);
        store.setCell(0, 1, "first");
        store.setCell(1, 1, "middle");
        store.setCell(2, 1, "last");
        QCOMPARE(store.text(2, 1), QStringView(u"last")); // decoded before the change
        QVERIFY(store.setCell(1, 1, middle));
        QCOMPARE(store.cell(0, 1), QByteArray("first"));
        QCOMPARE(store.cell(1, 1), middle);
        QCOMPARE(store.cell(2, 1), QByteArray("last"));
        QCOMPARE(store.text(0, 1), QStringView(u"first"));
        QCOMPARE(store.text(1, 1).toString(), QString::fromLatin1(middle));
        QCOMPARE(store.text(2, 1), QStringView(u"last"));
    }

    void outsideIsIgnored_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("row past the count") << 0 << 5;
        QTest::newRow("negative row") << 0 << -1;
        QTest::newRow("negative column") << -1 << 1;
        QTest::newRow("column past the limit") << GridRowStore::kMaxColumns << 1;
    }
    void outsideIsIgnored()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        GridRowStore store;
        store.setRowCount(5);
        QVERIFY(!store.setCell(col, row, "x"));
        QCOMPARE(store.cell(col, row), QByteArray());
        QCOMPARE(store.rowCount(), 5);
        QVERIFY(store.text(col, row).isEmpty());
    }

    // Rows cut off lose their cells: growing again gives empty rows.
    void shrinkDropsCellsAndGrowthIsEmpty()
    {
        GridRowStore store;
        store.setRowCount(10);
        for (int r = 0; r < 10; ++r)
            store.setCell(19, r, QByteArray::number(r));
        store.setRowCount(4);
        QCOMPARE(store.rowCount(), 4);
        QCOMPARE(store.cell(19, 3), QByteArray("3"));
        QCOMPARE(store.cell(19, 4), QByteArray());
        store.setRowCount(10);
        for (int r = 4; r < 10; ++r) {
            QCOMPARE(store.cell(19, r), QByteArray());
            QVERIFY(store.text(19, r).isEmpty());
        }
        store.clearRow(2);
        QCOMPARE(store.cell(19, 2), QByteArray());
        QCOMPARE(store.cell(19, 1), QByteArray("1"));
    }

    // CP932 as Windows has it: the wave dash of CP932 is U+FF5E, half-width
    // katakana stay half-width.
    void decodesCp932_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("kanji") << QByteArray("\x91\x4f\x93\xfa\x94\xe4") << QStringLiteral("前日比");
        QTest::newRow("half-width kana") << QByteArray("\xba\xb0\xc4\xde") << QStringLiteral("ｺｰﾄﾞ");
        QTest::newRow("wave") << QByteArray("1\x81\x60" "2") << QString::fromUtf16(u"1\uFF5E2");
    }
    void decodesCp932()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        GridRowStore store;
        store.setRowCount(2);
        store.setCell(3, 1, bytes);
        QCOMPARE(store.text(3, 1).toString(), text);
    }

    // A text is decoded when first asked for after a change, once; asking
    // again, writing the same bytes or changing another cell does not decode it.
    void decodedOncePerChange()
    {
        GridRowStore store;
        store.setRowCount(3);
        store.setCell(0, 1, "a");
        store.setCell(1, 1, "b");
        QCOMPARE(store.decodeCount(), 0);
        QCOMPARE(store.text(0, 1), QStringView(u"a"));
        QCOMPARE(store.decodeCount(), 2); // the row's two cells
        for (int i = 0; i < 5; ++i)
            QCOMPARE(store.text(1, 1), QStringView(u"b"));
        QCOMPARE(store.decodeCount(), 2);
        QVERIFY(!store.setCell(1, 1, "b"));
        QCOMPARE(store.text(1, 1), QStringView(u"b"));
        QCOMPARE(store.decodeCount(), 2);
        QVERIFY(store.setCell(1, 1, "c"));
        QCOMPARE(store.text(0, 1), QStringView(u"a"));
        QCOMPARE(store.text(1, 1), QStringView(u"c"));
        QCOMPARE(store.decodeCount(), 3); // only the changed cell
        store.setCell(1, 2, "other row");
        QCOMPARE(store.text(1, 1), QStringView(u"c"));
        QCOMPARE(store.decodeCount(), 3);
    }
};

QTEST_APPLESS_MAIN(TstGridRowStore)
#include "tst_gridrowstore.moc"
