// Every field of every record at the offset the suite's binary interface fixes.
#include <QtTest>

#include <cstddef>

#include "quor/records.h"

using namespace quor;

// Pins the records' binary layout: offsets compares each field's offsetof and sizes each record's
// sizeof with fixed numbers, so a change of field type, order or packing fails a named row.
class TestQuorStdRecords : public QObject {
    Q_OBJECT
private slots:
    void offsets_data();
    void offsets();
    void sizes_data();
    void sizes();
};

// Adds a row named like "IndexRecord.DataNo" holding the actual offset and the expected one.
#define FIELD(rec, field, expected) \
    QTest::newRow(#rec "." #field) << int(offsetof(rec, field)) << (expected)

// The gaps carry the element sizes: UserSeriesRecord.Count at 14000 follows 1000 bars of 14 bytes;
// BandBound1 spans 2 to 122, 120 bytes for 30 four-byte bounds; ListDirectory.Titles spans 2000 to
// 34000, 1000 titles of the 32 bytes ListFileInfo.Title has.
void TestQuorStdRecords::offsets_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    FIELD(IndexRecord, DataNo, 0);
    FIELD(IndexRecord, UnitDigit, 2);
    FIELD(IndexRecord, Reserved1, 3);
    FIELD(IndexRecord, UnitExponent, 4);
    FIELD(IndexRecord, PriceScale, 5);
    FIELD(IndexRecord, Reserved2, 6);
    FIELD(BarRecord, Open, 0);
    FIELD(BarRecord, High, 2);
    FIELD(BarRecord, Low, 4);
    FIELD(BarRecord, Close, 6);
    FIELD(BarRecord, Volume, 8);
    FIELD(BarRecord, AdjustRatio, 10);
    FIELD(UserSeriesRecord, Bars, 0);
    FIELD(UserSeriesRecord, Count, 14000);
    FIELD(DateTableRecord, Dates, 0);
    FIELD(AttributeRecord, Attributes, 0);
    FIELD(PriceLimitTable, BandCount1, 0);
    FIELD(PriceLimitTable, BandCount2, 1);
    FIELD(PriceLimitTable, BandBound1, 2);
    FIELD(PriceLimitTable, BandBound2, 122);
    FIELD(PriceLimitTable, BandWidth1, 242);
    FIELD(PriceLimitTable, BandWidth2, 362);
    FIELD(PriceLimitTable, SpecialCount, 482);
    FIELD(PriceLimitTable, SpecialCode, 484);
    FIELD(PriceLimitTable, SpecialWidth, 504);
    FIELD(ListFileInfo, Status, 0);
    FIELD(ListFileInfo, Title, 2);
    FIELD(ListFileInfo, Date, 34);
    FIELD(ListFileInfo, Count, 42);
    FIELD(ListDirectory, Numbers, 0);
    FIELD(ListDirectory, Titles, 2000);
    FIELD(ListDirectory, Dates, 34000);
    FIELD(ListDirectory, Counts, 42000);
    FIELD(ListDirectory, Total, 44000);
    FIELD(RegistrationRequest, ListNo, 0);
    FIELD(RegistrationRequest, Zero, 2);
    FIELD(RegistrationRequest, Codes, 34);
    FIELD(RegistrationRequest, Count, 10034);
}

void TestQuorStdRecords::offsets()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

// Sizes also catch trailing padding that offsets cannot: IndexRecord's last field sits at 6, so a
// size of 8 leaves it 2 bytes, and UserSeriesRecord's 14002 leaves Count 2 bytes.
void TestQuorStdRecords::sizes_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    QTest::newRow("IndexRecord") << int(sizeof(IndexRecord)) << 8;
    QTest::newRow("BarRecord") << int(sizeof(BarRecord)) << 14;
    QTest::newRow("UserSeriesRecord") << int(sizeof(UserSeriesRecord)) << 14002;
    QTest::newRow("DateTableRecord") << int(sizeof(DateTableRecord)) << 7600;
    QTest::newRow("AttributeRecord") << int(sizeof(AttributeRecord)) << 10000;
    QTest::newRow("PriceLimitTable") << int(sizeof(PriceLimitTable)) << 524;
    QTest::newRow("ListFileInfo") << int(sizeof(ListFileInfo)) << 44;
    QTest::newRow("ListDirectory") << int(sizeof(ListDirectory)) << 44002;
    QTest::newRow("RegistrationRequest") << int(sizeof(RegistrationRequest)) << 10036;
}

void TestQuorStdRecords::sizes()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestQuorStdRecords)
#include "tst_QuorStdRecords.moc"
