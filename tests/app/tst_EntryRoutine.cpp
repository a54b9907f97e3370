/*
 * Tests the start-up steps: claimSingleInstance, the tooltip pause and the choice of display
 * platform. claimSingleInstance gets registry procedures whose GetQuorAppHandle is
 * fakeGetQuorAppHandle, which reads and counts through the shared appHandle, while the registry
 * library comes from a StubScenario that prepare sets up with kMutexName at index 5. init resets
 * the recording and appHandle before each test, and cleanup drops the scenario afterwards.
 */
#include <QApplication>
#include <QtTest>

#include "app/DisplayPlatform.h"
#include "app/EntryRoutine.h"
#include "app/HintTime.h"
#include "platform/WindowMessages.h"
#include "tests/app/support/FrameTestSupport.h"

using frametest::messages;

namespace {

// Shared by the fake and the tests: result is what the fake returns, running is the handle it
// places at index 5, and calls counts how many times it ran.
struct AppHandle {
    int32_t result = 0;
    platform::WindowHandle running = 0;
    int calls = 0;
};
AppHandle appHandle;

// Clears the whole table and fills in only index 5 (the running frame) and index 0. The
// secondStart rows expect messages to reach only the frame at index 5.
int32_t fakeGetQuorAppHandle(quor::SuiteWindowTable* table)
{
    ++appHandle.calls;
    *table = quor::SuiteWindowTable{};
    table->Handles[5] = appHandle.running;
    table->Handles[0] = 77; // another tool's window is never sent to
    return appHandle.result;
}
// Always reports 1. None of these tests checks its result.
int32_t unusedGetQuorPath(const char**) { return 1; }

suite::RegistryProcedures registry()
{
    suite::RegistryProcedures r;
    r.GetQuorAppHandle = &fakeGetQuorAppHandle;
    r.GetQuorPath = &unusedGetQuorPath;
    return r;
}

const QString kMutexName = QString::fromUtf8("株価一覧ミューテックス");

} // namespace

class TestEntryRoutine : public QObject {
    Q_OBJECT

    std::unique_ptr<frametest::StubScenario> scenario_;

    // Builds a scenario with the given registry variant and no standard library. When a registry
    // control is available, it stores kMutexName at index 5, the name the lock is expected to use.
    void prepare(const QString& regVariant)
    {
        scenario_ = std::make_unique<frametest::StubScenario>(regVariant, QString());
        if (StubRegControl* reg = scenario_->reg())
            frametest::setName(reg->mutexNames, 5, kMutexName);
    }

private slots:
    void init()
    {
        frametest::resetRecording();
        appHandle = AppHandle{};
    }
    // Dropping the scenario ends its library set before the next test builds its own.
    void cleanup() { scenario_.reset(); }

    // With no registry library the claim neither runs nor succeeds: exit code 1 and a single plain
    // box that names the library.
    void libraryMissing()
    {
        prepare(QString());
        const app::SingleInstanceClaim claim = app::claimSingleInstance(registry());
        QVERIFY(!claim.run);
        QCOMPARE(claim.exitCode, 1);
        QCOMPARE(int(messages().size()), 1);
        QCOMPARE(messages()[0].function, QStringLiteral("plain"));
        QCOMPARE(messages()[0].line1, QString::fromUtf8("PQUORREG.DLLのオープンに失敗しました"));
    }

    void mutexNameMissing()
    {
        // A registry variant without GetMutexName gives one box naming that procedure, and the
        // program does not run.
        prepare("reg_no_mutexname");
        const app::SingleInstanceClaim claim = app::claimSingleInstance(registry());
        QVERIFY(!claim.run);
        QCOMPARE(int(messages().size()), 1);
        QCOMPARE(messages()[0].line1, QString::fromUtf8("GetMutexNameが見つからない"));
    }

    void mutexNameFailsSilently()
    {
        prepare("reg_full");
        // GetMutexName returns 202: the program does not run, shows no box and takes no lock.
        scenario_->reg()->mutexResult = 202;
        const app::SingleInstanceClaim claim = app::claimSingleInstance(registry());
        QVERIFY(!claim.run);
        QVERIFY(messages().empty());
        QVERIFY(!claim.lock);
    }

    void firstStartTakesTheLock()
    {
        prepare("reg_full");
        const app::SingleInstanceClaim claim = app::claimSingleInstance(registry());
        QVERIFY(claim.run);
        QVERIFY(claim.lock && claim.lock->acquired());
        QVERIFY(platform::SingleInstanceLock::isHeld(kMutexName));
        // A first start takes the lock and never calls GetQuorAppHandle, so the running copy is
        // only looked for when the lock is already held.
        QCOMPARE(appHandle.calls, 0);
        QVERIFY(messages().empty());
    }

