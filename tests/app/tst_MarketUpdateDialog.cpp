// The market update's progress dialog over a stand-in updater: the progress
// lines as they come, each way a run ends, and a cancel that stops the run
// the way the updater keeps its fetched days.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/MarketUpdateDialog.h"
#include "app/UpdateProgressLine.h"
#include "tests/app/support/FakeUpdater.h"

using app::MarketUpdateDialog;
using app::UpdateProgressLine;
using frametest::FakeUpdater;

// Registers Outcome as a metatype so it can be used as a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(MarketUpdateDialog::Outcome)

namespace {

// A run on a loaded machine (sanitizers) may take its time to start and end.
constexpr int kRunMs = 30000;

// Finds a child of the dialog by object name, so the checks below go through the dialog's own
// widgets.
template <class W>
W* part(MarketUpdateDialog& dialog, const char* name)
{
    return dialog.findChild<W*>(QString::fromLatin1(name));
}

QString summary(MarketUpdateDialog& dialog) { return part<QPlainTextEdit>(dialog, "SummaryText")->toPlainText(); }
QString status(MarketUpdateDialog& dialog) { return part<QLabel>(dialog, "StatusLabel")->text(); }
// isVisibleTo(&dialog) checks the widget's own visibility relative to the dialog, so it does not
// depend on the dialog being mapped.
bool shown(MarketUpdateDialog& dialog, const char* name) { return part<QWidget>(dialog, name)->isVisibleTo(&dialog); }

} // namespace

