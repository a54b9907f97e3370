// The frame's 市場データを更新 driven through its menu item, over a stand-in
// updater: the key and plan asked on first use, one run at a time, the frame
// going on while it runs, and the next list reading the new market while
// open lists keep theirs.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "app/ApiKeyDialog.h"
#include "app/ApiKeyFile.h"
#include "app/MarketUpdateDialog.h"
#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "listwin/TFmChild.h"
#include "tests/app/support/FakeStartupProcedures.h"
#include "tests/app/support/FakeUpdater.h"
#include "tests/app/support/FrameTestSupport.h"
#include "tests/app/support/OneListDialog.h"

using app::MarketUpdateDialog;
using frametest::FakeUpdater;

namespace {

constexpr int kRunMs = 30000;

// Each list's start asks for a renewal too; a new store stands at the
// opened one's name once the test says a run wrote one.
int renewals = 0;
bool newStoreWritten = false;
int32_t fakeRenew(uint8_t* renewed)
{
    ++renewals;
    *renewed = newStoreWritten ? 1 : 0;
    newStoreWritten = false;
    return 0;
}

QByteArray dataRoot;
int32_t fakeDataRoot(const char** path)
{
    *path = dataRoot.constData();
    return 0;
}

// Runs until released, then ends as `ending` says.
QByteArray runUntilReleased(const char* ending)
{
    return QByteArray("echo 'progress 1 4 2 0'\nwaitForRelease\necho 'progress 4 4 5 0'\n") + ending;
}

MarketUpdateDialog* updateDialog(TForm1& frame)
{
    MarketUpdateDialog* found = nullptr;
    for (MarketUpdateDialog* d : frame.findChildren<MarketUpdateDialog*>())
        if (d->isVisible())
            found = d;
    return found;
}

app::ApiKeyDialog* keyDialog(TForm1& frame)
{
    app::ApiKeyDialog* found = nullptr;
    for (app::ApiKeyDialog* d : frame.findChildren<app::ApiKeyDialog*>())
        if (d->isVisible())
            found = d;
    return found;
}

void answerKeyDialog(app::ApiKeyDialog& dialog, const char* key, int planIndex)
{
    QTest::keyClicks(dialog.findChild<QLineEdit*>("KeyEdit"), QString::fromLatin1(key));
    dialog.findChild<QComboBox*>("PlanBox")->setCurrentIndex(planIndex);
    dialog.findChild<QDialogButtonBox*>("ButtonBox")->button(QDialogButtonBox::Ok)->click();
}

QByteArray storedKey()
{
    QFile f(app::apiKeyFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFrameMarketUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<frametest::StubScenario> scenario_;
    QTemporaryDir dir_;
    int configs_ = 0;

    std::unique_ptr<TForm1> startFrame(const FakeUpdater& updater)
    {
        app::FrameEnvironment env;
        frametest::useFakeStartupProcedures(env);
        env.procedures.market.RenewMarketStore = &fakeRenew;
        env.procedures.registry.GetQuorPath = &fakeDataRoot;
        env.selectionDialog = [](TForm1& frame) {
            return std::make_unique<frametest::OneListDialog>(frame, 3, "東証１部 日足 [2025/01/31]");
        };
        env.updateProgram = updater.program();
        auto frame = std::make_unique<TForm1>(std::move(env));
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        return frame;
    }

    static listwin::TFmChild* openList(TForm1& frame)
    {
        const int before = int(frame.mdiArea()->subWindowList().size());
        frame.bars()->ToolbarButton971->trigger();
        const QList<QMdiSubWindow*> windows = frame.mdiArea()->subWindowList();
        return int(windows.size()) > before ? qobject_cast<listwin::TFmChild*>(windows.last()) : nullptr;
    }

private slots:
    void init()
    {
        frametest::resetRecording();
        scenario_ = std::make_unique<frametest::StubScenario>("reg_full", "std_full");
        renewals = 0;
        newStoreWritten = false;
        dataRoot = QFile::encodeName(dir_.path() + "/data");
        // A fresh account: no key file, no key in the environment.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/config" + QString::number(++configs_)));
        qunsetenv("JQUANTS_API_KEY");
    }
    void cleanup() { scenario_.reset(); }

    void itemInTheFileMenu()
    {
        FakeUpdater updater("exit 0");
        auto frame = startFrame(updater);
        QVERIFY(frame);
        QAction* item = frame->bars()->N34;
        QCOMPARE(item->objectName(), QStringLiteral("N34"));
        QCOMPARE(item->text(), QStringLiteral("市場データを更新"));
        QVERIFY(frame->bars()->F1->actions().contains(item));
        QVERIFY(item->isEnabled());
    }

    // A run that succeeds: the frame goes on while it runs, a second update
    // cannot start, and once it has succeeded the next list reads the new
    // market while the list opened before keeps its own.
    void updateFromTheMenu()
    {
        qputenv("JQUANTS_API_KEY", "Zq7-env-key");
        FakeUpdater updater(runUntilReleased("echo 'days added: 3'"));
        auto frame = startFrame(updater);
        QVERIFY(frame);
        listwin::TFmChild* before = openList(*frame);
        QVERIFY(before);
        const market::MarketSnapshotRef oldMarket = frame->listMarket();

        frame->bars()->N34->trigger();
        MarketUpdateDialog* dialog = updateDialog(*frame);
        QVERIFY(dialog);
        QVERIFY(!keyDialog(*frame)); // a key is there: nothing is asked
        QVERIFY(!frame->bars()->N34->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QProgressBar*>("DayBar")->value(), 1, kRunMs);
        frame->marketUpdateCommand();
        QCOMPARE(frame->findChildren<MarketUpdateDialog*>().size(), qsizetype(1));
        QVERIFY(openList(*frame)); // the frame's own commands go on
        QVERIFY(frame->listMarket() == oldMarket);

        const int renewalsBefore = renewals;
        newStoreWritten = true;
        updater.release();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->outcome(), MarketUpdateDialog::Outcome::Succeeded, kRunMs);
        QVERIFY(frame->bars()->N34->isEnabled());
        QCOMPARE(renewals, renewalsBefore + 1);
        QVERIFY(frame->listMarket()->tables != oldMarket->tables);
        QVERIFY(before->Market()->tables == oldMarket->tables);
        QCOMPARE(updater.runs(), 1);
        QCOMPARE(updater.arguments(1),
                 (QStringList{"--progress-lines", "--data", QFile::decodeName(dataRoot)}));
        QVERIFY(frametest::messages().empty());
    }

    void failedRunKeepsTheMarket()
    {
        qputenv("JQUANTS_API_KEY", "Zq7-env-key");
        FakeUpdater updater(runUntilReleased("echo 'velkora-update: another run is writing' >&2; exit 1"));
        auto frame = startFrame(updater);
        QVERIFY(frame);
        const market::MarketSnapshotRef oldMarket = frame->listMarket();
        frame->bars()->N34->trigger();
        MarketUpdateDialog* dialog = updateDialog(*frame);
        QVERIFY(dialog);
        const int renewalsBefore = renewals;
        updater.release();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->outcome(), MarketUpdateDialog::Outcome::Failed, kRunMs);
        QVERIFY(frame->bars()->N34->isEnabled());
        QCOMPARE(renewals, renewalsBefore);
        QVERIFY(frame->listMarket() == oldMarket);
    }