    void secondStart_data()
    {
        QTest::addColumn<bool>("runningFrame");
        QTest::addColumn<int>("appHandleResult");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("running copy brought to the front")
            << true << 0 << 0 << QStringList{"274 F020 0", "274 F120 0"} << QStringList{};
        QTest::newRow("no frame of the running copy") << false << 0 << 0 << QStringList{} << QStringList{};
        // A failing GetQuorAppHandle gives exit code 1, nothing sent to the frame, and an error
        // box carrying the library name and the code 203.
        QTest::newRow("GetQuorAppHandle fails") << true << 203 << 1 << QStringList{}
                                                << QStringList{"PQUORREG.DLL 203"};
    }
    void secondStart()
    {
        QFETCH(bool, runningFrame);
        QFETCH(int, appHandleResult);
        QFETCH(int, exitCode);
        QFETCH(QStringList, received);
        QFETCH(QStringList, shown);

        prepare("reg_full");
        // Holds the lock under the same name, so the claim below acts like a second copy.
        platform::SingleInstanceLock firstCopy(kMutexName);
        QVERIFY(firstCopy.acquired());

        QStringList got;
        // Stands in for the running copy's frame and records every message it receives. For
        // example, a wParam of 0xf020 is recorded as "F020".
        platform::MessageEndpoint frame(QStringLiteral("TForm1"), QString::fromUtf8("株価一覧 Velkora 1"),
                                        [&](uint32_t message, uint64_t wParam, int64_t lParam) -> int64_t {
                                            got << QStringLiteral("%1 %2 %3")
                                                       .arg(message)
                                                       .arg(wParam, 0, 16)
                                                       .arg(lParam)
                                                       .toUpper();
                                            return 0;
                                        });
        QVERIFY(frame.isListening());
        // A handle of 0 at index 5 means the running copy has no frame, and the row expects
        // nothing to be sent.
        appHandle.running = runningFrame ? frame.handle() : 0;
        appHandle.result = appHandleResult;

        const app::SingleInstanceClaim claim = app::claimSingleInstance(registry());
        QVERIFY(!claim.run);
        QCOMPARE(claim.exitCode, exitCode);
        // The running copy is looked up exactly once.
        QCOMPARE(appHandle.calls, 1);
        QCOMPARE(got, received);
        QStringList errors;
        for (const auto& m : messages())
            errors << QStringLiteral("%1 %2").arg(m.library).arg(m.code);
        QCOMPARE(errors, shown);
        QVERIFY(QApplication::topLevelWidgets().isEmpty()); // no window of the second copy
    }

    void hintTimeForEveryWidget()
    {
        // The installed HintTime is deleted at the end, so it does not affect later tests.
        app::HintTime* hint = app::HintTime::install(app::kHintPauseMs);
        QWidget widget;
        widget.setToolTip(QStringLiteral("hint"));
        QWidget own;
        own.setToolTip(QStringLiteral("own"));
        own.setToolTipDuration(500);
        QHelpEvent first(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(&widget, &first);
        QHelpEvent second(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(&own, &second);
        // A widget with no duration of its own gets 60000 once a tooltip event reaches it, while
        // one that set 500 keeps its value.
        QCOMPARE(widget.toolTipDuration(), 60000);
        QCOMPARE(own.toolTipDuration(), 500);
        delete hint;
    }

    // The frame runs on X11, through XWayland on a Wayland desktop, whenever
    // an X display is there and nobody asked for a platform.
    void displayPlatform_data()
    {
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("chosen"); // empty: left as it is
        QTest::newRow("unset, X display") << QByteArray() << QByteArray(":0") << QByteArray("xcb");
        QTest::newRow("empty, X display") << QByteArray("") << QByteArray(":1") << QByteArray("xcb");
        QTest::newRow("unset, Wayland only") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("wayland asked for") << QByteArray("wayland") << QByteArray(":0") << QByteArray();
        QTest::newRow("offscreen asked for") << QByteArray("offscreen") << QByteArray(":0") << QByteArray();
        QTest::newRow("xcb asked for") << QByteArray("xcb") << QByteArray() << QByteArray();
    }
    void displayPlatform()
    {
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, chosen);
        // No choice (nullopt) is compared as an empty QByteArray. In these rows xcb is chosen only
        // when the platform is unset or empty and a display is given.
        QCOMPARE(app::displayPlatformFor(qpaPlatform, display).value_or(QByteArray()), chosen);
    }
};

QTEST_MAIN(TestEntryRoutine)
#include "tst_EntryRoutine.moc"
