/*
 * Checks the recording build of the message library: each call to QuorMessage, QuorErrorMessage,
 * ShowQuorVersion or ShowCregistForm is kept as a RecordedCall holding its procedure name, its
 * CP932 texts turned into QStrings and its numbers, and ShowCregistForm answers from a script of
 * answers queued in advance. init empties both the recorded calls and the script, so each test
 * sees only its own calls. The last test shows that a library loaded by name through SuiteLibrary
 * feeds the same list of calls.
 */
#include "quor/quormsg.h"
#include "quor/quormsg_recording.h"
#include "suite/Cp932.h"
#include "suite/SuiteLibrary.h"
#include "tests/support/LibraryFolder.h"

#include <QTest>

#include <cstring>
#include <memory>

using quor::recording::RecordedCall;
using suite::cp932;

class TestQuorMsgRecording : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        quor::recording::clearRecordedCalls();
        quor::recording::clearCregistAnswers();
    }

    void callsAreRecordedInOrderWithTheirArguments()
    {
        const QByteArray caption = cp932("致命的なエラー");
        const QByteArray line = cp932("OpenIndexFileが見つからない");
        // The third text is an empty string and the fourth is nullptr; the record must tell the
        // two apart.
        QuorMessage(caption.constData(), line.constData(), "", nullptr, 1, 0, 0, 1);
        QuorErrorMessage("PQUORSTD.DLL", 107);
        const QByteArray title = cp932("株 価 一 覧");
        ShowQuorVersion("/opt/velkora/bin/velkora-kabuka", title.constData());

        const std::vector<RecordedCall> calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(calls[0].procedure, QString("QuorMessage"));
        QCOMPARE(calls[0].texts.size(), 4);
        QCOMPARE(calls[0].texts[0], QString::fromUtf8("致命的なエラー"));
        QCOMPARE(calls[0].texts[1], QString::fromUtf8("OpenIndexFileが見つからない"));
        QVERIFY(!calls[0].texts[2].isNull());
        // An empty string is kept as an empty, non-null QString.
        QVERIFY(calls[0].texts[2].isEmpty());
        // A null pointer is kept as a null QString.
        QVERIFY(calls[0].texts[3].isNull());
        QCOMPARE(calls[0].numbers, (std::vector<int64_t> {1, 0, 0, 1}));
        // describe() renders a call as its name with quoted texts and plain numbers, in call
        // order.
        QCOMPARE(calls[1].describe(), QString("QuorErrorMessage(\"PQUORSTD.DLL\", 107)"));
        QCOMPARE(calls[2].procedure, QString("ShowQuorVersion"));
        QCOMPARE(calls[2].texts, QStringList({"/opt/velkora/bin/velkora-kabuka", QString::fromUtf8("株 価 一 覧")}));

        quor::recording::clearRecordedCalls();
        QVERIFY(quor::recording::recordedCalls().empty());
    }

    void cregistFormCancelsUnlessScripted()
    {
        auto dir = std::make_unique<quor::ListDirectory>();
        // The directory is zeroed so that only Total matters to the form.
        std::memset(dir.get(), 0, sizeof *dir);
        dir->Total = 4;
        uint16_t listNo = 12;
        uint8_t mode = 2;
        // With nothing scripted the form answers 0, as a cancel would.
        QCOMPARE(ShowCregistForm(5, &listNo, &mode, dir.get()), 0);
        // A cancel leaves listNo and mode as the caller set them.
        QCOMPARE(listNo, uint16_t(12));
        QCOMPARE(mode, uint8_t(2));
        const auto calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), size_t(1));
        // The numbers recorded are the first argument, listNo, mode and then the directory's Total
        // (4).
        QCOMPARE(calls[0].numbers, (std::vector<int64_t> {5, 12, 2, 4}));
    }

    void cregistFormAnswersInScriptOrder()
    {
        // Answers are taken in the order they were queued: result, listNo, then mode.
        quor::recording::scriptCregistAnswer(1, 7, 2);
        quor::recording::scriptCregistAnswer(0, 99, 1);
        uint16_t listNo = 1;
        uint8_t mode = 1;
        // The first answer returns 1 and writes 7 and 2 into the caller's variables.
        QCOMPARE(ShowCregistForm(5, &listNo, &mode, nullptr), 1);
        QCOMPARE(listNo, uint16_t(7));
        QCOMPARE(mode, uint8_t(2));
        // A scripted cancel leaves the caller's choice alone.
        QCOMPARE(ShowCregistForm(5, &listNo, &mode, nullptr), 0);
        QCOMPARE(listNo, uint16_t(7));
        QCOMPARE(mode, uint8_t(2));
        const auto calls = quor::recording::recordedCalls();
        QCOMPARE(calls.size(), size_t(2));
        // With no directory passed, the last recorded number is -1 in place of Total.
        QCOMPARE(calls[0].numbers.back(), int64_t(-1));
        // The second call records the values the first answer wrote, 7 and 2.
        QCOMPARE(calls[1].numbers, (std::vector<int64_t> {5, 7, 2, -1}));
    }

    void aLoadByNameReachesTheSameRecorder()
    {
        testsupport::LibraryFolder folder;
        // The folder's PQUORMSG link leads to the recording library, so a load by name gets the
        // recorder.
        QVERIFY(folder.link("PQUORMSG.DLL", testsupport::recordingMessageLibrary()));
        suite::SuiteLibrary library("PQUORMSG.DLL");
        QVERIFY(library.isLoaded());
        const auto show = library.resolve<quor::ShowQuorVersionProc>("ShowQuorVersion");
        QVERIFY(show);
        show("/x", "t");
        const auto calls = quor::recording::recordedCalls();
        // The call through the resolved pointer shows up in the same list as direct calls.
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].describe(), QString("ShowQuorVersion(\"/x\", \"t\")"));
    }
};

QTEST_GUILESS_MAIN(TestQuorMsgRecording)
#include "tst_quormsg_recording.moc"