class TestMarketUpdateDialog : public QObject {
    Q_OBJECT
private slots:
    void progressLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("requests");
        QTest::addColumn<int>("waiting");
        // The rows show the expected form: "progress" followed by exactly four non-negative
        // integers (days done, days total, requests, seconds waited) joined by single spaces.
        QTest::newRow("fetching") << QByteArray("progress 3 10 7 0") << true << 3 << 10 << qint64(7) << 0;
        QTest::newRow("waiting") << QByteArray("progress 3 10 8 57") << true << 3 << 10 << qint64(8) << 57;
        // The request count goes past 32 bits, so it is read and compared as 64-bit.
        QTest::newRow("many requests") << QByteArray("progress 0 500 9000000000 0") << true << 0 << 500
                                       << qint64(9000000000) << 0;
        QTest::newRow("summary text") << QByteArray("Updated /data from the data service") << false << 0 << 0
                                      << qint64(0) << 0;
        QTest::newRow("a field missing") << QByteArray("progress 3 10 7") << false << 0 << 0 << qint64(0) << 0;
        QTest::newRow("a field too many") << QByteArray("progress 3 10 7 0 1") << false << 0 << 0 << qint64(0) << 0;
        QTest::newRow("negative") << QByteArray("progress -3 10 7 0") << false << 0 << 0 << qint64(0) << 0;
        QTest::newRow("not a number") << QByteArray("progress 3 ten 7 0") << false << 0 << 0 << qint64(0) << 0;
        // 4294967296 is 2^32, too large for the int day fields, so the whole line is rejected
        // rather than cut down.
        QTest::newRow("days past an int") << QByteArray("progress 3 4294967296 7 0") << false << 0 << 0 << qint64(0)
                                          << 0;
        QTest::newRow("two spaces") << QByteArray("progress  3 10 7 0") << false << 0 << 0 << qint64(0) << 0;
        QTest::newRow("another word") << QByteArray("progresses 3 10 7 0") << false << 0 << 0 << qint64(0) << 0;
    }
    void progressLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, progress);
        const auto parsed = UpdateProgressLine::parse(line);
        QCOMPARE(parsed.has_value(), progress);
        if (!parsed)
            return;
        QTEST(parsed->daysDone, "done");
        QTEST(parsed->daysTotal, "total");
        // The cast matches the qint64 column, since QTEST compares the value with the column's
        // type.
        QTEST(static_cast<qint64>(parsed->requests), "requests");
        QTEST(parsed->waitingS, "waiting");
    }

    // The dialog while the run goes on, then once it has ended.
    void progressAsItComes()
    {
        // waitForRelease holds the script until updater.release(), so the dialog can be checked in
        // the middle of a run.
        FakeUpdater updater("echo 'progress 0 10 1 0'\n"
                            "echo 'progress 3 10 8 42'\n"
                            "waitForRelease\n"
                            "echo 'progress 10 10 12 0'\n"
                            "echo 'Updated /data from the data service: days added: 10, newest day 2025-01-31'\n");
        MarketUpdateDialog dialog(updater.program(), {"--progress-lines", "--data", "/data"});
        QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
        dialog.show();
        dialog.start();
        auto* bar = part<QProgressBar>(dialog, "DayBar");
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 3, kRunMs);
        QCOMPARE(bar->maximum(), 10);
        // The latest progress line wins: 8 requests and a 42-second wait from the second line.
        QCOMPARE(part<QLabel>(dialog, "RequestLabel")->text(), QStringLiteral("データサービスへの要求: 8 回"));
        QVERIFY(shown(dialog, "WaitLabel"));
        QCOMPARE(part<QLabel>(dialog, "WaitLabel")->text(), QStringLiteral("サービスの利用制限を待っています（42 秒）"));
        QVERIFY(dialog.running());
        QVERIFY(shown(dialog, "CancelButton"));
        QVERIFY(!shown(dialog, "CloseButton"));
        QVERIFY(finished.isEmpty());

        updater.release();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(dialog.outcome(), MarketUpdateDialog::Outcome::Succeeded);
        QCOMPARE(bar->value(), 10);
        QCOMPARE(part<QLabel>(dialog, "RequestLabel")->text(), QStringLiteral("データサービスへの要求: 12 回"));
        QVERIFY(!shown(dialog, "WaitLabel"));
        // Only the line that is not a progress line reaches the summary; the three progress lines
        // update the widgets alone.
        QCOMPARE(summary(dialog),
                 QStringLiteral("Updated /data from the data service: days added: 10, newest day 2025-01-31\n"));
        QVERIFY(status(dialog).startsWith(QStringLiteral("市場データを更新しました。")));
        QVERIFY(!shown(dialog, "CancelButton"));
        QVERIFY(shown(dialog, "CloseButton"));
        QCOMPARE(updater.arguments(1), (QStringList{"--progress-lines", "--data", "/data"}));
    }

    void endings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<MarketUpdateDialog::Outcome>("outcome");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("summary");
        QTest::newRow("up to date") << QByteArray("echo 'The store is up to date (newest day 2025-01-31)'")
                                    << MarketUpdateDialog::Outcome::Succeeded
                                    << QStringLiteral("市場データを更新しました。")
                                    << QStringLiteral("The store is up to date (newest day 2025-01-31)\n");
        // Output written to stderr is added to the summary after the stdout line, and exit code 1
        // gives Failed with the code shown in the status.
        QTest::newRow("refused") << QByteArray("echo 'progress 0 20 1 0'\n"
                                               "echo 'Update failed: nothing in /data changed'\n"
                                               "echo 'velkora-update: the key was refused' >&2\n"
                                               "exit 1")
                                 << MarketUpdateDialog::Outcome::Failed
                                 << QStringLiteral("市場データを更新できませんでした（終了コード 1）。")
                                 << QStringLiteral("Update failed: nothing in /data changed\n"
                                                   "velkora-update: the key was refused\n");
        // Another instance or the timer's run holds the writer lock: the
        // updater's own message is what the user reads.
        QTest::newRow("another run writes") << QByteArray("echo 'velkora-update: another run is writing /data' >&2\n"
                                                          "exit 1")
                                            << MarketUpdateDialog::Outcome::Failed
                                            << QStringLiteral("市場データを更新できませんでした（終了コード 1）。")
                                            << QStringLiteral("velkora-update: another run is writing /data\n");
        // The shell kills itself with SIGSEGV, so the run ends in a crash: Failed with the crash
        // status and an empty summary.
        QTest::newRow("crashed") << QByteArray("echo 'progress 2 20 3 0'\nkill -SEGV $$")
                                 << MarketUpdateDialog::Outcome::Failed
                                 << QStringLiteral("velkora-update が異常終了しました。市場データは更新されていません。")
                                 << QString();
        // printf leaves the last line without a newline; it still reaches the summary, ended with
        // "\n".
        QTest::newRow("last line without a break") << QByteArray("printf 'progress 1 1 2 0\\ndays added: 1'")
                                                   << MarketUpdateDialog::Outcome::Succeeded
                                                   << QStringLiteral("市場データを更新しました。")
                                                   << QStringLiteral("days added: 1\n");
        // The byte \377 becomes U+FFFD and the "\r\n" ending becomes a single "\n".
        QTest::newRow("text that is not UTF-8 nor a line") << QByteArray("printf 'a\\377b\\r\\n'")
                                                           << MarketUpdateDialog::Outcome::Succeeded
                                                           << QStringLiteral("市場データを更新しました。")
                                                           << QStringLiteral("a\uFFFDb\n");
    }
    void endings()
    {
        QFETCH(QByteArray, body);
        QFETCH(MarketUpdateDialog::Outcome, outcome);
        QFETCH(QString, status);
        QFETCH(QString, summary);
        FakeUpdater updater(body);
        MarketUpdateDialog dialog(updater.program(), {"--progress-lines"});
        QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
        dialog.show();
        dialog.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
        QCOMPARE(dialog.outcome(), outcome);
        QCOMPARE(finished[0][0].toBool(), outcome == MarketUpdateDialog::Outcome::Succeeded);
        // ::status and ::summary name the helper functions, since the fetched locals of the same
        // names hide them here.
        QVERIFY2(::status(dialog).startsWith(status), qPrintable(::status(dialog)));
        QCOMPARE(::summary(dialog), summary);
        QVERIFY(shown(dialog, "CloseButton"));
        QVERIFY(!shown(dialog, "CancelButton"));
    }

    // Each way the user stops a run asks the updater to stop (SIGTERM): it
    // says what it kept, and the dialog stays until it has.
    void cancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "button";
        QTest::newRow("escape") << "escape";
        QTest::newRow("window closed") << "close";
    }
    // The script would print "not stopped" after its release; the summary expects only the
    // updater's stop line, so the run ended at the stop request.
    void cancel()
    {
        QFETCH(QString, how);
        FakeUpdater updater("echo 'progress 2 30 5 0'\nwaitForRelease\necho 'not stopped'");
        MarketUpdateDialog dialog(updater.program(), {"--progress-lines"});
        QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
        dialog.show();
        dialog.start();
        QTRY_COMPARE_WITH_TIMEOUT(part<QProgressBar>(dialog, "DayBar")->value(), 2, kRunMs);
        if (how == "button")
            part<QPushButton>(dialog, "CancelButton")->click();
        else if (how == "escape")
            dialog.reject();
        else
            dialog.close();
        // Right after the stop request the dialog is still visible: it waits for the updater to
        // end before it can be closed.
        QVERIFY(dialog.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(dialog.outcome(), MarketUpdateDialog::Outcome::Stopped);
        QCOMPARE(status(dialog), QStringLiteral("更新を中止しました。市場データは更新されていません。"));
        QCOMPARE(summary(dialog), QStringLiteral("stopped; 2 days are kept for the next run\n"));
        QVERIFY(dialog.isVisible());
        part<QPushButton>(dialog, "CloseButton")->click();
        // The close button ends the dialog only after the run has finished.
        QVERIFY(!dialog.isVisible());
    }

    void missingUpdater()
    {
        QTemporaryDir dir;
        // The path points into an empty temporary folder, so the program cannot start.
        MarketUpdateDialog dialog(dir.filePath("velkora-update"), {"--progress-lines"});
        QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
        dialog.start();
        // Checked without waiting: the failure to start is reported before start() returns.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(dialog.outcome(), MarketUpdateDialog::Outcome::Failed);
        QCOMPARE(status(dialog), dir.filePath("velkora-update") + QStringLiteral(" が見つかりません"));
    }

    // The dialog going away with the frame stops a run as a cancel does.
    void endedWithTheFrame()
    {
        // The TERM trap writes a marker file into FOLDER, which the final check looks for in the
        // updater program's folder.
        FakeUpdater updater("echo 'progress 2 30 5 0'\n"
                            "trap 'echo stopped > \"$FOLDER/stopped\"; exit 1' TERM\n"
                            "waitForRelease");
        {
            MarketUpdateDialog dialog(updater.program(), {"--progress-lines"});
            dialog.start();
            QTRY_COMPARE_WITH_TIMEOUT(part<QProgressBar>(dialog, "DayBar")->value(), 2, kRunMs);
        }
        // Checked at once after the scope ends, so the dialog's destruction must have stopped the
        // run and waited until the trap wrote the file.
        QVERIFY(QFile::exists(QFileInfo(updater.program()).path() + "/stopped"));
    }
};

QTEST_MAIN(TestMarketUpdateDialog)
#include "tst_MarketUpdateDialog.moc"
