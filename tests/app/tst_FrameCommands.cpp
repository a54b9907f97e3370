// The frame's commands, messages and toolbar layouts, driven through its
// actions and messages; the selection dialog is a script and the registry a
// stub with a text store.
#include <QDialog>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <csignal>

#include "app/CloseSignals.h"
#include "app/EntryRoutine.h"
#include "app/ProgramIdentity.h"
#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "app/toolbars/ToolbarDocks.h"
#include "listwin/FrameMessages.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "print/PrintServiceLoader.h"
#include "suite/Cp932.h"
#include "tests/app/support/FrameTestSupport.h"
#include "tests/app/support/FakeStartupProcedures.h"

using frametest::messages;
using listwin::TFmChild;
using namespace frame_messages;

namespace {

// The root key of the frame's settings in the stub's text store. Tests add "\\Default",
// "\\Default.Left", "\\Default.Right" and toolbar names to it with backslashes.
const QByteArray kSettingsKey = "Software\\Velkora\\Kabuka";


// What the scripted selection dialog does on each run.
struct Script {
    // What exec returns. Only ModalOk writes the display request and the caption.
    int result = app::SelectionDialog::ModalOk;
    int32_t codeCount = 5;
    // Copied into UseCodeList. The tests set it to 1 whenever they give codes.
    uint8_t useCodeList = 0;
    std::vector<uint16_t> codes;
    // The frame's ListCaption is set to this text, encoded as CP932, and the new list window is
    // expected to take it as its title.
    QString caption = QStringLiteral("東証１部 日足 [2024/05/17]");
    std::function<void()> during; // runs while the dialog is "open"
    // Incremented in ScriptedDialog's constructor, so it counts dialogs built, not dialogs shown.
    int created = 0;
    // The wParam and lParam of every RefreshSiblingList call, in order.
    std::vector<std::pair<uint64_t, int64_t>> refreshed;
};
// A single script shared by every dialog. init replaces it with a fresh Script before each test.
Script script;

class ScriptedDialog : public app::SelectionDialog {
public:
    explicit ScriptedDialog(TForm1& frame) : frame_(frame) { ++script.created; }
    // Runs the during hook first, as if while the dialog were open. On OK it resets the frame's
    // display request before filling it, so any field the script does not set stays at its reset
    // value.
    int exec() override
    {
        if (script.during)
            script.during();
        if (script.result == ModalOk) {
            selection::DisplayRequest& r = frame_.displayRequest();
            r.reset();
            r.CodeCount = script.codeCount;
            r.UseCodeList = script.useCodeList;
            for (size_t i = 0; i < script.codes.size(); ++i)
                r.Codes[i] = script.codes[i];
            frame_.frameState().ListCaption = suite::toCp932(script.caption);
        }
        return script.result;
    }
    void RefreshSiblingList(uint64_t wParam, int64_t lParam) override { script.refreshed.emplace_back(wParam, lParam); }

private:
    TForm1& frame_;
};

// Fake start-up procedures, plus a factory that builds a ScriptedDialog each time the frame asks
// for a selection dialog.
app::FrameEnvironment environment()
{
    app::FrameEnvironment env;
    frametest::useFakeStartupProcedures(env);
    env.selectionDialog = [](TForm1& frame) { return std::make_unique<ScriptedDialog>(frame); };
    return env;
}

// The stub registry's text store, reached through the stub itself.
template <class Proc>
Proc stubProc(const char* name)
{
    // Loads the reg_full stub by path and resolves one of its functions. PreventUnloadHint keeps
    // the library mapped after the QLibrary object is destroyed, so the returned pointer stays
    // usable. A failed load gives nullptr.
    QLibrary library(QStringLiteral(FRAME_STUB_DIR "/reg_full/libpquorreg.so"));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    return library.load() ? reinterpret_cast<Proc>(library.resolve(name)) : nullptr;
}
// A null text from the stub becomes an empty QByteArray, which is why the tests check isEmpty to
// tell that a value was never stored.
QByteArray storedText(const QByteArray& key, const char* value)
{
    const auto read = stubProc<quor::GeneralRegReadStringProc>("GeneralRegReadString");
    const char* text = nullptr;
    read(key.constData(), value, &text);
    return text ? QByteArray(text) : QByteArray();
}
void setStoredText(const QByteArray& key, const char* value, const char* text)
{
    stubProc<quor::GeneralRegWriteStringProc>("GeneralRegWriteString")(key.constData(), value, text);
}

// The texts of the menu-bar actions that are visible, in menu-bar order.
QStringList visibleMenus(QMainWindow& frame)
{
    QStringList out;
    for (QAction* a : frame.menuBar()->actions())
        if (a->isVisible())
            out << a->text();
    return out;
}

bool toolbarShown(TForm1& frame, const char* name)
{
    // Looks up the toolbar by object name, so an unknown name dereferences null.
    return frame.findChild<QToolBar*>(QString::fromLatin1(name))->isVisible();
}

} // namespace

class TestFrameCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<frametest::StubScenario> scenario_;

    // Gives nullptr when the window is never exposed, which the tests catch with QVERIFY(frame).
    std::unique_ptr<TForm1> startFrame()
    {
        auto frame = std::make_unique<TForm1>(environment());
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        return frame;
    }

    // Triggers the run command. It counts on a new list window being appended to subWindowList,
    // and returns it only when the number of windows grew, otherwise nullptr.
    static TFmChild* run(TForm1& frame)
    {
        const int before = int(frame.mdiArea()->subWindowList().size());
        frame.bars()->ToolbarButton971->trigger();
        const QList<QMdiSubWindow*> windows = frame.mdiArea()->subWindowList();
        return int(windows.size()) > before ? qobject_cast<TFmChild*>(windows.last()) : nullptr;
    }

