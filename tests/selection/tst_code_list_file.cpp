/*
 * Checks the selection module's list-file helpers with Qt Test: number padding, list paths under a
 * data folder, four-byte code records, header dates, and the readers for selection results and
 * registered lists. Each data-driven slot pairs a _data function that builds rows with a body that
 * fetches one row at a time. File cases write bytes into the shared temporary folder with
 * writeFile, then compare the returned ListFileStatus and the codes read. Cases that plant a FIFO
 * or a folder make their own temporary folder, so neither lands in the shared one.
 */
#include <QTemporaryDir>
#include <algorithm>
#include <QtTest>

#include "ListFileWriter.h"
#include "selection/CodeListFile.h"
#include "selection/SiblingPaths.h"
#include "tests/support/BoundedFifoCall.h"

using namespace selection;
using namespace selectiontest;

// Registering std::vector<int> as a metatype lets it serve as an addColumn type and be read back
// with QFETCH.
Q_DECLARE_METATYPE(std::vector<int>)

class TestCodeListFile : public QObject {
    Q_OBJECT
private:
    // One temporary folder for the whole test object; rows of one slot write the same file name
    // again before each read.
    QTemporaryDir dir;
    // Builds a path inside dir from a Latin-1 file name.
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void zeroPad_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("7") << 7 << QByteArray("007");
        QTest::newRow("0") << 0 << QByteArray("000");
        QTest::newRow("42") << 42 << QByteArray("042");
        QTest::newRow("999") << 999 << QByteArray("999");
        // The width is a minimum: 1234 at width 3 keeps all four digits and is not cut.
        QTest::newRow("1234 keeps its digits") << 1234 << QByteArray("1234");
    }
    void zeroPad()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, text);
        QCOMPARE(ZeroPadNumber(number, 3), text);
    }

    void paths()
    {
        QCOMPARE(selectionResultPath("/d", "007"), QByteArray("/d/RESULT/K31/PCSEL007.COD"));
        // A trailing slash on the folder gives no doubled slash in the result.
        QCOMPARE(holdingsListPath("/d/", "012"), QByteArray("/d/REGISTRY/K38/MEICODE.012"));
        QCOMPARE(registrationListPath("/d", "007"), QByteArray("/d/REGISTRY/K39/CREGIST.007"));
        QCOMPARE(recommendedListPath("/d", 1, 1, 2), QByteArray("/d/RESULT/K37/K7SUID12.COD"));
        QCOMPARE(recommendedListPath("/d", 10, 7, 5), QByteArray("/d/RESULT/K37/K7B30M105.COD"));
        // An 8 as the third argument yields an empty path instead of a file name.
        QVERIFY(recommendedListPath("/d", 1, 8, 1).isEmpty());
    }

    // An empty data folder roots the lists as it roots the market files.
    void pathsOfAnEmptyDataFolderAreRooted_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        // An empty folder gives a path starting with "/", not a relative one.
        QTest::newRow("selection result") << selectionResultPath("", "007") << QByteArray("/RESULT/K31/PCSEL007.COD");
        QTest::newRow("holdings") << holdingsListPath("", "012") << QByteArray("/REGISTRY/K38/MEICODE.012");
        QTest::newRow("registration") << registrationListPath("", "007") << QByteArray("/REGISTRY/K39/CREGIST.007");
        QTest::newRow("recommended") << recommendedListPath("", 1, 1, 2) << QByteArray("/RESULT/K37/K7SUID12.COD");
    }
    void pathsOfAnEmptyDataFolderAreRooted()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);
        QCOMPARE(path, expected);
    }

    void record_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("code");
        QTest::newRow("7203") << QByteArray("7203") << 7203;
        QTest::newRow("0000") << QByteArray("0000") << 0;
        QTest::newRow("9999") << QByteArray("9999") << 9999;
        // A record is four bytes, and any blank, sign, letter or zero byte among them rejects it;
        // -1 in the table stands for no parsed value.
        QTest::newRow("blank") << QByteArray(" 720") << -1;
        QTest::newRow("sign") << QByteArray("-720") << -1;
        QTest::newRow("letter") << QByteArray("72A3") << -1;
        // The explicit length 4 keeps the embedded zero byte; without it the literal would end at
        // "72".
        QTest::newRow("zero byte") << QByteArray("72\0003", 4) << -1;
    }
    void record()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, code);
        const auto parsed = parseCodeRecord(record.constData());
        // An empty result maps to -1 so it can be compared with the int column.
        QCOMPARE(parsed ? int(*parsed) : -1, code);
    }

    // Issue-selection results read past a "9999" record; a damaged file sets nothing.
    void selectionResult_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::vector<int>>("codes");
        // A 9999 record is skipped, not a stop: 1301, 9999, 7203 sets both 1301 and 7203.
        QTest::newRow("plain") << records({1301, 7203}) << int(ListFileStatus::Read)
                               << std::vector<int>{1301, 7203};
        QTest::newRow("past 9999") << records({1301, 9999, 7203}) << int(ListFileStatus::Read)
                                   << std::vector<int>{1301, 7203};
        // An empty selection result still counts as Read with no codes, unlike an empty registered
        // list.
        QTest::newRow("empty") << QByteArray() << int(ListFileStatus::Read) << std::vector<int>{};
        // Two stray bytes leave a partial record, so the file is Damaged and even its complete
        // records set no code.
        QTest::newRow("ends inside a record") << records({1301, 7203}) + "72"
                                              << int(ListFileStatus::Damaged) << std::vector<int>{};
        QTest::newRow("record not a code") << records({1301}) + "ABCD" + records({7203})
                                           << int(ListFileStatus::Damaged) << std::vector<int>{};
    }
    void selectionResult()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(std::vector<int>, codes);
        QVERIFY(writeFile(file("PCSEL001.COD"), bytes));
        std::array<uint8_t, quor::kCodeSpace> mask{};
        // The preset entry shows the reader adds to the mask without clearing it, on Read and on
        // Damaged alike.
        mask[5] = 1; // an earlier entry is kept
        QCOMPARE(int(readSelectionResultFile(file("PCSEL001.COD"), mask)), status);
        std::vector<int> set;
        // Codes are gathered by index, so the expected vectors are listed in ascending order; the
        // preset index 5 is left out.
        for (int c = 0; c < quor::kCodeSpace; ++c)
            if (mask[c] && c != 5)
                set.push_back(c);
        QCOMPARE(set, codes);
        QCOMPARE(mask[5], uint8_t(1));
    }

    void missing()
    {
        std::array<uint8_t, quor::kCodeSpace> mask{};
        QCOMPARE(readSelectionResultFile(file("none.COD"), mask), ListFileStatus::Missing);
        // The vector starts non-empty so the check proves a missing registered list clears it.
        std::vector<uint16_t> codes{1};
        QCOMPARE(readRegisteredListFile(file("none"), codes, 10), ListFileStatus::Missing);
        QVERIFY(codes.empty());
    }

    // A FIFO (or a link to one) in place of a list file would block the OK step
    // in open(): it is a damaged list, read without waiting.
    void fifoIsDamaged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("PCSEL FIFO") << "PCSEL001.COD" << false;
        QTest::newRow("PCSEL link to a FIFO") << "PCSEL002.COD" << true;
        QTest::newRow("CREGIST FIFO") << "CREGIST.001" << false;
        QTest::newRow("MEICODE link to a FIFO") << "MEICODE.001" << true;
    }
    void fifoIsDamaged()
    {
        QFETCH(QString, name);
        QFETCH(bool, throughLink);
        const bool selection = name.startsWith("PCSEL");
        const QTemporaryDir own; // no FIFO is left where other tests write their lists
        QVERIFY(own.isValid());
        const QString listPath = own.filePath(name);
        // With throughLink the FIFO sits at the list name plus ".fifo", and the list path is a
        // symbolic link to it.
        const QString fifo = throughLink ? listPath + ".fifo" : listPath;
        QVERIFY(testsupport::makeFifo(fifo));
        if (throughLink)
            QVERIFY(QFile::link(fifo, listPath));
        std::array<uint8_t, quor::kCodeSpace> mask{};
        std::vector<uint16_t> codes{1};
        // Status starts as Read, so the Damaged check can only pass if the lambda assigned a new
        // value.
        ListFileStatus status = ListFileStatus::Read;
        // The read runs inside the lambda handed to returnsWithoutBlocking together with the FIFO
        // path.
        QVERIFY(testsupport::returnsWithoutBlocking(
            [&] {
                status = selection ? readSelectionResultFile(listPath, mask)
                                   : readRegisteredListFile(listPath, codes, 10);
            },
            fifo));
        QCOMPARE(status, ListFileStatus::Damaged);
        QCOMPARE(std::count(mask.begin(), mask.end(), uint8_t(1)), std::ptrdiff_t(0));
        // A selection read leaves codes at its one starting entry; a registered read empties it,
        // even when damaged.
        QCOMPARE(codes.size(), selection ? std::size_t(1) : std::size_t(0));
    }

    void folderIsDamaged()
    {
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        // A folder bearing a list file's name is Damaged, not Missing.
        QVERIFY(QDir().mkpath(own.filePath("CREGIST.002")));
        std::vector<uint16_t> codes;
        QCOMPARE(readRegisteredListFile(own.filePath("CREGIST.002"), codes, 10), ListFileStatus::Damaged);
    }

    // Holdings and registration lists: a header, records up to the "9999" marker.
    void registeredList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::vector<int>>("codes");
        // header() gives a 32-byte block, as headerDate checks; a bare "LIST" is too short.
        const QByteArray h = header("LIST");
        QTest::newRow("stops at 9999") << h + records({7203, 1301, 9999, 6758})
                                       << int(ListFileStatus::Read) << std::vector<int>{7203, 1301};
        QTest::newRow("no marker") << h + records({7203, 7203}) << int(ListFileStatus::Read)
                                   << std::vector<int>{7203, 7203};
        QTest::newRow("header only") << h << int(ListFileStatus::Read) << std::vector<int>{};
        QTest::newRow("short header") << QByteArray("LIST") << int(ListFileStatus::Damaged)
                                      << std::vector<int>{};
        // An empty registered list is Damaged because it lacks the header.
        QTest::newRow("empty file") << QByteArray() << int(ListFileStatus::Damaged) << std::vector<int>{};
        QTest::newRow("ends inside a record") << h + records({7203}) + "13"
                                              << int(ListFileStatus::Damaged) << std::vector<int>{};
        // Bytes after the 9999 marker are never parsed, so they cannot damage the list.
        QTest::newRow("damage after the marker is not read")
            << h + records({7203, 9999}) + "xx" << int(ListFileStatus::Read) << std::vector<int>{7203};
        QTest::newRow("record not a code") << h + records({7203}) + "7 03" << int(ListFileStatus::Damaged)
                                           << std::vector<int>{};
        // Three codes over a limit of two give TooLarge and keep none of them; exactly two
        // followed by the marker read normally.
        QTest::newRow("three codes, two allowed") << h + records({1, 2, 3}) << int(ListFileStatus::TooLarge)
                                               << std::vector<int>{};
        QTest::newRow("two codes, two allowed") << h + records({1, 2, 9999}) << int(ListFileStatus::Read)
                                       << std::vector<int>{1, 2};
    }
    void registeredList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(std::vector<int>, codes);
        QVERIFY(writeFile(file("CREGIST.001"), bytes));
        std::vector<uint16_t> read;
        // The limit comes from the row tag: any tag containing "two", including "three codes, two
        // allowed", gets 2, and every other row gets 10000.
        const std::size_t maxCodes = QByteArray(QTest::currentDataTag()).contains("two") ? 2 : 10000;
        QCOMPARE(int(readRegisteredListFile(file("CREGIST.001"), read, maxCodes)), status);
        QCOMPARE(std::vector<int>(read.begin(), read.end()), codes);
    }

    void headerDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("date");
        QTest::newRow("plain") << header("20240105") << 20240105;
        // Leading tab and space, trailing CR LF and zero padding to 32 bytes are all skipped
        // around the digits.
        QTest::newRow("blanks and controls") << QByteArray("\t 20240105\r\n").leftJustified(32, '\0')
                                             << 20240105;
        QTest::newRow("not a number") << header("2024-01-05") << -1;
        QTest::newRow("blank") << header("") << -1;
        // Twelve digits are rejected even though every byte is a digit.
        QTest::newRow("too long") << header("123456789012") << -1;
    }
    void headerDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, date);
        // parseHeaderDate takes only a pointer, so each row must really hold the full 32 bytes it
        // reads.
        QCOMPARE(text.size(), 32);
        const auto parsed = parseHeaderDate(text.constData());
        QCOMPARE(parsed ? *parsed : -1, date);
    }
};

// The Q_OBJECT class lives in this .cpp, so its moc output is included here; the GUI-less main
// needs no display.
QTEST_GUILESS_MAIN(TestCodeListFile)
#include "tst_code_list_file.moc"