    // First use on a fresh account: the key and plan are asked, the key is
    // stored owner-only and never given on the command line, the plan goes
    // with the first run only.
    void firstUseAsksForTheKeyAndPlan()
    {
        FakeUpdater updater("echo 'progress 2 2 3 0'");
        auto frame = startFrame(updater);
        QVERIFY(frame);
        frame->bars()->N34->trigger();
        app::ApiKeyDialog* ask = keyDialog(*frame);
        QVERIFY(ask);
        QVERIFY(!frame->bars()->N34->isEnabled());
        QCOMPARE(updater.runs(), 0);
        answerKeyDialog(*ask, "Zq7-typed-key", 0);
        QCOMPARE(storedKey(), QByteArray("Zq7-typed-key\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(app::apiKeyFilePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        MarketUpdateDialog* dialog = updateDialog(*frame);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->outcome(), MarketUpdateDialog::Outcome::Succeeded, kRunMs);
        QStringList expected{"--progress-lines", "--data", QFile::decodeName(dataRoot), "--plan", "free"};
        QCOMPARE(updater.arguments(1), expected);

        frame->bars()->N34->trigger(); // the next time: the stored key, the remembered plan
        QVERIFY(!keyDialog(*frame));
        QTRY_COMPARE_WITH_TIMEOUT(updater.runs(), 2, kRunMs);
        QCOMPARE(updater.arguments(2), expected.mid(0, 3));
        for (int run : {1, 2})
            QVERIFY(!updater.arguments(run).join(' ').contains("Zq7-typed-key"));
    }

    void firstUseCancelled()
    {
        FakeUpdater updater("exit 0");
        auto frame = startFrame(updater);
        QVERIFY(frame);
        frame->bars()->N34->trigger();
        app::ApiKeyDialog* ask = keyDialog(*frame);
        QVERIFY(ask);
        ask->reject();
        QVERIFY(frame->bars()->N34->isEnabled());
        QVERIFY(!QFileInfo::exists(app::apiKeyFilePath()));
        QVERIFY(!updateDialog(*frame));
        QCOMPARE(updater.runs(), 0);
    }

    // After a run the user may replace the key (never seeing the old one);
    // the run that follows names the plan chosen with it.
    void replaceTheKey()
    {
        QString error;
        QVERIFY(app::storeApiKey("Zq7-old-key", error));
        FakeUpdater updater("echo 'velkora-update: the key was refused' >&2; exit 1");
        auto frame = startFrame(updater);
        QVERIFY(frame);
        frame->bars()->N34->trigger();
        MarketUpdateDialog* dialog = updateDialog(*frame);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->outcome(), MarketUpdateDialog::Outcome::Failed, kRunMs);
        dialog->findChild<QPushButton*>("ReplaceKeyButton")->click();
        app::ApiKeyDialog* ask = keyDialog(*frame);
        QVERIFY(ask);
        QVERIFY(!dialog->isVisible());
        QVERIFY(ask->findChild<QLineEdit*>("KeyEdit")->text().isEmpty());
        answerKeyDialog(*ask, "Zq7-new-key", 3);
        QCOMPARE(storedKey(), QByteArray("Zq7-new-key\n"));
        QTRY_COMPARE_WITH_TIMEOUT(updater.runs(), 2, kRunMs);
        QCOMPARE(updater.arguments(2).mid(3), (QStringList{"--plan", "premium"}));
    }

    // The frame closed while a run goes on: the run is asked to stop, as a
    // cancel asks it.
    void frameClosedWhileRunning()
    {
        qputenv("JQUANTS_API_KEY", "Zq7-env-key");
        FakeUpdater updater("echo 'progress 1 4 2 0'\n"
                            "trap 'echo stopped > \"$FOLDER/stopped\"; exit 1' TERM\n"
                            "waitForRelease");
        auto frame = startFrame(updater);
        QVERIFY(frame);
        frame->bars()->N34->trigger();
        MarketUpdateDialog* dialog = updateDialog(*frame);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QProgressBar*>("DayBar")->value(), 1, kRunMs);
        frame.reset();
        QVERIFY(QFile::exists(QFileInfo(updater.program()).path() + "/stopped"));
    }
};

QTEST_MAIN(TestFrameMarketUpdate)
#include "tst_FrameMarketUpdate.moc"
