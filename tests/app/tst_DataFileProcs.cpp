/*
 * Tests FileOpenProc and FileCloseProc against a stub library chosen for each test by
 * StubScenario, whose second argument names the variant of PQUORSTD.DLL to use, with an empty name
 * meaning none can be opened. The procedures the code calls are read back from callLog() and the
 * boxes it shows from messages(). init clears both before each test.
 */
#include <QtTest>

#include "app/DataFileProcs.h"
#include "tests/app/support/FrameTestSupport.h"

using frametest::callLog;
using frametest::messages;

class TestDataFileProcs : public QObject {
    Q_OBJECT
private slots:
    // Without this reset, calls and messages recorded by an earlier test would be counted in the
    // next one.
    void init() { frametest::resetRecording(); }

    void opensAllEightInOrder()
    {
        frametest::StubScenario scenario("", "std_full");
        QVERIFY(scenario.std());
        // The log has to match kOpenProcedures exactly, so each procedure is called once, in the
        // listed order, with no message.
        app::FileOpenProc(3);
        QStringList expected;
        for (const char* name : app::kOpenProcedures)
            expected << QString::fromLatin1(name);
        QCOMPARE(callLog(), expected);
        QVERIFY(messages().empty());
    }

    void libraryMissing_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("close") << false;
    }
    void libraryMissing()
    {
        QFETCH(bool, open);
        frametest::StubScenario scenario("", "");
        // Both entry points give exactly one plain box naming the library when it cannot be
        // opened.
        open ? app::FileOpenProc(0) : app::FileCloseProc(0);
        QCOMPARE(int(messages().size()), 1);
        QCOMPARE(messages()[0].function, QStringLiteral("plain"));
        QCOMPARE(messages()[0].line1, QString::fromUtf8("PQUORSTD.DLLのオープンに失敗しました"));
    }

    void missingProcedureThenTheNextRuns()
    {
        frametest::StubScenario scenario("", "std_missing");
        QVERIFY(scenario.std());
        scenario.std()->openResults[1] = 0; // a missing procedure gives no code message
        app::FileOpenProc(7);
        QCOMPARE(int(messages().size()), 2);
        for (const auto& [index, name] : {std::pair{0, "OpenIndexFile"}, std::pair{1, "OpenMonthDataFile"}}) {
            const frametest::RecordedMessage& m = messages()[index];
            QCOMPARE(m.function, QStringLiteral("QuorMessage"));
            QCOMPARE(m.caption, QString::fromUtf8("致命的なエラー"));
            QCOMPARE(m.line1, QString::fromLatin1(name) + QString::fromUtf8("が見つからない"));
            QCOMPARE(m.line2, QString());
            QCOMPARE(m.line3, QString());
            QCOMPARE(m.kind, 1);
            QCOMPARE(m.autoMousePos, 7);
        }
        // Each procedure the variant lacks is replaced in the log by its box, and the procedures
        // after it are still called, so one absent procedure does not stop the rest.
        QCOMPARE(callLog(), QStringList({QString::fromUtf8("QuorMessage: OpenIndexFileが見つからない"),
                                         "OpenMeigaraFile", "OpenShinIndexFile", "OpenShinDataFile",
                                         "OpenDayDataFile", "OpenWeekDataFile",
                                         QString::fromUtf8("QuorMessage: OpenMonthDataFileが見つからない"),
                                         "OpenKenriFile"}));
    }

    void nonzeroResultsReportedEach()
    {
        frametest::StubScenario scenario("", "std_full");
        QVERIFY(scenario.std());
        // Results of the first and eighth close calls are made nonzero. Each one gets its own
        // QuorErrorMessage carrying the library name and the code, in call order.
        scenario.std()->closeResults[0] = 101;
        scenario.std()->closeResults[7] = 110;
        app::FileCloseProc(0);
        QCOMPARE(int(messages().size()), 2);
        QCOMPARE(messages()[0].function, QStringLiteral("QuorErrorMessage"));
        QCOMPARE(messages()[0].library, QStringLiteral("PQUORSTD.DLL"));
        QCOMPARE(messages()[0].code, 101);
        QCOMPARE(messages()[1].code, 110);
        QCOMPARE(callLog().size(), 10); // eight calls and two messages
        QCOMPARE(callLog().last(), QStringLiteral("QuorErrorMessage: PQUORSTD.DLL 110"));
    }
};

QTEST_MAIN(TestDataFileProcs)
#include "tst_DataFileProcs.moc"
