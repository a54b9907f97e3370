/*
 * Checks the close-time write of window bounds and the settings record through the stub registry
 * library that frametest::StubScenario sets up, judged by the names the stub logs and the messages
 * the frame support records. Each case resets that recording, picks a stub build or none, may mark
 * values whose write fails, then compares the write log and the message list.
 */
#include <QtTest>

#include "app/SettingsClose.h"
#include "tests/app/support/FrameTestSupport.h"

using frametest::messages;

namespace {
// Turns the stub's write log into names, in call order, for the first writeCount entries.
QStringList written(const StubRegControl* reg)
{
    QStringList out;
    for (int i = 0; i < reg->writeCount; ++i)
        out << QString::fromLatin1(reg->writes[i]);
    return out;
}
const char* const kWriteFailed = "キーに対応するデータ値の書き込みに失敗しましたQuorRegWriteInteger";
} // namespace

class TestSettingsClose : public QObject {
    Q_OBJECT
private slots:
    void init() { frametest::resetRecording(); }

    void writesBoundsThenRecord()
    {
        frametest::StubScenario scenario("reg_full", "");
        QVERIFY(scenario.reg());
        app::AppSettings s;
        s.PendingGridFontNo = 1;
        // The bounds aggregate runs left, top, height, width: writeValues[2] is 33, the height,
        // written third.
        app::writeSettingsAtClose({11, 22, 33, 44}, s);
        const QStringList w = written(scenario.reg());
        QCOMPARE(w.size(), 4 + app::kSettingValueCount);
        QCOMPARE(w.mid(0, 4), QStringList({"MainLeft", "MainTop", "MainHeight", "MainWidth"}));
        QCOMPARE(scenario.reg()->writeValues[0], 11);
        QCOMPARE(scenario.reg()->writeValues[2], 33);
        // Index 35 is the four bounds plus GridFontNo's place, 31, in the record order; its value
        // 1 comes from PendingGridFontNo while GridFontNo is still 0.
        QCOMPARE(w[35], QStringLiteral("GridFontNo"));
        QCOMPARE(w.last(), QStringLiteral("ShowRiseRate"));
        QCOMPARE(scenario.reg()->writeValues[35], 1);
        QVERIFY(messages().empty());
    }

    void libraryMissing()
    {
        // With no library loaded, one message names the library instead of one per value.
        frametest::StubScenario scenario("", "");
        app::AppSettings s;
        app::writeSettingsAtClose({}, s);
        QCOMPARE(int(messages().size()), 1);
        QCOMPARE(messages()[0].line1, QString::fromUtf8("PQUORREG.DLLのオープンに失敗しました"));
    }

    void writeProcedureMissing()
    {
        frametest::StubScenario scenario("reg_no_writeinteger", "");
        app::AppSettings s;
        app::writeSettingsAtClose({}, s);
        // Once for the bounds, once for the record: nothing is written.
        QCOMPARE(int(messages().size()), 2);
        for (const auto& m : messages()) {
            QCOMPARE(m.function, QStringLiteral("plain"));
            QCOMPARE(m.line1, QString::fromUtf8("QuorRegWriteIntegerが見つからない"));
        }
    }

    void failedBoundsWriteStopsEverything()
    {
        frametest::StubScenario scenario("reg_full", "");
        // With the MainTop write failing, the other three bounds are still tried, as the count of
        // 4 shows, but no record value is written.
        frametest::storeValue(scenario.reg(), "MainTop", 0, false, true);
        app::AppSettings s;
        app::writeSettingsAtClose({}, s);
        QCOMPARE(written(scenario.reg()).size(), 4);
        QCOMPARE(int(messages().size()), 1);
        QCOMPARE(messages()[0].line1, QString::fromUtf8(kWriteFailed));
    }

    void failedRecordWritesReportedOnce()
    {
        frametest::StubScenario scenario("reg_full", "");
        frametest::storeValue(scenario.reg(), "Step", 0, false, true);
        frametest::storeValue(scenario.reg(), "CregDlgMode", 0, false, true);
        frametest::storeValue(scenario.reg(), "PrintLeft", 0, false, true);
        app::AppSettings s;
        app::writeSettingsAtClose({}, s);
        // 41 is the four bounds plus all 37 record values: three failing record writes neither
        // stop the rest nor add a message each.
        QCOMPARE(written(scenario.reg()).size(), 41);
        QCOMPARE(int(messages().size()), 1);
        QCOMPARE(messages()[0].line1, QString::fromUtf8(kWriteFailed));
    }

    void uncheckedWriteFailureIsSilent()
    {
        frametest::StubScenario scenario("reg_full", "");
        // WindowStatus is one of the values whose write result is not looked at.
        frametest::storeValue(scenario.reg(), "WindowStatus", 0, false, true);
        app::AppSettings s;
        app::writeSettingsAtClose({}, s);
        QVERIFY(messages().empty());
    }

    void unreadRecordIsNotWritten()
    {
        frametest::StubScenario scenario("reg_full", "");
        app::AppSettings s;
        // With false as the third argument, only the bounds are written.
        app::writeSettingsAtClose({1, 2, 3, 4}, s, false);
        QCOMPARE(written(scenario.reg()), QStringList({"MainLeft", "MainTop", "MainHeight", "MainWidth"}));
    }
};

QTEST_MAIN(TestSettingsClose)
#include "tst_SettingsClose.moc"
