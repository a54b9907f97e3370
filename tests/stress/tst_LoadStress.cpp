// Nine full lists on a demo market under the frame, many times over: lists
// opened, closed while they load and after, a tenth asked for, an exit that
// loading lists refuse and that the last worker's end runs again, and the
// frame made again as at the next start. Each trial's order comes from its
// seed (printed; VELKORA_STRESS_SEED replays one, VELKORA_STRESS_TRIALS sets
// how many run). No crash, no box, and the settings written exactly once per
// exit, never while the exit is refused.
#include <QFile>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QtTest>
#include <algorithm>
#include <random>

#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "quor/quormsg_recording.h"
#include "tests/stress/StressMarket.h"
#include "tests/support/LibraryFolder.h"

using listwin::TFmChild;

namespace {

constexpr int kTrials = 6; // in CI; VELKORA_STRESS_TRIALS=N runs more by hand
constexpr int kMaxLists = 9;
// Waits below only bound a hang; nothing here is timed.
constexpr int kHangBoundMs = 20000;

using CountProc = int (*)(const char*);
using ResetProc = void (*)();

QByteArray storeText()
{
    QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velkora/registry.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<TFmChild*> listWindows(const TForm1& frame)
{
    return frame.mdiArea()->findChildren<TFmChild*>();
}

bool anyWorker(const TForm1& frame)
{
    const QList<TFmChild*> windows = listWindows(frame);
    return std::any_of(windows.cbegin(), windows.cend(), [](TFmChild* c) { return c->Worker != nullptr; });
}

bool anyRefusingWindow(const TForm1& frame)
{
    for (TFmChild* child : listWindows(frame))
        if (child->Worker && !child->ClosePending)
            return true;
    return false;
}

} // namespace

class TestLoadStress : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LibraryFolder> libraries_;
    QStringList plainBoxes_;
    CountProc writes_ = nullptr;
    ResetProc resetWrites_ = nullptr;
    int refusedExits_ = 0;
    int fullLists_ = 0;

    QStringList boxes() const
    {
        QStringList all = plainBoxes_;
        for (const auto& call : quor::recording::recordedCalls())
            all << call.describe();
        return all;
    }

    void runTrial(uint32_t seed, int trial);

private slots:
    void initTestCase()
    {
        QVERIFY2(!qgetenv("VELKORA_TEST_TMP").isEmpty(), "run through run-isolated.sh");
        platform::setPlainMessageHandler([this](const QString& text) { plainBoxes_ << text; });
        QString error;
        QVERIFY2(stresstest::makeDemoMarket(100, 250, &error), qPrintable(error));

        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        const QString counting = testsupport::builtLibraryFolder() + QStringLiteral("/stress/libcounting_pquorreg.so");
        QVERIFY(libraries_->link("PQUORREG.DLL", counting));
        QVERIFY(libraries_->link("PQUORSTD.DLL", testsupport::realLibrary("PQUORSTD.DLL")));
        QVERIFY(libraries_->link("PQUORMSG.DLL", testsupport::recordingMessageLibrary()));
        QLibrary shim(counting);
        writes_ = reinterpret_cast<CountProc>(shim.resolve("CountedIntegerWrites"));
        resetWrites_ = reinterpret_cast<ResetProc>(shim.resolve("ResetCountedIntegerWrites"));
        QVERIFY(writes_ && resetWrites_);
    }
    void cleanupTestCase()
    {
        stresstest::releaseHold();
        libraries_.reset();
        qInfo("stress: %d exits refused and run again, %d full lists checked", refusedExits_, fullLists_);
    }

    void trials()
    {
        const QByteArray fixed = qgetenv("VELKORA_STRESS_SEED");
        const uint32_t base = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
        const int asked = qEnvironmentVariableIntValue("VELKORA_STRESS_TRIALS");
        const int count = !fixed.isEmpty() ? 1 : asked > 0 ? asked : kTrials;
        for (int trial = 0; trial < count; ++trial) {
            const uint32_t seed = base + uint32_t(trial);
            qInfo("trial %d seed %u (replay: VELKORA_STRESS_SEED=%u)", trial, seed, seed);
            runTrial(seed, trial);
            if (QTest::currentTestFailed())
                return;
        }
        // Every trial's exit met a loading list first.
        QCOMPARE(refusedExits_, count);
    }
};

