/*
 * Tests the frame's startup against stubbed registry and market-data libraries and recording
 * fakes. Each test builds a StubScenario through prepare(), constructs TForm1 with environment(),
 * then checks the call log, the recorded messages and the frame's tables and settings. The fakes
 * and their trace callback write into one shared call log, and folded() and summary() turn the
 * recordings into plain lists to compare. init() clears the recordings and the Bound values before
 * every test, and cleanup() drops the scenario, so no stub state carries from one test to the
 * next.
 */
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/WindowMessages.h"
#include "suite/Cp932.h"
#include "tests/app/support/FrameTestSupport.h"

using frametest::callLog;
using frametest::logCall;
using frametest::messages;

namespace {

// Bound procedures of the market-data and registry libraries, recorded.
struct Bound {
    // Handed out by fakeGetQuorPath as a char pointer into this array, which stays valid until the
    // next init() replaces the whole Bound.
    QByteArray dataRoot;
    // Each *Result field is what the matching fake returns; failureTable sets non-zero values to
    // drive the error paths.
    int32_t quorPathResult = 0;
    int32_t regulateResult = 0;
    int32_t zokuseiResult = 0;
    int32_t dateResult = 0;
    // Counts every GetIndexData call, while only the first call is logged, so the call log shows a
    // single entry.
    int indexCalls = 0;
    bool indexAsked9999 = false;
};
Bound bound;

int32_t fakeGetQuorPath(const char** path)
{
    logCall("GetQuorPath");
    *path = bound.dataRoot.constData();
    return bound.quorPathResult;
}
int32_t fakeGetQuorAppHandle(quor::SuiteWindowTable*) { return 0; }
int32_t fakeRegulate(quor::PriceLimitTable* table)
{
    logCall("GetRegulateCodeEx");
    table->BandCount1 = 3;
    return bound.regulateResult;
}
int32_t fakeZokusei(quor::WideAttributeRecord* record)
{
    logCall("GetZokuseiDataWide");
    record->Attributes[7203] = -25;
    return bound.zokuseiResult;
}
int32_t fakeIndex(uint16_t code, quor::IndexRecord* record)
{
    // The post-increment compares the old value, so only the first of the many calls reaches the
    // log.
    if (bound.indexCalls++ == 0)
        logCall("GetIndexData");
    if (code == 9999)
        bound.indexAsked9999 = true;
    // A code divisible by 3 gets DataNo 0 and any other gets 5; for example 9998 % 3 == 2 gives 5,
    // so tablesFilled expects hasData[9998] set and hasData[9] clear.
    record->DataNo = code % 3 == 0 ? 0 : 5; // 9999 would have data
    return 0;
}
int32_t fakeDates(quor::DateTableRecord* dates)
{
    logCall("GetKabuDateEx");
    // tablesFilled expects dayDate(0) to return the value at index 0 and weekDate(0) the value at
    // index 1000.
    dates->Dates[0] = 20240105;
    dates->Dates[1000] = 20231229;
    return bound.dateResult;
}

app::FrameEnvironment environment()
{
    app::FrameEnvironment env;
    env.procedures.registry.GetQuorPath = &fakeGetQuorPath;
    env.procedures.registry.GetQuorAppHandle = &fakeGetQuorAppHandle;
    env.procedures.market.GetRegulateCodeEx = &fakeRegulate;
    env.procedures.market.GetZokuseiDataWide = &fakeZokusei;
    env.procedures.market.GetIndexData = &fakeIndex;
    env.procedures.market.GetKabuDateEx = &fakeDates;
    // Trace steps land in the same log as the fake calls, so startupOrder can check how steps and
    // calls interleave.
    env.trace = [](const char* step) { logCall(QStringLiteral("step: ") + QLatin1String(step)); };
    return env;
}

// Consecutive repeats folded into "name xN".
QStringList folded(const QStringList& log)
{
    QStringList out;
    int run = 0;
    // Example: {"a","a","b"} gives {"a x2","b"}; run grows while the next entry repeats and is
    // reset once an entry is written; an empty log gives an empty list.
    for (int i = 0; i < log.size(); ++i) {
        ++run;
        if (i + 1 < log.size() && log[i + 1] == log[i])
            continue;
        out << (run > 1 ? QStringLiteral("%1 x%2").arg(log[i]).arg(run) : log[i]);
        run = 0;
    }
    return out;
}

QStringList summary()
{
    QStringList out;
    // Each message becomes "error library code", "plain line1" or "box
    // caption|line1|line2|line3|kind|autoMousePos", the forms used in the expected lists of
    // failureTable and titleAndNames.
    for (const frametest::RecordedMessage& m : messages()) {
        if (m.function == QLatin1String("QuorErrorMessage"))
            out << QStringLiteral("error %1 %2").arg(m.library).arg(m.code);
        else if (m.function == QLatin1String("plain"))
            out << QStringLiteral("plain ") + m.line1;
        else
            out << QStringLiteral("box %1|%2|%3|%4|%5|%6")
                       .arg(m.caption, m.line1, m.line2, m.line3)
                       .arg(m.kind)
                       .arg(m.autoMousePos);
    }
    return out;
}

// failureTable reads this value to pick the registry and market-data stub variants and the failing
// results it forces.
enum Setup {
    Normal,
    RegistryMissing,
    RegKeyNameMissing,
    CommonKeyFails,
    GeneralReadMissing,
    SettingsKeyFails,
    QuorPathFails,
    WindowNameMissing,
    WindowNameFails,
    MarketDataMissing,
    MarketCallsFail,
    ReadIntegerMissing,
};

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestFrameStartup : public QObject {
    Q_OBJECT

    QTemporaryDir dataDir_;
    std::unique_ptr<frametest::StubScenario> scenario_;

    // An empty variant name leaves reg() null, which is why the setup below is guarded.
    void prepare(const QString& regVariant, const QString& stdVariant)
    {
        scenario_ = std::make_unique<frametest::StubScenario>(regVariant, stdVariant);
        if (StubRegControl* reg = scenario_->reg()) {
            reg->autoMousePresent = true;
            reg->autoMouse = 0x1203; // only the low byte counts
            // titleAndNames expects entry 5 to become the window title and entry 0 the menu window
            // name.
            frametest::setName(reg->windowNames, 5, QString::fromUtf8("株価一覧 テスト"));
            frametest::setName(reg->windowNames, 0, QString::fromUtf8("メニュー テスト"));
        }
    }

private slots:
    void initTestCase()
    {
        // The frame reads DataRoot/Data; tablesFilled expects MothersTable[4751] set from the
        // bytes written here.
        QVERIFY(QDir().mkpath(dataDir_.path() + QStringLiteral("/Data")));
        QFile f(dataDir_.path() + QStringLiteral("/Data/MOTHERS.DAT"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("47519999");
    }

    void init()
    {
        frametest::resetRecording();
        bound = Bound{};
        // Local 8-bit so the path matches what the frame stores as DataRoot; tablesFilled compares
        // the two.
        bound.dataRoot = dataDir_.path().toLocal8Bit();
    }

    void cleanup() { scenario_.reset(); }

    void startupOrder()
    {
        prepare("reg_full", "std_full");
        {
            // The inner scope destroys the frame before the compare, so the file closes it makes
            // on destruction are in the log.
            TForm1 frame(environment());
            QVERIFY(!frame.startupAborted());
            QVERIFY(messages().empty());
        }
        const QStringList expected = {
            "step: reset display request",
            "step: common key", "GetRegKeyName(255)",
            "step: auto mouse position", "GeneralRegReadInteger",
            "step: reset run state",
            "step: data root", "GetQuorPath",
            "step: settings key", "GetRegKeyName(5)",
            "step: open data files", "OpenIndexFile", "OpenMeigaraFile", "OpenShinIndexFile",
            "OpenShinDataFile", "OpenDayDataFile", "OpenWeekDataFile", "OpenMonthDataFile", "OpenKenriFile",
            "step: price limits", "GetRegulateCodeEx",
            "step: market tables",
            "step: attributes", "GetZokuseiDataWide",
            "step: window names", "GetWindowName",
            "step: title",
            "step: place window", "QuorRegReadInteger x4", "step: store toolbar layout",
            "step: hide list toolbars",
            "step: settings", "QuorRegReadInteger x37",
            "step: has data table", "GetIndexData",
            "step: dates", "GetKabuDateEx",
            "step: default toolbar layouts",
            "step: dock toolbars",
            "step: price limits", "GetRegulateCodeEx",
            "step: font size", "step: font menu",
            "step: release registry",
            // FormDestroy
            "CloseIndexFile", "CloseMeigaraFile", "CloseShinIndexFile", "CloseShinDataFile",
            "CloseDayDataFile", "CloseWeekDataFile", "CloseMonthDataFile", "CloseKenriFile"};
        // The price-limit step and GetRegulateCodeEx appear twice, and folding turns the 4 bound
        // reads and 37 setting reads into the "x4" and "x37" entries.
        QCOMPARE(folded(callLog()), expected);
    }

    void tablesFilled()
    {
        prepare("reg_full", "std_full");
        TForm1 frame(environment());
        const market::StartupTables& t = frame.startupTables();
        QCOMPARE(int(t.markets.MothersTable[4751]), 1); // read from DataRoot/Data
        QCOMPARE(int(t.attributes[7203]), -25);
        QCOMPARE(int(t.priceLimits.BandCount1), 3);
        QCOMPARE(t.dates.dayDate(0), 20240105);
        QCOMPARE(t.dates.weekDate(0), 20231229);
        // Together with the next checks: 9999 is never asked for and kEmptyCode stays clear, so
        // both leave hasData at 0.
        QCOMPARE(bound.indexCalls, quor::kCodeSpace - 2); // every held code but 9999
        QVERIFY(!bound.indexAsked9999);
        QCOMPARE(int(t.hasData[9998]), 1);
        QCOMPARE(int(t.hasData[9999]), 0);
        QCOMPARE(int(t.hasData[9]), 0);
        QCOMPARE(int(t.hasData[quor::kEmptyCode]), 0); // never a code, never asked
        QCOMPARE(int(t.hasData[size_t(quor::parseIssueCode("130A").code)]), 1);
        QCOMPARE(int(frame.displayRequest().Codes[0]), 10000);
        QCOMPARE(int(frame.displayRequest().Codes[9999]), 10000);
        // prepare stored 0x1203; only its low byte, 0x03, survives.
        QCOMPARE(int(frame.suiteState().AutoMousePos), 3);
        QCOMPARE(frame.suiteState().DataRoot, bound.dataRoot);
        QCOMPARE(frame.suiteState().SettingsKey, QByteArray("Software\\Velkora\\Kabuka"));
        QCOMPARE(frame.suiteState().CommonKey, QByteArray("Software\\Velkora\\Common"));
        QCOMPARE(frame.frameState().OpenListCount, 0);
    }

    void titleAndNames_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("menuWindow");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("names delivered") << "reg_full" << 0 << QString::fromUtf8("株価一覧 テスト")
                                         << QString::fromUtf8("メニュー テスト") << QStringList{};
        // A failing GetWindowName keeps the fallback names rather than the entries prepare stored,
        // and shows no message.
        QTest::newRow("GetWindowName fails") << "reg_full" << 202 << QString::fromUtf8("株価一覧 Velkora 1")
                                             << QString::fromUtf8("メニュー Velkora 1") << QStringList{};
        QTest::newRow("GetWindowName missing") << "reg_no_windowname" << 0
                                               << QString::fromUtf8("株価一覧 Velkora 1") << QString()
                                               << QStringList{"plain GetWindowName"};
    }
    void titleAndNames()
    {
        QFETCH(QString, variant);
        QFETCH(int, result);
        QFETCH(QString, title);
        QFETCH(QString, menuWindow);
        QFETCH(QStringList, messages);
        prepare(variant, "std_full");
        // Stays 0 except in the row that forces the failure code 202.
        scenario_->reg()->windowResult = result;
        TForm1 frame(environment());
        QCOMPARE(frame.windowTitle(), title);
        QCOMPARE(suite::fromCp932(frame.suiteState().MenuWindowName), menuWindow);
        QCOMPARE(summary(), messages);
        // The frame is reachable under its class and caption.
        QVERIFY(platform::findWindow(QStringLiteral("TForm1"), title) != 0);
    }

    void thirtyByteEntryTakenWhole()
    {
        prepare("reg_full", "std_full");
        // Exactly 30 bytes with no terminator inside; entry 6 follows with "NEXT", so a read
        // running past the entry would show in the title.
        std::memcpy(scenario_->reg()->windowNames.Names[5], "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 30);
        frametest::setName(scenario_->reg()->windowNames, 6, QStringLiteral("NEXT"));
        TForm1 frame(environment());
        QCOMPARE(frame.windowTitle(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    }

    void failureTable_data()
    {
        QTest::addColumn<Setup>("setup");
        // Compared through summary(), so the order of the messages matters.
        QTest::addColumn<QStringList>("expected");   // messages in order
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<bool>("filesOpened");        // the open procedures ran
        QTest::addColumn<bool>("settingsRead");

        const QString bad = QString::fromUtf8("致命的なエラー");
        QTest::newRow("registry library missing")
            << RegistryMissing
            << QStringList{QString::fromUtf8("box DLL LOAD ERROR|PQUORREG.DLLが見つからない|<null>|<null>|1|0")}
            << true << false << false;
        QTest::newRow("GetRegKeyName missing")
            << RegKeyNameMissing
            << QStringList{QString::fromUtf8("box GetProcAddress Error|GetRegKeyName関数が見つからない|<null>|<null>|1|0")}
            << false << false << false;
        QTest::newRow("GetRegKeyName(255) fails")
            << CommonKeyFails << QStringList{"error PQUORREG.DLL 202"} << false << false << false;
        QTest::newRow("GeneralRegReadInteger missing")
            << GeneralReadMissing
            << QStringList{QString::fromUtf8("box GetProcAddress Error|GeneralRegReadInteger関数が見つからない|<null>|<null>|1|0")}
            << false << false << false;
        QTest::newRow("GetRegKeyName(5) fails")
            << SettingsKeyFails << QStringList{"error PQUORREG.DLL 201"} << false << true << true;
        // A failing GetQuorPath shows no message; only the empty DataRoot checked in failureTable
        // records it.
        QTest::newRow("GetQuorPath fails") << QuorPathFails << QStringList{} << false << true << true;
        QTest::newRow("market-data library missing")
            << MarketDataMissing << QStringList{QString::fromUtf8("plain PQUORSTD.DLLのオープンに失敗しました")}
            << false << false << true;
        QTest::newRow("market-data calls fail")
            << MarketCallsFail
            << QStringList{"error PQUORSTD.DLL 102", "error PQUORSTD.DLL 103", "error PQUORSTD.DLL 102"}
            << false << true << true;
        QTest::newRow("QuorRegReadInteger missing")
            << ReadIntegerMissing
            << QStringList{QString::fromUtf8("plain QuorRegReadIntegerが見つからない"),
                           QString::fromUtf8("box %1|QuorRegReadIntegerが見つかりません|||1|3").arg(bad)}
            << false << true << false;
    }
    void failureTable()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, expected);
        QFETCH(bool, aborted);
        QFETCH(bool, filesOpened);
        QFETCH(bool, settingsRead);

        // RegistryMissing passes an empty variant, which leaves no registry stub at all.
        const QString reg = setup == RegistryMissing      ? QString()
                            : setup == RegKeyNameMissing  ? QStringLiteral("reg_no_regkeyname")
                            : setup == GeneralReadMissing ? QStringLiteral("reg_no_generalread")
                            : setup == ReadIntegerMissing ? QStringLiteral("reg_no_readinteger")
                                                          : QStringLiteral("reg_full");
        prepare(reg, setup == MarketDataMissing ? QString() : QStringLiteral("std_full"));
        if (StubRegControl* r = scenario_->reg()) {
            // Stored values let the test tell a read setting (Step 7, bounds 10,20,400,300) from
            // the value left when the read step was skipped.
            frametest::storeValue(r, "Step", 7);
            frametest::storeValue(r, "MainLeft", 10);
            frametest::storeValue(r, "MainTop", 20);
            frametest::storeValue(r, "MainHeight", 300);
            frametest::storeValue(r, "MainWidth", 400);
            if (setup == CommonKeyFails)
                r->commonKeyResult = 202;
            if (setup == SettingsKeyFails)
                r->settingsKeyResult = 201;
        }
        if (setup == QuorPathFails)
            bound.quorPathResult = 202;
        if (setup == MarketCallsFail) {
            bound.regulateResult = 102;
            bound.zokuseiResult = 103;
            bound.dateResult = 104; // not looked at
        }

        TForm1 frame(environment());
        QCOMPARE(summary(), expected);
        QCOMPARE(frame.startupAborted(), aborted);
        QCOMPARE(callLog().contains("OpenIndexFile"), filesOpened);
        // Step is 7 when settings were read, 1 when QuorRegReadInteger is missing, and 0 when the
        // settings step never ran.
        QCOMPARE(frame.settings().Step, settingsRead ? 7 : (setup == ReadIntegerMissing ? 1 : 0));
        if (setup == RegKeyNameMissing || setup == CommonKeyFails || setup == GeneralReadMissing) {
            // The remaining steps are skipped: design bounds, nothing read.
            QCOMPARE(frame.geometry(), QRect(195, 166, 576, 466));
            QVERIFY(!callLog().contains("GetQuorPath"));
            QVERIFY(!callLog().contains("step: has data table"));
        }
        if (setup == RegistryMissing)
            QCOMPARE(callLog(), QStringList({"step: reset display request",
                                              QString::fromUtf8("QuorMessage: PQUORREG.DLLが見つからない")}));
        if (setup == SettingsKeyFails)
            QVERIFY(frame.suiteState().SettingsKey.isEmpty());
        if (setup == QuorPathFails)
            QVERIFY(frame.suiteState().DataRoot.isEmpty());
        if (setup == ReadIntegerMissing) {
            QCOMPARE(frame.geometry(), QRect(195, 166, 576, 466));
            QCOMPARE(frame.settings().MilliSecPerRow, 0);
            QCOMPARE(frame.settings().SpeedSw, false);
            QCOMPARE(frame.settings().CodeEn, 0);
        }
        if (setup == SettingsKeyFails || setup == QuorPathFails)
            QCOMPARE(frame.geometry(), QRect(10, 20, 400, 300));
    }

    void settingsReadAndFontPending()
    {
        prepare("reg_full", "std_full");
        frametest::storeValue(scenario_->reg(), "GridFontNo", 1);
        // A stored 2 reads back as true: the test expects any non-zero value to switch SpeedSw on.
        frametest::storeValue(scenario_->reg(), "SpeedSw", 2);
        frametest::storeValue(scenario_->reg(), "StartDockedTo", 3);
        TForm1 frame(environment());
        QCOMPARE(frame.settings().GridFontNo, 1);
        QCOMPARE(frame.settings().PendingGridFontNo, 1);
        QCOMPARE(frame.settings().SpeedSw, true);
        QCOMPARE(frame.settings().StartDockedTo, 3);
        // CodeSt is not stored in this test, so the frame's value for an unset key is checked.
        QCOMPARE(frame.settings().CodeSt, 1301);
    }

    void firstStartPlacesDefault()
    {
        prepare("reg_full", "std_full");
        // A left edge of 9999 makes the frame drop the stored bounds and use app::defaultBounds
        // for the primary screen.
        frametest::storeValue(scenario_->reg(), "MainLeft", 9999);
        frametest::storeValue(scenario_->reg(), "MainTop", 20);
        frametest::storeValue(scenario_->reg(), "MainHeight", 300);
        frametest::storeValue(scenario_->reg(), "MainWidth", 400);
        TForm1 frame(environment());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(frame.geometry(), app::defaultBounds(screen, 0));
        QVERIFY(frame.startPlacement().usedDefault);
        QVERIFY(callLog().contains("step: store toolbar layout"));
    }

    void closeWritesSettingsOnce()
    {
        prepare("reg_full", "std_full");
        TForm1 frame(environment());
        // Set after start and before close, so the write at index 35 shows the pending choice is
        // what gets stored.
        frame.settings().PendingGridFontNo = 1;
        frame.show();
        QVERIFY(frame.close());
        QVERIFY(frame.exitPending());
        const int writes = scenario_->reg()->writeCount;
        // 41 writes, the same as the 4 bound reads plus 37 setting reads in startupOrder, with
        // MainLeft first.
        QCOMPARE(writes, 41);
        QCOMPARE(QString::fromLatin1(scenario_->reg()->writes[0]), QStringLiteral("MainLeft"));
        QCOMPARE(scenario_->reg()->writeValues[35], 1); // GridFontNo, the pending choice
        frame.show();
        QVERIFY(frame.close());
        // The second close adds no writes; the count taken after the first close must stay the
        // same.
        QCOMPARE(scenario_->reg()->writeCount, writes);
        QVERIFY(messages().empty());
    }

    void unreadSettingsAreNotOverwritten()
    {
        prepare("reg_no_readinteger", "std_full");
        TForm1 frame(environment());
        frame.show();
        frame.close();
        // Settings that were never read are not written back, so they keep the values already in
        // the store.
        QCOMPARE(scenario_->reg()->writeCount, 4); // the bounds only
    }

    void minimiseAndRestoreMessages()
    {
        prepare("reg_full", "std_full");
        TForm1 frame(environment());
        frame.showAtStart();
        const platform::WindowHandle handle = platform::findWindow("TForm1", frame.windowTitle());
        QVERIFY(handle != 0);
        // value_or(-1) turns a missing reply into -1, which fails the compare instead of passing
        // as 0.
        QCOMPARE(platform::sendMessage(handle, app::WM_SYSCOMMAND, app::SC_MINIMIZE, 0).value_or(-1), 0);
        QVERIFY(frame.windowState() & Qt::WindowMinimized);
        QCOMPARE(platform::sendMessage(handle, app::WM_SYSCOMMAND, app::SC_RESTORE, 0).value_or(-1), 0);
        QVERIFY(!(frame.windowState() & Qt::WindowMinimized));
        QVERIFY(frame.isVisible());
    }
};

QTEST_MAIN(TestFrameStartup)
#include "tst_FrameStartup.moc"