private slots:
    void init()
    {
        frametest::resetRecording();
        // Every test starts with the full registry and full standard stubs. Tests that need
        // another variant replace the scenario.
        scenario_ = std::make_unique<frametest::StubScenario>("reg_full", "std_full");
        // Empties the stub's text store, so every test begins like a first start.
        stubProc<void (*)()>("StubRegClearTexts")();
        script = Script{};
    }
    void cleanup() { scenario_.reset(); }

    // First start: the defaults and the user's layout are stored; the frame
    // shows only Toolbar971 and three menus.
    void firstStartLook()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(toolbarShown(*frame, "Toolbar971"));
        QVERIFY(!toolbarShown(*frame, "Toolbar972"));
        QVERIFY(!toolbarShown(*frame, "Toolbar973"));
        QVERIFY(!toolbarShown(*frame, "Toolbar974"));
        QCOMPARE(frame->toolBarArea(frame->bars()->Toolbar971), Qt::TopToolBarArea);
        QCOMPARE(visibleMenus(*frame), (QStringList{"ﾌｧｲﾙ(&F)", "ｵﾌﾟｼｮﾝ(&O)", "ﾊﾞｰｼﾞｮﾝ情報(&A)"}));
        QVERIFY(!frame->bars()->Print1->isEnabled());
        // Each of the four settings keys has a Rev and a DockPos stored for each of the four
        // toolbars.
        for (const QByteArray& key : {kSettingsKey, kSettingsKey + "\\Default", kSettingsKey + "\\Default.Left",
                                      kSettingsKey + "\\Default.Right"}) {
            for (const char* bar : {"Toolbar971", "Toolbar972", "Toolbar973", "Toolbar974"}) {
                const QByteArray sub = key + '\\' + bar;
                QVERIFY2(!storedText(sub, "Rev").isEmpty(), sub.constData());
                QVERIFY2(!storedText(sub, "DockPos").isEmpty(), sub.constData());
            }
        }
        // brokenDefaultWrittenAgain writes 300 here and expects it to be stored again below 300.
        QVERIFY(storedText(kSettingsKey + "\\Default\\Toolbar974", "DockPos").toInt() < 300);
        QVERIFY(messages().empty());
    }

    void brokenDefaultWrittenAgain()
    {
        { auto first = startFrame(); }
        setStoredText(kSettingsKey + "\\Default\\Toolbar974", "DockPos", "300");
        setStoredText(kSettingsKey + "\\Default.Left\\Toolbar971", "DockPos", "12345");
        auto frame = startFrame();
        QVERIFY(storedText(kSettingsKey + "\\Default\\Toolbar974", "DockPos").toInt() < 300);
        // An out-of-range DockPos of 12345 is stored again as "0".
        QCOMPARE(storedText(kSettingsKey + "\\Default.Left\\Toolbar971", "DockPos"), QByteArray("0"));
    }

    void missingReadStringIsReported()
    {
        scenario_.reset(); // its end resets the library folder
        scenario_ = std::make_unique<frametest::StubScenario>("reg_no_readstring", "std_full");
        // Building the frame alone, without showing it, is enough to give one box naming
        // GeneralRegReadString, with "<null>" on its second line and kind 1.
        TForm1 frame(environment());
        QCOMPARE(messages().size(), size_t(1));
        QCOMPARE(messages()[0].caption, QStringLiteral("GetProcAddress Error"));
        QCOMPARE(messages()[0].line1, QStringLiteral("GeneralRegReadString関数が見つからない"));
        QCOMPARE(messages()[0].line2, QStringLiteral("<null>"));
        QCOMPARE(messages()[0].kind, 1);
    }

    void runOpensAListWindow()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        TFmChild* child = run(*frame);
        QVERIFY(child);
        QCOMPARE(script.created, 1);
        QCOMPARE(child->windowTitle(), script.caption);
        QCOMPARE(frame->frameState().OpenListCount, 1);
        // After the dialog closes, the frame no longer marks it as open. The new list scrolls
        // forward (ScrollState 1, ToolbarButton974 checked), and the list toolbars, the six menus
        // and printing become available.
        QVERIFY(!frame->frameState().SelectionDialogOpen);
        QVERIFY(frame->bars()->ToolbarButton974->isChecked());
        QCOMPARE(child->ScrollState, 1);
        QVERIFY(!frame->bars()->ToolbarButton9710->isEnabled());
        QVERIFY(toolbarShown(*frame, "Toolbar972") && toolbarShown(*frame, "Toolbar974"));
        QCOMPARE(visibleMenus(*frame).size(), 6);
        QVERIFY(frame->bars()->N12->menuAction()->isVisible());
        QVERIFY(frame->bars()->Print1->isEnabled());
    }

    void cancelOpensNothing()
    {
        auto frame = startFrame();
        script.result = app::SelectionDialog::ModalCancel;
        // Cancel still builds a dialog but opens no window, and leaves ToolbarButton9710 enabled
        // as it is with no list scrolling.
        QVERIFY(!run(*frame));
        QCOMPARE(script.created, 1);
        QVERIFY(!frame->frameState().SelectionDialogOpen);
        QVERIFY(frame->bars()->ToolbarButton9710->isEnabled());
    }

    void orderedListWithoutData_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no code has data") << QList<int>{3, 9, 9999} << false;
        QTest::newRow("one code has data") << QList<int>{3, 10} << true;
    }
    // With a code list, a window opens only when at least one listed code has data. In both rows
    // the first entry of the request becomes 10000 afterwards.
    void orderedListWithoutData()
    {
        QFETCH(QList<int>, codes);
        QFETCH(bool, opens);
        auto frame = startFrame();
        script.useCodeList = 1;
        for (int c : codes)
            script.codes.push_back(uint16_t(c));
        QCOMPARE(run(*frame) != nullptr, opens);
        QCOMPARE(frame->displayRequest().Codes[0], uint16_t(10000)); // code 3 emptied in place
        QVERIFY(messages().empty());
    }

    void tenthRunCommandSaysWhy()
    {
        auto frame = startFrame();
        for (int i = 0; i < 9; ++i)
            QVERIFY(run(*frame));
        QCOMPARE(frame->frameState().OpenListCount, 9);
        QCOMPARE(script.created, 9);
        // Cleared so that only the tenth run's message is counted.
        frametest::resetRecording();
        // The tenth run builds no dialog (created stays 9) and opens nothing. It shows one box of
        // kind 1 placed using the suite's AutoMousePos.
        QVERIFY(!run(*frame));
        QCOMPARE(script.created, 9);
        QVERIFY(!frame->frameState().SelectionDialogOpen);
        QCOMPARE(frame->frameState().OpenListCount, 9);
        QCOMPARE(messages().size(), size_t(1));
        const frametest::RecordedMessage& m = messages()[0];
        QCOMPARE(m.caption, QStringLiteral("確認"));
        QCOMPARE(m.line1, QStringLiteral("一度に開ける一覧は9つまでです。"));
        QCOMPARE(m.kind, 1);
        QCOMPARE(m.autoMousePos, int(frame->suiteState().AutoMousePos));
    }

    void suiteListReachesOnlyAnOpenDialog()
    {
        auto frame = startFrame();
        // With no dialog open, the message returns 0 and refreshes nothing.
        QCOMPARE(frame->windowMessage(WM_SUITELIST, uint64_t(31) << 16, 7), int64_t(0));
        QVERIFY(script.refreshed.empty());
        script.result = app::SelectionDialog::ModalCancel;
        TForm1* f = frame.get();
        // Sent from inside exec, so it arrives while the dialog counts as open and is passed to
        // RefreshSiblingList with its wParam and lParam unchanged. Cancel keeps a list window from
        // opening.
        script.during = [f] { f->windowMessage(WM_SUITELIST, uint64_t(38) << 16, 4); };
        run(*frame);
        QCOMPARE(script.refreshed.size(), size_t(1));
        QCOMPARE(script.refreshed[0].first, uint64_t(38) << 16);
        QCOMPARE(script.refreshed[0].second, int64_t(4));
        // Once the dialog has closed, the same message reaches nothing again.
        frame->windowMessage(WM_SUITELIST, uint64_t(31) << 16, 7);
        QCOMPARE(script.refreshed.size(), size_t(1));
    }

    void stepsAtBothEnds()
    {
        auto frame = startFrame();
        TFmChild* child = run(*frame);
        QVERIFY(child);
        // With Step 10 a forward step from row 95 would go to 105. It stops at row 99, the last of
        // 100 rows. A back step from row 5 would go to -5 and stops at row 1, since row 0 is the
        // header.
        frame->settings().Step = 10;
        child->StringGrid1->setRowCount(100);
        child->StringGrid1->setRow(95);
        frame->bars()->ToolbarButton976->trigger();
        QCOMPARE(child->StringGrid1->Row(), 99);
        // A step stops the scrolling: ScrollState 0, ToolbarButton974 unchecked and
        // ToolbarButton9710 enabled.
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!frame->bars()->ToolbarButton974->isChecked());
        QVERIFY(frame->bars()->ToolbarButton9710->isEnabled());
        QVERIFY(child->Timer1.isActive()); // a step leaves the timer
        child->StringGrid1->setRow(5);
        frame->bars()->N32->trigger();
        QCOMPARE(child->StringGrid1->Row(), 1);
    }

    void scrollToggles()
    {
        auto frame = startFrame();
        TFmChild* child = run(*frame);
        toolbars::FrameBars& b = *frame->bars();
        // ToolbarButton974 switches forward scrolling on and off, while ToolbarButton977 and N33
        // do the same for backward. The timer runs while the state is not 0, and ToolbarButton9710
        // is enabled only while stopped.
        b.ToolbarButton974->trigger(); // 1 -> 0
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!child->Timer1.isActive());
        QVERIFY(!b.ToolbarButton974->isChecked() && !b.ToolbarButton977->isChecked());
        QVERIFY(b.ToolbarButton978->isEnabled() && b.ToolbarButton9710->isEnabled());
        b.N33->trigger(); // 0 -> -1
        QCOMPARE(child->ScrollState, -1);
        QVERIFY(child->Timer1.isActive());
        QVERIFY(!b.ToolbarButton974->isChecked() && b.ToolbarButton977->isChecked());
        QVERIFY(!b.ToolbarButton9710->isEnabled());
        b.ToolbarButton974->trigger(); // -1 -> 1
        QCOMPARE(child->ScrollState, 1);
        QVERIFY(b.ToolbarButton974->isChecked() && !b.ToolbarButton977->isChecked());
        b.ToolbarButton977->trigger(); // 1 -> -1
        b.ToolbarButton977->trigger(); // -1 -> 0
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!b.ToolbarButton977->isChecked());
    }

    // A start or a step owes no rows for the time the list stood: the first
    // tick after it moves one row, however long the list was stopped.
    void startAndStepOweNoRows_data()
    {
        QTest::addColumn<bool>("step");
        QTest::newRow("stop, then start again") << false;
        QTest::newRow("a step, then start again") << true;
    }
    void startAndStepOweNoRows()
    {
        QFETCH(bool, step);
        int64_t now = 0;
        auto frame = startFrame();
        TFmChild* child = run(*frame);
        QVERIFY(child);
        // Waits for the list's worker to finish, so it cannot write to the grid while the test
        // sets up rows.
        QTRY_VERIFY(!child->Worker);
        listwin::StringGrid* grid = child->StringGrid1;
        grid->setRowCount(100);
        for (int row = 1; row < 100; ++row)
            grid->setCells(listwin::ColPeriodHighMonth, row, " 3");
        grid->setRow(5);
        frame->settings().Step = 10;
        toolbars::FrameBars& b = *frame->bars();
        child->ScrollState = 1;
        child->Timer1.start();
        // From here on the list reads time only from now, and the test calls Timer1Timer itself.
        // interval is one timer period on this clock.
        child->setScrollClock([&now] { return now; }); // no events run from here on: the ticks are these
        const int64_t interval = int64_t(child->Timer1.interval()) * 1000;
        now += interval;
        // One period after the start moves one row, from 5 to 6.
        child->Timer1Timer();
        QCOMPARE(grid->Row(), 6);
        if (step)
            b.ToolbarButton976->trigger(); // a step: stopped, the timer left on
        else
            b.ToolbarButton974->trigger(); // 1 -> 0: the timer off
        QCOMPARE(child->ScrollState, 0);
        // Fifty periods go by while the list is stopped. After the restart, one more period may
        // move only one row and not fifty-one.
        now += 50 * interval;
        b.ToolbarButton974->trigger(); // 0 -> 1
        QCOMPARE(child->ScrollState, 1);
        const int from = grid->Row();
        now += interval;
        child->Timer1Timer();
        QCOMPARE(grid->Row(), from + 1);
    }

    // Space pauses; the forward toggle then starts from the stopped state;
    // space pauses again and saves forward.
    void pauseToggleAndPauseAgain()
    {
        auto frame = startFrame();
        TFmChild* child = run(*frame);
        QVERIFY(child);
        toolbars::FrameBars& b = *frame->bars();
        QTest::keyClick(child->StringGrid1, Qt::Key_Space);
        QCOMPARE(child->ScrollState, 0);
        QVERIFY(!b.ToolbarButton974->isChecked() && !b.ToolbarButton977->isChecked());
        QVERIFY(b.ToolbarButton9710->isEnabled());
        b.ToolbarButton974->trigger(); // 0 -> 1
        QCOMPARE(child->ScrollState, 1);
        QVERIFY(b.ToolbarButton974->isChecked());
        QVERIFY(!b.ToolbarButton9710->isEnabled());
        QTest::keyClick(child->StringGrid1, Qt::Key_Space);
        QCOMPARE(child->ScrollState, 0);
        QCOMPARE(child->PausedScrollState, 1);
        QVERIFY(!b.ToolbarButton974->isChecked());
        b.ToolbarButton977->trigger(); // 0 -> -1
        QTest::keyClick(child->StringGrid1, Qt::Key_Space);
        QCOMPARE(child->PausedScrollState, -1);
        QTest::keyClick(child->StringGrid1, Qt::Key_Space);
        QCOMPARE(child->ScrollState, -1);
        QVERIFY(!b.ToolbarButton974->isChecked() && b.ToolbarButton977->isChecked());
        QVERIFY(!b.ToolbarButton9710->isEnabled());
    }

    void commandsWithoutListWindowDoNothing()
    {
        auto frame = startFrame();
        toolbars::FrameBars& b = *frame->bars();
        // With no list window, the scroll toggle leaves itself unchecked, and the step and
        // ToolbarButton9714 commands do nothing.
        b.ToolbarButton974->trigger();
        QVERIFY(!b.ToolbarButton974->isChecked());
        b.ToolbarButton976->trigger();
        b.ToolbarButton9714->trigger();
        // The arrange message returns 0 and the frame stays up.
        QCOMPARE(frame->windowMessage(WM_ARRANGELISTS, ArrangeCascade, 0), int64_t(0));
        QVERIFY(frame->isVisible());
    }

    // Printing is a module of its own, loaded by the first print or printer
    // set-up: the start maps neither Qt Print Support nor libcups. One that
    // cannot be loaded is said in a box that names it, and the frame goes on.
    void printModuleMissing_data()
    {
        QTest::addColumn<bool>("setUp"); // the printer set-up command, else the print command
        QTest::newRow("print") << false;
        QTest::newRow("printer set-up") << true;
    }
    void printModuleMissing()
    {
        QFETCH(bool, setUp);
        // An empty folder, so loading the print module fails.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        print::setPrintModuleFolder(empty.path());
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(run(*frame));
        (setUp ? frame->bars()->N4 : frame->bars()->Print1)->trigger();
        // The folder setting is cleared again so later tests do not use the empty folder.
        print::setPrintModuleFolder({});
        QCOMPARE(messages().size(), size_t(1));
        QCOMPARE(messages()[0].function, QStringLiteral("plain"));
        // The single plain box has to name the full path of the module it tried to load.
        QVERIFY2(messages()[0].line1.contains(empty.path() + QStringLiteral("/libvelkora_print.so")),
                 qPrintable(messages()[0].line1));
        QVERIFY(frame->isVisible());
        // The frame and its one list window remain after the failure.
        QCOMPARE(frame->mdiArea()->subWindowList().size(), 1);
    }

    void printModuleLoadsOnFirstUse()
    {
        // Checks whether a library whose name contains the given text is mapped into this process,
        // by searching /proc/self/maps.
        const auto mapped = [](const char* library) {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
        };
        auto frame = startFrame();
        QVERIFY(frame);
        QVERIFY(run(*frame));
        QVERIFY(!mapped("libvelkora_print.so"));
        QVERIFY(!mapped("libQt6PrintSupport"));
        QVERIFY(!mapped("libcups"));
        QString why;
        const std::unique_ptr<print::PrintService> service = print::loadPrintService(&why);
        QVERIFY2(service, qPrintable(why));
        QVERIFY(mapped("libvelkora_print.so"));
        QVERIFY(mapped("libQt6PrintSupport"));
        QVERIFY(messages().empty());
    }

    void closingTheLastOfSeveral()
    {
        auto frame = startFrame();
        TFmChild* a = run(*frame);
        TFmChild* b = run(*frame);
        QVERIFY(a && b);
        // Both workers have to finish first, because a window that is still loading refuses to
        // close (see exitWaitsForLoadingWindows).
        QTRY_VERIFY(!a->Worker && !b->Worker);
        QPointer<TFmChild> pa(a), pb(b);
        QVERIFY(a->close());
        QTRY_VERIFY(!pa);
        // Closing one of two windows leaves the list toolbars, the six menus and printing in
        // place.
        QCOMPARE(frame->frameState().OpenListCount, 1);
        QVERIFY(toolbarShown(*frame, "Toolbar972"));
        QCOMPARE(visibleMenus(*frame).size(), 6);
        QVERIFY(frame->bars()->Print1->isEnabled());
        QVERIFY(b->close());
        QTRY_VERIFY(!pb);
        // Closing the last window returns the frame to its first-start look: only Toolbar971,
        // three menus, N12 hidden and printing disabled.
        QCOMPARE(frame->frameState().OpenListCount, 0);
        QVERIFY(!toolbarShown(*frame, "Toolbar972"));
        QVERIFY(!toolbarShown(*frame, "Toolbar973"));
        QVERIFY(!toolbarShown(*frame, "Toolbar974"));
        QVERIFY(toolbarShown(*frame, "Toolbar971"));
        QCOMPARE(visibleMenus(*frame).size(), 3);
        QVERIFY(!frame->bars()->N12->menuAction()->isVisible());
        QVERIFY(!frame->bars()->Print1->isEnabled());
    }

    void rearrangedLayoutStoredAndRestored()
    {
        auto frame = startFrame();
        TFmChild* child = run(*frame);
        QTRY_VERIFY(!child->Worker);
        frame->docks().setDockedTo("Toolbar973", toolbars::DockSide::Left);
        frame->docks().setDockRow("Toolbar974", 1);
        QPointer<TFmChild> guard(child);
        child->close();
        QTRY_VERIFY(!guard);
        // The layout is stored when the window closes: docking Toolbar973 to the left is stored as
        // "Dock972", and the row as "1".
        QCOMPARE(storedText(kSettingsKey + "\\Toolbar973", "DockedTo"), QByteArray("Dock972"));
        QCOMPARE(storedText(kSettingsKey + "\\Toolbar974", "DockRow"), QByteArray("1"));
        // Something else in between, then the next list window brings it back.
        frame->bars()->N11->trigger();
        QVERIFY(run(*frame));
        QCOMPARE(frame->toolBarArea(frame->bars()->Toolbar973), Qt::LeftToolBarArea);
        QCOMPARE(frame->toolBarArea(frame->bars()->Toolbar971), Qt::TopToolBarArea);
        QCOMPARE(frame->docks().dockRow("Toolbar974"), 1);
        QVERIFY(toolbarShown(*frame, "Toolbar973"));
    }

    void alignLeftWithoutListWindow()
    {
        auto frame = startFrame();
        // With no list window, N10 docks Toolbar971 to the left without showing the list toolbars,
        // and sets StartDockedTo to 2.
        frame->bars()->N10->trigger();
        QCOMPARE(frame->toolBarArea(frame->bars()->Toolbar971), Qt::LeftToolBarArea);
        QVERIFY(toolbarShown(*frame, "Toolbar971"));
        QVERIFY(!toolbarShown(*frame, "Toolbar972"));
        QVERIFY(!toolbarShown(*frame, "Toolbar974"));
        QCOMPARE(frame->settings().StartDockedTo, 2);
        // The choice is written at the close, and the next start uses the left default.
        QVERIFY(frame->close());
        frame.reset();
        StubRegControl* reg = scenario_->reg();
        bool written = false;
        // Scans the writes the stub recorded. A later write of StartDockedTo replaces the result
        // of an earlier one, so the last value written decides.
        for (int i = 0; i < reg->writeCount; ++i)
            if (QByteArray(reg->writes[i]) == "StartDockedTo")
                written = reg->writeValues[i] == 2;
        QVERIFY(written);
        // Puts the value into the stub's store, so the next start reads 2.
        frametest::storeValue(reg, "StartDockedTo", 2);
        auto next = startFrame();
        QCOMPARE(next->settings().StartDockedTo, 2);
        QCOMPARE(next->toolBarArea(next->bars()->Toolbar971), Qt::LeftToolBarArea);
    }

    void fontSize_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("notice"); // empty: no message
        // No box appears when the chosen size equals the pending one. Choosing the other size
        // changes PendingGridFontNo and shows one box of kind 2.
        QTest::newRow("small when small is pending") << 0 << false << QString();
        QTest::newRow("large when large is pending") << 1 << true << QString();
        QTest::newRow("large") << 0 << true << QStringLiteral("フォントサイズを[大]に設定しました.");
        QTest::newRow("small") << 1 << false << QStringLiteral("フォントサイズを[小]に設定しました.");
    }
    void fontSize()
    {
        QFETCH(int, pending);
        QFETCH(bool, large);
        QFETCH(QString, notice);
        auto frame = startFrame();
        frame->settings().PendingGridFontNo = pending;
        frametest::resetRecording();
        (large ? frame->bars()->N15 : frame->bars()->N14)->trigger();
        QCOMPARE(frame->settings().PendingGridFontNo, large ? 1 : 0);
        QVERIFY((large ? frame->bars()->N15 : frame->bars()->N14)->isChecked());
        if (notice.isEmpty()) {
            QVERIFY(messages().empty());
            return;
        }
        QCOMPARE(messages().size(), size_t(1));
        const frametest::RecordedMessage& m = messages()[0];
        QCOMPARE(m.caption, QStringLiteral("ﾌｫﾝﾄｻｲｽﾞの変更"));
        QCOMPARE(m.line1, notice);
        QCOMPARE(m.line2, QStringLiteral("次回起動時より有効になります."));
        QCOMPARE(m.line3, QStringLiteral("<null>"));
        QCOMPARE(m.kind, 2);
        QCOMPARE(m.autoMousePos, int(frame->suiteState().AutoMousePos));
        QCOMPARE(frame->settings().GridFontNo, 0); // the grids of this run keep theirs
    }

    void windowSwitchMenu()
    {
        auto frame = startFrame();
        script.caption = QStringLiteral("東証１部 日足 [2024/05/17]");
        TFmChild* first = run(*frame);
        script.caption = QStringLiteral("全銘柄  ");
        TFmChild* second = run(*frame);
        QVERIFY(first && second);
        // The second window is active, so the menu starts with the first window (data 1) and ends
        // with the active one (data 0).
        frame->mdiArea()->setActiveSubWindow(second);
        frame->rebuildWindowSwitchMenu();
        const QList<QAction*> entries = frame->bars()->PopupMenu2->actions();
        QCOMPARE(entries.size(), 2);
        // From the last in window order down to the active one.
        QCOMPARE(entries[0]->text(), QStringLiteral("東証１部 日足"));
        QCOMPARE(entries[0]->data().toInt(), 1);
        QCOMPARE(entries[1]->text(), QStringLiteral("全銘柄"));
        QCOMPARE(entries[1]->data().toInt(), 0);
        // Choosing an entry activates the window it names.
        entries[0]->trigger();
        QCOMPARE(frame->mdiArea()->activeSubWindow(), first);
        frame->rebuildWindowSwitchMenu(); // rebuilt, not added to
        QCOMPARE(frame->bars()->PopupMenu2->actions().size(), 2);
    }

    void activationFollowsTheWindow()
    {
        auto frame = startFrame();
        TFmChild* a = run(*frame);
        TFmChild* b = run(*frame);
        frame->mdiArea()->setActiveSubWindow(b);
        // Each window keeps its own scroll state. Switching windows sets the buttons to match the
        // active one: a still scrolls forward and b scrolls backward.
        frame->bars()->ToolbarButton977->trigger(); // b backward
        frame->mdiArea()->setActiveSubWindow(a);
        QVERIFY(frame->bars()->ToolbarButton974->isChecked());
        QVERIFY(!frame->bars()->ToolbarButton977->isChecked());
        frame->mdiArea()->setActiveSubWindow(b);
        QVERIFY(frame->bars()->ToolbarButton977->isChecked());
    }

    void arrangeMessages()
    {
        auto frame = startFrame();
        TFmChild* a = run(*frame);
        TFmChild* b = run(*frame);
        frame->mdiArea()->setActiveSubWindow(b);
        frame->bars()->H1->trigger(); // 2: one above the other
        QCOMPARE(a->width(), b->width());
        QVERIFY(a->geometry().top() != b->geometry().top());
        QCOMPARE(b->geometry().top(), 0); // the active one first
        frame->bars()->V1->trigger(); // 3: side by side
        QCOMPARE(a->height(), b->height());
        QCOMPARE(b->geometry().left(), 0);
        const QRect before = a->geometry();
        // An arrange code of 9 leaves a where it was.
        frame->windowMessage(WM_ARRANGELISTS, 9, 0);
        QCOMPARE(a->geometry(), before);
    }

    void maximisedOption()
    {
        auto frame = startFrame();
        TFmChild* a = run(*frame);
        TFmChild* b = run(*frame);
        // Checking N13 sets WindowStatus to 1 and maximises the active window, which is the newest
        // one.
        frame->bars()->N13->trigger(); // checks it
        QCOMPARE(int(frame->settings().WindowStatus), 1);
        QVERIFY(b->isMaximized());
        QPointer<TFmChild> gb(b);
        QTRY_VERIFY(!b->Worker);
        b->close();
        QTRY_VERIFY(!gb);
        // The newest window still open takes the option.
        frame->bars()->N13->trigger();
        QCOMPARE(int(frame->settings().WindowStatus), 0);
        QVERIFY(!a->isMaximized());
        // Opening and hiding N12 updates its checks, so N13 has to show unchecked after the option
        // was turned off.
        frame->bars()->N12->popup(QPoint());
        frame->bars()->N12->hide();
        QVERIFY(!frame->bars()->N13->isChecked());
    }

    // The ranking items act on the active list; a ranking by the rate shows
    // the rate column in every list; the filter names itself in the caption;
    // the next list opens ranked the same way; the items show it checked.
    void rankingCommandsActOnTheActiveList()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        toolbars::FrameBars& b = *frame->bars();
        TFmChild* a = run(*frame);
        TFmChild* other = run(*frame);
        QVERIFY(a && other);
        frame->mdiArea()->setActiveSubWindow(a);
        // A list has 17 columns before the rate column is added.
        QCOMPARE(a->StringGrid1->ColCount(), 17);
        QTRY_VERIFY(!a->Worker);
        // Rows as the row builder writes them (the stub store has no bars).
        a->StringGrid1->setStoredRowCount(5);
        for (int row = 1; row < 5; ++row) {
            a->StringGrid1->setStoredCells(listwin::ColCode, row, QByteArray::number(1300 + row));
            a->StringGrid1->setStoredCells(listwin::ColClose, row, QByteArray::number(100 + row));
            // The changes are 4, 3, 2 and 1 for codes 1301 to 1304, so 1301 rises most.
            a->StringGrid1->setStoredCells(listwin::ColChange, row, QByteArray::number(5 - row)); // 1301 rises most
        }
        a->StringGrid1->setRow(3);
        frame->scrollCommand(listwin::ScrollCommand::StepForward); // stops it a row further
        QCOMPARE(a->ScrollState, 0);
        QCOMPARE(a->StringGrid1->Row(), 4);
        // Ranking by rise sorts only the active list, descending on ColRiseRate. It also adds the
        // rate column to every list and sets ShowRiseRate.
        b.RankRise->trigger();
        // A ranking chosen by name opens at its top, moving forward.
        QCOMPARE(a->StringGrid1->Row(), 1);
        QCOMPARE(a->ScrollState, 1);
        QVERIFY(b.ToolbarButton974->isChecked());
        QCOMPARE(a->Ranking().sort(), rows::RowSort(listwin::ColRiseRate, rows::SortDirection::Descending));
        QVERIFY(!other->Ranking().sort().active());
        for (TFmChild* child : {a, other}) {
            QCOMPARE(child->StringGrid1->ColCount(), listwin::ColRiseRate + 1);
            QVERIFY(child->StringGrid1->ColWidths(listwin::ColRiseRate) > 0);
        }
        QCOMPARE(suite::fromCp932(a->StringGrid1->Cells(listwin::ColRiseRate, 0)), QStringLiteral("騰落率▼"));
        QVERIFY(frame->settings().ShowRiseRate);

        // The limit 750 shows as 7.50% in the caption of the active list only, and is stored as
        // RankFilterLimit.
        frame->filterCommand(rows::RowFilter(rows::FilterKind::Rise, 750));
        QCOMPARE(a->windowTitle(), script.caption + QStringLiteral(" [絞り込み: 値上がり率 7.50%以上]"));
        QCOMPARE(other->windowTitle(), script.caption);
        QCOMPARE(frame->settings().RankFilterLimit, 750);

        // Opening and hiding the menu updates the checks of the filter and ranking items.
        b.FilterMenu->popup(QPoint());
        b.FilterMenu->hide();
        QVERIFY(b.FilterRise->isChecked() && !b.FilterNone->isChecked());
        QVERIFY(b.RankRise->isChecked() && !b.RankFall->isChecked());

        TFmChild* next = run(*frame);
        QVERIFY(next);
        // A new list inherits the sort, the filter limit and the rate column.
        QCOMPARE(next->Ranking().sort(), a->Ranking().sort());
        QCOMPARE(next->Ranking().filter().limit(), 750);
        QCOMPARE(next->StringGrid1->ColCount(), listwin::ColRiseRate + 1);

        b.FilterNone->trigger();
        b.RankNone->trigger();
        QCOMPARE(next->windowTitle(), script.caption);
        QVERIFY(!next->Ranking().sort().active());
        QVERIFY(!next->StringGrid1->hasViewOrder());
        // Clearing both stores a sort column of -1 and a filter kind of 0, and removes the view
        // order from the list.
        QCOMPARE(frame->settings().RankSortColumn, -1);
        QCOMPARE(frame->settings().RankFilterKind, 0);
        b.RateColumnItem->trigger(); // unchecks it
        QVERIFY(!frame->settings().ShowRiseRate);
        // Turning off the rate column brings every list, including those opened while it was on,
        // back to 17 columns.
        for (TFmChild* child : {a, other, next})
            QCOMPARE(child->StringGrid1->ColCount(), 17);
    }

    // With the option on, every new list fills the area, also when the one
    // before it was restored by hand.
    void everyNewListOpensMaximised_data()
    {
        QTest::addColumn<bool>("restorePrevious");
        QTest::newRow("previous left maximised") << false;
        QTest::newRow("previous restored by hand") << true;
    }
    void everyNewListOpensMaximised()
    {
        QFETCH(bool, restorePrevious);
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().WindowStatus = 1;
        TFmChild* previous = nullptr;
        for (int n = 1; n <= 3; ++n) {
            if (previous && restorePrevious)
                previous->showNormal();
            TFmChild* child = run(*frame);
            QVERIFY(child);
            const QByteArray which = "list " + QByteArray::number(n);
            QVERIFY2(child->isMaximized(), which.constData());
            QVERIFY2(child->isVisible(), which.constData());
            const QByteArray size = which + ": " + QByteArray::number(child->width()) + 'x' +
                                    QByteArray::number(child->height());
            QVERIFY2(child->geometry() == frame->mdiArea()->viewport()->rect(), size.constData());
            previous = child;
        }
    }

    // Cascade keeps the lists usable: two thirds of the area each, a title
    // bar apart, all inside the area, the active one in front.
    void cascadeKeepsAUsableSize_data()
    {
        QTest::addColumn<int>("lists");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("three") << 3 << false;
        QTest::newRow("three maximised") << 3 << true;
        QTest::newRow("nine") << 9 << false;
    }
    void cascadeKeepsAUsableSize()
    {
        QFETCH(int, lists);
        QFETCH(bool, maximised);
        auto frame = startFrame();
        QVERIFY(frame);
        frame->settings().WindowStatus = maximised ? 1 : 0;
        QList<TFmChild*> children;
        for (int i = 0; i < lists; ++i)
            children << run(*frame);
        QVERIFY(!children.contains(nullptr));
        // The middle window becomes the active one: index 0 of one, 1 of three, 4 of nine.
        TFmChild* active = children[lists / 2];
        frame->mdiArea()->setActiveSubWindow(active);
        frame->bars()->ToolbarButton9711->trigger();
        const QRect area = frame->mdiArea()->viewport()->rect();
        // The area has to be at least 600 by 400 so the two-thirds sizes mean something. Integer
        // division applies, so an area of 900 by 600 gives windows of 600 by 400.
        QVERIFY(area.width() >= 600 && area.height() >= 400);
        for (TFmChild* child : children) {
            QVERIFY(!child->isMaximized());
            QCOMPARE(child->size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
            QVERIFY(area.contains(child->geometry()));
        }
        // From the back to the front each window a step (the same across and
        // down) below the one behind it, or back at the top left; the active one in front.
        const QList<QMdiSubWindow*> stacking = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(stacking.last(), active);
        QCOMPARE(frame->mdiArea()->activeSubWindow(), active);
        QCOMPARE(stacking.first()->pos(), area.topLeft());
        int step = 0;
        for (qsizetype i = 1; i < stacking.size(); ++i) {
            const QPoint move = stacking[i]->pos() - stacking[i - 1]->pos();
            if (stacking[i]->pos() == area.topLeft())
                continue;
            QCOMPARE(move.x(), move.y());
            QVERIFY(move.x() > 0);
            if (step == 0)
                step = move.x();
            QCOMPARE(move.x(), step);
        }
        // With a single window there is no step to measure.
        QVERIFY(lists == 1 || step > 0);
    }

    void exitWaitsForLoadingWindows()
    {
        auto frame = startFrame();
        // Codes 1301 and 1303 keep their windows loading until their heldCodes flag is cleared.
        frametest::HeldCodes held{1301, 1303};
        script.useCodeList = 1;
        script.codes = {1301};
        TFmChild* a = run(*frame);
        script.codes = {1303};
        TFmChild* b = run(*frame); // the active window: asked first
        frame->bars()->Exit1->trigger();
        // The exit leaves the frame open with ToolbarButton973 disabled while a window is still
        // loading.
        QVERIFY(frame->isVisible());
        QVERIFY(!frame->bars()->ToolbarButton973->isEnabled());
        QVERIFY(b->ClosePending);
        QVERIFY(!a->ClosePending); // the first refusal stops the asking
        frametest::heldCodes()[1303] = false; // b's worker ends; the exit runs again, now a refuses
        QTRY_VERIFY(a->ClosePending);
        QVERIFY(frame->isVisible());
        frametest::heldCodes()[1301] = false;
        QTRY_VERIFY(!frame->isVisible());
    }

    // The exit asks every window before it closes any: a window that agreed
    // stays when a later one refuses, and the windows go only with the frame.
    void exitClosesNoWindowBeforeAllAgree()
    {
        auto frame = startFrame();
        frametest::HeldCodes held{1303};
        QPointer<TFmChild> a = run(*frame); // an empty list: its worker ends at once
        script.useCodeList = 1;
        script.codes = {1303};
        QPointer<TFmChild> b = run(*frame); // b loads, so it refuses
        QVERIFY(a && b);
        QTRY_VERIFY(!a->Worker);   // a may close at once
        frame->mdiArea()->setActiveSubWindow(a); // a is asked first
        frame->bars()->Exit1->trigger();
        QVERIFY(frame->isVisible());
        QVERIFY(a->ClosePending);
        QVERIFY(b->ClosePending);
        // Runs any pending deferred deletes, so a window scheduled for deletion would be gone
        // before the checks that follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a);
        QCOMPARE(frame->mdiArea()->subWindowList().size(), 2);
        QVERIFY(!a->isMinimized());
        // The window that agreed is neither closed, minimised nor taken off the count while b
        // still refuses.
        QCOMPARE(frame->frameState().OpenListCount, 2);

        frametest::heldCodes()[1303] = false; // the exit runs again and everyone agrees
        QTRY_VERIFY(!frame->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a && b); // closed with the frame, not before
        frame.reset();
        // Destroying the frame deletes both windows.
        QVERIFY(!a && !b);
    }

    // A logout's SIGTERM (and SIGHUP, SIGINT) is the exit command: it waits
    // for the loading window, whose worker's end runs it again.
    void closeSignalWaitsForLoadingWindows_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void closeSignalWaitsForLoadingWindows()
    {
        QFETCH(int, signal);
        auto frame = startFrame();
        app::CloseSignals closeSignals;
        // Ties the three close signals to the frame's exit command.
        app::exitOnCloseSignals(closeSignals, *frame);
        frametest::HeldCodes held{1301};
        script.useCodeList = 1;
        script.codes = {1301};
        QPointer<TFmChild> child = run(*frame);
        QVERIFY(child);
        QCOMPARE(::raise(signal), 0);
        // The signal's effect arrives through the event loop, so the test waits until the loading
        // window has been asked.
        QTRY_VERIFY(child->ClosePending);
        QVERIFY(frame->isVisible());
        QVERIFY(!frame->bars()->ToolbarButton973->isEnabled());
        frametest::heldCodes()[1301] = false;
        QTRY_VERIFY(!frame->isVisible());
        // The frame closes once the worker is released, and the settings are written.
        QVERIFY(scenario_->reg()->writeCount > 0);
    }

    // The frame, its list windows and its dialogs carry the program's icon,
    // not the toolkit's.
    void everyWindowHasTheProgramIcon()
    {
        app::applyProgramIdentity();
        // A null image means the SVG icon could not be rendered, which the message on the next
        // line reports.
        const QImage expected = app::programIcon().pixmap(32).toImage();
        QVERIFY2(!expected.isNull(), "no SVG image support");
        auto frame = startFrame();
        TFmChild* child = run(*frame);
        QVERIFY(child);
        // A dialog parented to the frame has to carry the program's icon too, not only the frame
        // and its list windows.
        QDialog dialog(frame.get());
        for (const QWidget* window : std::initializer_list<const QWidget*>{frame.get(), child, &dialog}) {
            QVERIFY(!window->windowIcon().isNull());
            QCOMPARE(window->windowIcon().pixmap(32).toImage(), expected);
        }
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("velkora-kabuka"));
    }

    void systemCloseMarksTheExit()
    {
        auto frame = startFrame();
        // A system close acts like the exit: the frame hides and ToolbarButton973 is disabled.
        frame->windowMessage(WM_SYSCOMMAND, app::SC_CLOSE, 0);
        QVERIFY(!frame->isVisible());
        QVERIFY(!frame->bars()->ToolbarButton973->isEnabled());
    }

    void ctrlQClosesAndWritesSettings()
    {
        auto frame = startFrame();
        frame->activateWindow();
        // Ctrl+Q closes the frame and writes settings, including Toolbar974's DockPos under all
        // four keys.
        QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!frame->isVisible());
        QVERIFY(scenario_->reg()->writeCount > 0);
        for (const QByteArray& key : {kSettingsKey, kSettingsKey + "\\Default", kSettingsKey + "\\Default.Left",
                                      kSettingsKey + "\\Default.Right"})
            QVERIFY(!storedText(key + "\\Toolbar974", "DockPos").isEmpty());
    }
};

QTEST_MAIN(TestFrameCommands)
#include "tst_FrameCommands.moc"