void TestLoadStress::runTrial(uint32_t seed, int trial)
{
    std::mt19937 rng(seed);
    auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    plainBoxes_.clear();
    quor::recording::clearRecordedCalls();
    resetWrites_();

    auto frame = std::make_unique<TForm1>(stresstest::frameEnvironment());
    QVERIFY(!frame->startupAborted());
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n')));
    // The last start's exit wrote Step; this start read it back.
    if (trial > 0)
        QCOMPARE(frame->settings().Step, 100 + trial - 1);
    const int32_t step = 100 + trial;
    frame->settings().Step = step;

    // Full lists stay loading at their last code until the test lets them go.
    stresstest::holdCode(stresstest::lastCodeWithData(*frame));
    QVERIFY(stresstest::lastCodeWithData(*frame) > 1301);

    auto openList = [&] {
        stresstest::setNextPeriod(int(rng() % 3));
        const int before = frame->frameState().OpenListCount;
        const std::size_t boxesBefore = quor::recording::recordedCalls().size();
        frame->bars()->ToolbarButton971->trigger();
        // A tenth list is refused without a dialog; a notice says why.
        QCOMPARE(frame->frameState().OpenListCount, std::min(before + 1, kMaxLists));
        QVERIFY(!frame->frameState().SelectionDialogOpen);
        if (before == kMaxLists) {
            const auto calls = quor::recording::recordedCalls();
            QCOMPARE(calls.size(), boxesBefore + 1);
            QCOMPARE(calls.back().texts.value(1), QStringLiteral("一度に開ける一覧は9つまでです。"));
            if (boxesBefore == 0)
                quor::recording::clearRecordedCalls(); // any other box stays for the checks below
        }
    };
    for (int i = 0; i < kMaxLists; ++i) {
        openList();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(listWindows(*frame).size(), kMaxLists);

    // Random work on the open lists: closes (refused while loading, a second
    // close minimises), a tenth run command, activation, scrolling, short
    // stretches of loading with the hold released.
    const int steps = 8 + int(rng() % 10);
    for (int s = 0; s < steps; ++s) {
        const QList<TFmChild*> windows = listWindows(*frame);
        const int op = int(rng() % 6);
        if (op == 0 && !windows.isEmpty()) {
            TFmChild* child = windows[int(rng() % uint32_t(windows.size()))];
            child->close();
            if (chance(30))
                child->close();
        } else if (op == 1) {
            openList();
        } else if (op == 2 && !windows.isEmpty()) {
            frame->mdiArea()->setActiveSubWindow(windows[int(rng() % uint32_t(windows.size()))]);
        } else if (op == 3) {
            frame->bars()->ToolbarButton976->trigger(); // a step on the active list
        } else if (op == 4) {
            stresstest::releaseHold();
            QTest::qWait(int(rng() % 30));
            stresstest::holdCode(stresstest::lastCodeWithData(*frame));
        } else {
            QTest::qWait(int(rng() % 20));
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(frame->frameState().OpenListCount <= kMaxLists);
    }
    // Let the lists load to their end (the windows closed meanwhile go), and
    // check that every list that ended on its own holds every code with data.
    stresstest::releaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(!anyWorker(*frame), kHangBoundMs);
    stresstest::holdCode(stresstest::lastCodeWithData(*frame));
    const int codesWithData = int(std::count(frame->startupTables().hasData.cbegin(),
                                             frame->startupTables().hasData.cend(), 1));
    int fullLists = 0;
    for (TFmChild* child : listWindows(*frame)) {
        if (child->ClosePending)
            continue;
        QCOMPARE(child->StringGrid1->RowCount() - 1, codesWithData);
        QCOMPARE(child->StringGrid1->Cells(listwin::ColCode, child->StringGrid1->RowCount() - 1),
                 QByteArray::number(stresstest::lastCodeWithData(*frame)));
        ++fullLists;
    }
    QVERIFY(fullLists > 0);
    fullLists_ += fullLists;

    // The exit must meet a list that refuses it.
    if (!anyRefusingWindow(*frame)) {
        if (frame->frameState().OpenListCount >= kMaxLists) {
            // Make room: a loaded window closes at once.
            for (TFmChild* child : listWindows(*frame))
                if (!child->Worker && !child->ClosePending) {
                    child->close();
                    break;
                }
            QTRY_VERIFY_WITH_TIMEOUT(frame->frameState().OpenListCount < kMaxLists, kHangBoundMs);
        }
        openList();
    }
    QVERIFY(anyRefusingWindow(*frame));

    const QByteArray storeBefore = storeText();
    QCOMPARE(writes_("Step"), 0);
    // The exit button, the menu's exit or the system's close (Alt+F4, the close box).
    switch (rng() % 3) {
    case 0: frame->bars()->ToolbarButton973->trigger(); break;
    case 1: frame->exitCommand(); break;
    default: frame->windowMessage(app::WM_SYSCOMMAND, app::SC_CLOSE, 0); break;
    }
    QVERIFY2(frame->isVisible(), "a loading list refuses the exit");
    QVERIFY(frame->exitPending());
    QCOMPARE(writes_("Step"), 0);
    QCOMPARE(writes_("MainLeft"), 0);
    QCOMPARE(storeText(), storeBefore);
    ++refusedExits_;

    // The workers end; the last refusing window's end runs the exit again.
    QTest::qWait(int(rng() % 20));
    stresstest::releaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), kHangBoundMs);
    QCOMPARE(writes_("MainLeft"), 1);
    QCOMPARE(writes_("Step"), 1);
    QCOMPARE(writes_("GridFontNo"), 1);
    QVERIFY(storeText().contains("Step=" + QByteArray::number(step)));

    frame.reset();
    QCOMPARE(stresstest::waitingWorkers(), 0);
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n')));
    // Nothing more is written once the frame has gone.
    QCOMPARE(writes_("Step"), 1);
}

QTEST_MAIN(TestLoadStress)
#include "tst_LoadStress.moc"
