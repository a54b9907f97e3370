/*
 * Tests the message texts of the quormsg library. errorCodeText gives a code's own wording, or
 * nothing for an unknown code. errorMessageText builds the whole message from a library name, a
 * code and an optional store file or server, and the tests check which of these it names. They
 * also cover directoryEntries, which reads the list directory; suiteDateText, which turns suite
 * day counts into text; and initialChoice, which brings the first choice for the list form into
 * range.
 */
#include "quor/quorerrors.h"
#include "suitelibs/pquormsg/CregistChoice.h"
#include "suitelibs/pquormsg/ErrorTexts.h"

#include <QSet>
#include <QStringEncoder>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace quormsg;

class TestQuorMsgTexts : public QObject {
    Q_OBJECT
private slots:
    void everyCodeHasItsOwnText_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("ErrNotOpen") << int(quor::ErrNotOpen);
        QTest::newRow("ErrNoDatabase") << int(quor::ErrNoDatabase);
        QTest::newRow("ErrDatabaseDamaged") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("ErrUnknownCode") << int(quor::ErrUnknownCode);
        QTest::newRow("ErrBadArgument") << int(quor::ErrBadArgument);
        QTest::newRow("ErrNoData") << int(quor::ErrNoData);
        QTest::newRow("ErrFileNotFound") << int(quor::ErrFileNotFound);
        QTest::newRow("ErrFileDamaged") << int(quor::ErrFileDamaged);
        QTest::newRow("ErrWriteFailed") << int(quor::ErrWriteFailed);
        QTest::newRow("ErrIo") << int(quor::ErrIo);
        QTest::newRow("ErrDatabaseDenied") << int(quor::ErrDatabaseDenied);
        QTest::newRow("ErrDatabasePartDamaged") << int(quor::ErrDatabasePartDamaged);
        QTest::newRow("ErrStoreTimeout") << int(quor::ErrStoreTimeout);
        QTest::newRow("ErrStoreTooNew") << int(quor::ErrStoreTooNew);
        QTest::newRow("ErrStoreNotPermitted") << int(quor::ErrStoreNotPermitted);
        QTest::newRow("ErrStoreIncomplete") << int(quor::ErrStoreIncomplete);
        QTest::newRow("ErrStoreConfInvalid") << int(quor::ErrStoreConfInvalid);
        QTest::newRow("ErrRegNoTool") << int(quor::ErrRegNoTool);
        QTest::newRow("ErrRegStore") << int(quor::ErrRegStore);
        QTest::newRow("ErrRegNoWindows") << int(quor::ErrRegNoWindows);
        QTest::newRow("ErrRegBadArgument") << int(quor::ErrRegBadArgument);
    }
    void everyCodeHasItsOwnText()
    {
        QFETCH(int, code);
        // Each known code, from both the 1xx and the 2xx ranges, must have a text that is not
        // empty.
        const auto text = errorCodeText(code);
        QVERIFY(text.has_value());
        QVERIFY(!text->isEmpty());
        // Every text can be shown through the suite's CP932 interface.
        QStringEncoder encoder("windows-31j");
        // Encoding to windows-31j must succeed for every character, or hasError reports it.
        encoder.encode(*text);
        QVERIFY(!encoder.hasError());
        // The full message combines the library name, the code number and the code's own text.
        const QString message = errorMessageText("PQUORSTD.DLL", code);
        QVERIFY(message.contains("PQUORSTD.DLL"));
        QVERIFY(message.contains(QString::number(code)));
        QVERIFY(message.contains(*text));
    }

    // A permission problem is no damage, and the messages about the market
    // database name its file, so nobody deletes a good store by mistake.
    void storeMessagesNameTheFile_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("named");
        QTest::newRow("missing") << int(quor::ErrNoDatabase) << true;
        QTest::newRow("damaged") << int(quor::ErrDatabaseDamaged) << true;
        QTest::newRow("denied") << int(quor::ErrDatabaseDenied) << true;
        QTest::newRow("damaged in a part") << int(quor::ErrDatabasePartDamaged) << true;
        QTest::newRow("server too slow") << int(quor::ErrStoreTimeout) << true;
        QTest::newRow("newer schema") << int(quor::ErrStoreTooNew) << true;
        QTest::newRow("role may not read") << int(quor::ErrStoreNotPermitted) << true;
        QTest::newRow("tables missing") << int(quor::ErrStoreIncomplete) << true;
        QTest::newRow("store.conf refused") << int(quor::ErrStoreConfInvalid) << true;
        // ErrFileDamaged is about a list file, so it does not name the store even when a path is
        // given.
        QTest::newRow("a list file") << int(quor::ErrFileDamaged) << false;
    }
    void storeMessagesNameTheFile()
    {
        QFETCH(int, code);
        QFETCH(bool, named);
        const QString file = QStringLiteral("/home/u/.local/share/Velkora/market.db");
        // The file is named only when it is passed in and the code concerns the store.
        QCOMPARE(errorMessageText("PQUORSTD.DLL", code, file).contains(file), named);
        // Without a file argument, no message contains the path.
        QVERIFY(!errorMessageText("PQUORSTD.DLL", code).contains(file));
    }

    // Each cause of a server's store that cannot be read gives its remedy,
    // naming the server.
    void serverCausesSayTheirRemedy_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("remedy");
        QTest::newRow("not reached") << int(quor::ErrNoDatabase) << QStringLiteral("サーバーを起動する");
        QTest::newRow("role or password refused") << int(quor::ErrDatabaseDenied) << QStringLiteral("~/.pgpass");
        QTest::newRow("may not read") << int(quor::ErrStoreNotPermitted) << QStringLiteral("GRANT SELECT");
        QTest::newRow("tables missing") << int(quor::ErrStoreIncomplete) << QStringLiteral("空のデータベース");
    }
    void serverCausesSayTheirRemedy()
    {
        QFETCH(int, code);
        QFETCH(QString, remedy);
        // The server description takes the place of a file path; the message must carry both it
        // and the cause's remedy.
        const QString server = QStringLiteral("PostgreSQL server db.example:5432, database velkora");
        const QString text = errorMessageText("PQUORSTD.DLL", code, server);
        QVERIFY2(text.contains(server) && text.contains(remedy), qPrintable(text));
    }

    void deniedIsNotDamaged()
    {
        const QString denied = *errorCodeText(quor::ErrDatabaseDenied);
        // The denied text speaks of permission and never of damage.
        QVERIFY(denied.contains(QStringLiteral("権限")));
        QVERIFY(!denied.contains(QStringLiteral("壊れて")));
    }

    // A damaged store says how to get a sound one again.
    void damagedStoreTextsSayTheWayBack_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("damaged") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("damaged in a part") << int(quor::ErrDatabasePartDamaged);
    }
    void damagedStoreTextsSayTheWayBack()
    {
        QFETCH(int, code);
        const QString text = *errorCodeText(code);
        // Both damage codes must name velkora-import as the way to a sound store.
        QVERIFY2(text.contains(QStringLiteral("壊れて")) && text.contains(QStringLiteral("velkora-import")),
                 qPrintable(text));
    }

    void textsAreDistinct()
    {
        QSet<QString> texts;
        // All 21 known codes, 101 to 117 and 201 to 204, must map to different texts.
        const int codes[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                             201, 202, 203, 204};
        for (int code : codes)
            texts.insert(*errorCodeText(code));
        QCOMPARE(texts.size(), int(std::size(codes)));
    }

    void unknownCodesGetTheNumber_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("between ranges") << 150;
        QTest::newRow("negative") << -3;
        QTest::newRow("large") << 99999;
    }
    void unknownCodesGetTheNumber()
    {
        QFETCH(int, code);
        // An unknown code has no text of its own, yet still gets a message.
        QVERIFY(!errorCodeText(code).has_value());
        const QString message = errorMessageText("PQUORREG.DLL", code);
        QVERIFY(message.contains("PQUORREG.DLL"));
        // The number must occur at least twice in the message, so -3 must show up as "-3" two or
        // more times.
        QVERIFY(message.count(QString::number(code)) >= 2);
    }

    void directoryEntriesSkipRemovedAndClampTotal()
    {
        auto dir = std::make_unique<quor::ListDirectory>();
        std::memset(dir.get(), 0, sizeof *dir);
        // Total 3 with entry 1 marked removed (0xFFFF) should give two entries, 7 and 9.
        dir->Total = 3;
        dir->Numbers[0] = 7;
        std::memcpy(dir->Titles[0], "\x8a\x94\x89\xbf", 4); // 株価
        dir->Dates[0] = 45292.5;                             // 2024-01-01 12:00
        dir->Counts[0] = 12;
        dir->Numbers[1] = 0xFFFF;
        dir->Numbers[2] = 9;
        // A title filling all 32 bytes with no zero byte is read to its full length.
        std::memset(dir->Titles[2], 'A', 32); // no zero byte: all 32 bytes
        auto entries = directoryEntries(*dir);
        // The removed entry is skipped, not returned empty, so the later entries move up.
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[0].number, uint16_t(7));
        QCOMPARE(entries[0].title, QString::fromUtf8("株価"));
        // The date is a day count from 1899/12/30 whose fraction is the time of day, so 45292.5 is
        // noon.
        QCOMPARE(entries[0].dateText, QString("2024/01/01 12:00:00"));
        QCOMPARE(entries[0].count, uint16_t(12));
        QCOMPARE(entries[1].number, uint16_t(9));
        QCOMPARE(entries[1].title, QString(32, QLatin1Char('A')));

        // Total is not trusted: reading stops at kDirectoryEntries however large Total is.
        dir->Total = 60000; // beyond the directory: only its 1000 entries
        for (int i = 0; i < quor::kDirectoryEntries; ++i)
            dir->Numbers[i] = uint16_t(i + 1);
        QCOMPARE(directoryEntries(*dir).size(), size_t(quor::kDirectoryEntries));
    }

    void suiteDates_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("base") << 0.0 << "1899/12/30 00:00:00";
        // The fraction 0.75 of a day is 18:00.
        QTest::newRow("with time") << 45292.75 << "2024/01/01 18:00:00";
        // Negative counts go back before the base day.
        QTest::newRow("before base") << -1.0 << "1899/12/29 00:00:00";
        // A day count that cannot be a date gives empty text rather than a wrong date.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("huge") << 1e300 << "";
    }
    void suiteDates()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(suiteDateText(days), text);
    }

    void initialChoiceIsBroughtIntoRange_data()
    {
        QTest::addColumn<int>("listNo");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expectedNo");
        QTest::addColumn<int>("expectedMode");
        QTest::newRow("as given") << 12 << 2 << 12 << 2;
        // List number 0 is raised to 1, the lowest number.
        QTest::newRow("zero list") << 0 << 1 << 1 << 1;
        // Numbers above 999 are lowered to 999.
        QTest::newRow("list too large") << 5000 << 1 << 999 << 1;
        // Mode 2 is kept as given, while unknown modes such as 7 and 0 fall back to 1, and the
        // list number stays untouched.
        QTest::newRow("unknown mode") << 3 << 7 << 3 << 1;
        QTest::newRow("mode zero") << 3 << 0 << 3 << 1;
    }
    void initialChoiceIsBroughtIntoRange()
    {
        QFETCH(int, listNo);
        QFETCH(int, mode);
        QFETCH(int, expectedNo);
        QFETCH(int, expectedMode);
        const CregistChoice c = initialChoice(uint16_t(listNo), uint8_t(mode));
        QCOMPARE(c.listNo, expectedNo);
        QCOMPARE(c.mode, expectedMode);
    }
};

QTEST_GUILESS_MAIN(TestQuorMsgTexts)
#include "tst_quormsg_texts.moc"
