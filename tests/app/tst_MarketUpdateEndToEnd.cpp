// The market update dialog over the real velkora-update and the local
// stand-in of the data service: the key as the program stores it, progress
// lines as the updater writes them, a cancel the updater answers by keeping
// what it fetched, and a second run that finishes the update.
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/ApiKeyFile.h"
#include "app/MarketUpdateDialog.h"
#include "tests/support/FakeJQuants.h"

using app::MarketUpdateDialog;

namespace {

constexpr int kRunMs = 120000;
const QByteArray kKey = "Zq7-end-to-end-key";

int barRequests(const testsupport::FakeJQuants& server)
{
    int n = 0;
    for (const QByteArray& request : server.requestLog())
        if (request.contains("/equities/bars/daily"))
            ++n;
    return n;
}

QString summary(MarketUpdateDialog& dialog) { return dialog.findChild<QPlainTextEdit*>("SummaryText")->toPlainText(); }

} // namespace

class TestMarketUpdateEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QStringList arguments(const testsupport::FakeJQuants& server) const
    {
        return {"--progress-lines", "--data", dir_.path() + "/data", "--base-url", server.baseUrl(),
                "--to",             "2025-01-31", "--plan", "light"};
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/config"));
        qunsetenv("JQUANTS_API_KEY");
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(proxy);
        // The service's minute, and the updater's pace under it, shortened alike.
        qputenv("VELKORA_UPDATE_TIME_SCALE", "0.01");
        QString error;
        QVERIFY2(app::storeApiKey(kKey, error), qPrintable(error));
    }

    // Another run (a second instance of the program, the evening timer)
    // writing the folder: the user reads the updater's own message.
    void anotherRunWrites()
    {
        testsupport::FakeMarketOptions o;
        o.issues = 4;
        o.firstDay = QDate(2025, 1, 6);
        o.lastDay = QDate(2025, 1, 31);
        testsupport::FakeJQuants server(o, kKey);
        QVERIFY(server.start());
        const QString data = dir_.path() + "/data";
        QVERIFY(QDir().mkpath(data));
        const int lock = ::open(QFile::encodeName(data + "/market.db.import-lock").constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        MarketUpdateDialog dialog(QStringLiteral(UPDATE_PROGRAM), arguments(server));
        QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
        dialog.show();
        dialog.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
        ::close(lock);
        QCOMPARE(dialog.outcome(), MarketUpdateDialog::Outcome::Failed);
        QVERIFY2(summary(dialog).contains("another import or update is writing " + data), qPrintable(summary(dialog)));
        QVERIFY(!QFileInfo::exists(data + "/market.db"));
    }

    void cancelThenFinish()
    {
        testsupport::FakeMarketOptions o;
        o.issues = 6;
        o.firstDay = QDate(2025, 1, 6);
        o.lastDay = QDate(2025, 1, 31);
        testsupport::FakeJQuants server(o, kKey);
        QVERIFY(server.start());
        int tradingDays = 0;
        for (const QDate& d : server.tradingDays())
            tradingDays += d <= o.lastDay ? 1 : 0;

        // Slow answers, so that the run is stopped with days fetched and days to go.
        server.delayEach(200);
        {
            MarketUpdateDialog dialog(QStringLiteral(UPDATE_PROGRAM), arguments(server));
            QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
            dialog.show();
            dialog.start();
            auto* bar = dialog.findChild<QProgressBar*>("DayBar");
            QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 2 || !dialog.running(), kRunMs);
            QVERIFY2(dialog.running(), qPrintable(summary(dialog)));
            QVERIFY(bar->maximum() >= tradingDays);
            dialog.findChild<QPushButton*>("CancelButton")->click();
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
            QCOMPARE(dialog.outcome(), MarketUpdateDialog::Outcome::Stopped);
            QVERIFY2(summary(dialog).contains("stopped; "), qPrintable(summary(dialog)));
        }
        QVERIFY(server.everyRequestHadKey());

        server.delayEach(0);
        const int barsBefore = barRequests(server);
        MarketUpdateDialog dialog(QStringLiteral(UPDATE_PROGRAM), arguments(server));
        QSignalSpy finished(&dialog, &MarketUpdateDialog::updateFinished);
        dialog.show();
        dialog.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
        QVERIFY2(dialog.outcome() == MarketUpdateDialog::Outcome::Succeeded, qPrintable(summary(dialog)));
        auto* bar = dialog.findChild<QProgressBar*>("DayBar");
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!dialog.findChild<QLabel*>("RequestLabel")->text().endsWith(QStringLiteral(" 0 回")));
        QVERIFY2(summary(dialog).contains("newest day 2025-01-31"), qPrintable(summary(dialog)));
        QVERIFY(!summary(dialog).contains(QString::fromLatin1(kKey)));
        // The days the stopped run had fetched are not asked again.
        QVERIFY2(barRequests(server) - barsBefore < tradingDays,
                 qPrintable(QStringLiteral("%1 bar requests after the stop for %2 trading days")
                                .arg(barRequests(server) - barsBefore)
                                .arg(tradingDays)));
    }
};

QTEST_MAIN(TestMarketUpdateEndToEnd)
#include "tst_MarketUpdateEndToEnd.moc"
