/*
 * Checks how the membership files under Data become code tables. parseMarketRecord reads one
 * four-byte record as a code or skips it. applyMarketRecords walks the records up to an end record
 * and sets or clears entries depending on a tag. ReadMarketFile applies one file from the folder,
 * and LoadMarketTables clears every table and reads all files in a fixed order, so that later
 * clearing reads settle codes listed in two markets. Each test starts from an empty Data folder
 * made by init.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "MembershipFiles.h"
#include "market/MarketFiles.h"
#include "quor/issuecode.h"
#include "tests/support/BoundedFifoCall.h"

using market::CodeTable;
using market::MarketTables;

namespace {

// Entries are 0 or 1, so the sum is the number of members.
int memberCount(const CodeTable& table)
{
    int n = 0;
    for (uint8_t v : table)
        n += v;
    return n;
}

QByteArray records(std::initializer_list<const char*> codes)
{
    QByteArray out;
    for (const char* c : codes)
        out += c;
    return out;
}

} // namespace

class TestMarketFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    void writeFile(const char* name, const QByteArray& contents)
    {
        QFile f(dir_.path() + QStringLiteral("/Data/") + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(contents), contents.size());
    }

private slots:
    // Qt runs init before every test function. The whole temporary folder is removed and Data made
    // again, so files from one test never reach the next.
    void init()
    {
        QVERIFY(dir_.isValid());
        QDir(dir_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir_.path() + QStringLiteral("/Data")));
    }

    void parseRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("code"); // -1 = skipped
        QTest::newRow("index code") << QByteArray("0000") << 0;
        QTest::newRow("issue") << QByteArray("7203") << 7203;
        QTest::newRow("last issue") << QByteArray("9998") << 9998;
        // 9999 still parses as a code; only applying the records treats it as the end of the list.
        QTest::newRow("end mark") << QByteArray("9999") << 9999;
        QTest::newRow("minus sign") << QByteArray("-123") << -1;
        QTest::newRow("plus sign") << QByteArray("+123") << -1;
        QTest::newRow("trailing blank") << QByteArray("123 ") << -1;
        QTest::newRow("leading blank") << QByteArray(" 123") << -1;
        QTest::newRow("letters") << QByteArray("12AB") << -1;
        QTest::newRow("line end") << QByteArray("123\n") << -1;
        // The explicit length keeps the zero byte inside the record instead of ending the string
        // at it.
        QTest::newRow("zero byte") << QByteArray("12\0" "4", 4) << -1;
        // One capital letter at the second or fourth place is accepted. A lower-case letter, or
        // letters at both places, makes the record skipped.
        QTest::newRow("a letter at the end") << QByteArray("130A") << quor::parseIssueCode("130A").code;
        QTest::newRow("a letter second") << QByteArray("1A00") << quor::parseIssueCode("1A00").code;
        QTest::newRow("a lower-case letter") << QByteArray("130a") << -1;
        QTest::newRow("letters at both places") << QByteArray("1A0A") << -1;
    }
    void parseRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, code);
        const std::optional<int> got = market::parseMarketRecord(record.constData());
        QCOMPARE(got.value_or(-1), code);
    }

    void applyRecords_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QList<int>>("members");
        QTest::newRow("empty file") << QByteArray() << QList<int>{};
        QTest::newRow("first record ends the list") << records({"9999", "1301"}) << QList<int>{};
        // Ten bytes hold two whole records. The two bytes left over are not read as a record.
        QTest::newRow("two records and a 2-byte remainder")
            << QByteArray("1301133299") << QList<int>{1301, 1332};
        // Reading stops at the end record, so 7203 after it is not applied.
        QTest::newRow("nothing behind the end record counts")
            << records({"1301", "9999", "7203"}) << QList<int>{1301};
        QTest::newRow("a bad record is skipped, the rest counts")
            << records({"1301", "12AB", "-001", "7203"}) << QList<int>{1301, 7203};
        // Code 0 counts like any other member, and so does 9998, the highest code below the end
        // mark.
        QTest::newRow("code 0 and 9998 are members") << records({"0000", "9998"}) << QList<int>{0, 9998};
        QTest::newRow("codes with letters are members")
            << records({"130A", "1A00", "1A0A", "9999"})
            << QList<int>{quor::parseIssueCode("130A").code, quor::parseIssueCode("1A00").code};
    }
    void applyRecords()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QList<int>, members);
        CodeTable table{};
        // Tag 1 sets entries, as tagDecidesSetOrClear shows.
        market::applyMarketRecords(contents, 1, table);
        QCOMPARE(memberCount(table), int(members.size()));
        for (int code : members)
            QCOMPARE(int(table[code]), 1);
    }

    void tagDecidesSetOrClear_data()
    {
        QTest::addColumn<int>("tag");
        // Tags 11 and 12 clear the entries named in the records; the other tags tried here set
        // them.
        QTest::addColumn<int>("entry"); // entry 1301 after applying to a table holding 1
        QTest::newRow("tag 1 sets") << 1 << 1;
        QTest::newRow("tag 10 sets") << 10 << 1;
        QTest::newRow("tag 11 clears") << 11 << 0;
        QTest::newRow("tag 12 clears") << 12 << 0;
        QTest::newRow("tag 255 sets") << 255 << 1;
    }
    void tagDecidesSetOrClear()
    {
        QFETCH(int, tag);
        QFETCH(int, entry);
        CodeTable table{};
        table[1301] = 1;
        table[1332] = 0;
        market::applyMarketRecords(records({"1301", "1332"}), tag, table);
        QCOMPARE(int(table[1301]), entry);
        QCOMPARE(int(table[1332]), entry);
    }

    void only8000BytesCount()
    {
        // 2250 records without an end record, 9000 bytes: the first 2000 count.
        QByteArray contents;
        // Codes 1000 to 3249, each written as four digits. After 8000 bytes, that is 2000 records,
        // codes 2999 and below have been read and 3000 onward are not.
        for (int i = 0; i < 2250; ++i)
            contents += QByteArray::number(1000 + i).rightJustified(4, '0');
        QCOMPARE(contents.size(), 9000);
        writeFile("GAIKOK.DAT", contents);
        CodeTable table{};
        market::ReadMarketFile(dir_.path(), "GAIKOK.DAT", 10, table);
        QCOMPARE(memberCount(table), 2000);
        QCOMPARE(int(table[2999]), 1);
        QCOMPARE(int(table[3000]), 0);
    }

    // The membership files as the importer writes them read back whole, the
    // codes with letters among them.
    void writtenMembershipReadsBack()
    {
        // 13 is written as "0013" and read back as 13. The importer's bytes end with the end
        // record 9999.
        const QList<int> members{7203, quor::parseIssueCode("130A").code, 13, quor::parseIssueCode("1A00").code};
        const std::vector<uint16_t> codes(members.begin(), members.end());
        const std::string bytes = marketfiles::membershipBytes(codes);
        QCOMPARE(QByteArray::fromStdString(bytes), QByteArray("7203130A00131A009999"));
        writeFile("MOTHERS.DAT", QByteArray::fromStdString(bytes));
        CodeTable table{};
        market::ReadMarketFile(dir_.path(), "MOTHERS.DAT", 5, table);
        QCOMPARE(memberCount(table), int(members.size()));
        for (int code : members)
            QCOMPARE(int(table[code]), 1);
    }

    // A missing file neither adds nor clears anything, so the entry set beforehand survives.
    void missingFileLeavesTable()
    {
        CodeTable table{};
        table[4000] = 1;
        market::ReadMarketFile(dir_.path(), "NOSUCH.DAT", 1, table);
        QCOMPARE(memberCount(table), 1);
    }

    // A FIFO (or a link to one) in place of a membership file would block the
    // start in open(): it is skipped like a missing file, and the other files
    // still count.
    void fifoIsSkipped_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false;
        QTest::newRow("link to a FIFO") << true;
    }
    void fifoIsSkipped()
    {
        QFETCH(bool, throughLink);
        const QString data = dir_.path() + QStringLiteral("/Data/");
        const QString fifo = data + (throughLink ? QStringLiteral("elsewhere.fifo") : QStringLiteral("TOSYO1A.DAT"));
        // In the link case the FIFO lies under another name and TOSYO1A.DAT points to it.
        QVERIFY(testsupport::makeFifo(fifo));
        if (throughLink)
            QVERIFY(QFile::link(fifo, data + QStringLiteral("TOSYO1A.DAT")));
        writeFile("TOSYO1B.DAT", records({"6758", "9999"}));
        MarketTables tables;
        QVERIFY(testsupport::returnsWithoutBlocking([&] { market::LoadMarketTables(dir_.path(), tables); }, fifo));
        // TOSYO1B.DAT still adds 6758 to Tosyo1Table, and the FIFO adds nothing.
        QCOMPARE(memberCount(tables.Tosyo1Table), 1);
        QCOMPARE(tables.Tosyo1Table[6758], uint8_t(1));
    }

    void folderInPlaceOfAFileIsSkipped()
    {
        // A folder named like the file gives no members.
        QVERIFY(QDir().mkpath(dir_.path() + QStringLiteral("/Data/TOSYO1A.DAT")));
        CodeTable table{};
        market::ReadMarketFile(dir_.path(), "TOSYO1A.DAT", 1, table);
        QCOMPARE(memberCount(table), 0);
    }

    void loadResolvesOverlaps()
    {
        writeFile("TOSYO1A.DAT", records({"7203", "9999"}));
        // TOSYO1B.DAT has no end record, and its one record still counts.
        writeFile("TOSYO1B.DAT", records({"6758"}));
        writeFile("TOSYO1C.DAT", records({"8306", "9999"}));
        writeFile("TOSYO2.DAT", records({"4751", "1400", "9999"}));
        writeFile("MOTHERS.DAT", records({"4751", "9999"}));
        writeFile("DAISYO.DAT", records({"2222", "3333", "9999"}));
        writeFile("NASDAQJ.DAT", records({"3333", "9999"}));
        writeFile("MEISYO.DAT", records({"5555", "9999"}));
        writeFile("GAIKOK.DAT", records({"9990", "9999"}));
        writeFile("TOSHIN.DAT", records({"7203", "9999"}));
        // TENTOU.DAT is missing.

        MarketTables tables;
        // A stale entry. LoadMarketTables clears the tables before reading, and TENTOU.DAT is
        // missing, so the entry has to disappear.
        tables.TentouTable[1234] = 1; // a stale entry: loading starts from clear tables
        market::LoadMarketTables(dir_.path(), tables);

        QCOMPARE(int(tables.Tosyo1Table[7203]), 1);
        QCOMPARE(int(tables.Tosyo1Table[6758]), 1);
        QCOMPARE(int(tables.Tosyo1Table[8306]), 1);
        QCOMPARE(memberCount(tables.Tosyo1Table), 3);
        // 4751 is listed in both TOSYO2 and MOTHERS and stays only in MothersTable. Likewise 3333
        // stays only in NasdaqjTable.
        QCOMPARE(int(tables.Tosyo2Table[4751]), 0);
        QCOMPARE(int(tables.MothersTable[4751]), 1);
        QCOMPARE(int(tables.Tosyo2Table[1400]), 1);
        QCOMPARE(int(tables.DaisyoTable[3333]), 0);
        QCOMPARE(int(tables.NasdaqjTable[3333]), 1);
        QCOMPARE(int(tables.DaisyoTable[2222]), 1);
        QCOMPARE(int(tables.MeisyoTable[5555]), 1);
        QCOMPARE(int(tables.GaikokTable[9990]), 1);
        // 7203 is in both Tosyo1Table and ToshinTable: no clearing read sits between those two
        // files.
        QCOMPARE(int(tables.ToshinTable[7203]), 1);
        QCOMPARE(memberCount(tables.TentouTable), 0);
    }

    void clearingIsLastEvenWhenSetFilesComeLater()
    {
        // MOTHERS.DAT is read to set MothersTable before TOSYO2.DAT could set
        // 4751 again: the clearing reading of step 12 comes after both.
        writeFile("TOSYO2.DAT", records({"4751"}));
        // Neither file has an end record, so each list ends with the file.
        writeFile("MOTHERS.DAT", records({"4751"}));
        MarketTables tables;
        market::LoadMarketTables(dir_.path(), tables);
        QCOMPARE(int(tables.Tosyo2Table[4751]), 0);
        QCOMPARE(int(tables.MothersTable[4751]), 1);
    }
};

QTEST_GUILESS_MAIN(TestMarketFiles)
#include "tst_MarketFiles.moc"
