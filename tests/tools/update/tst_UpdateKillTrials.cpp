// An update killed at random moments, many times over: the store and every
// membership file are afterwards exactly the old or exactly the new version.
// And an update killed or stopped again and again, each run continuing the
// last: no day kept by an earlier run is asked for again, and the end is the
// store one uninterrupted run leaves.
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "MarketDatabase.h"
#include "UpdateFixture.h"
#include "tests/support/KillTrials.h"

using namespace updatetest;

class TestUpdateKillTrials : public QObject {
    Q_OBJECT
private slots:
    void updateKilledAtRandom();
    void killedRunsContinue_data();
    void killedRunsContinue();
};

namespace {

std::atomic<bool> childStop{false};
extern "C" void onChildStop(int) { childStop.store(true); }

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QDate requestDay(const QByteArray& line)
{
    const int at = line.indexOf("/equities/bars/daily?date=");
    if (at < 0 || line.contains("pagination_key"))
        return {};
    return QDate::fromString(QString::fromLatin1(line.mid(at + 26, 10)), Qt::ISODate);
}

} // namespace

void TestUpdateKillTrials::updateKilledAtRandom()
{
    testsupport::FakeMarketOptions o;
    o.issues = 40;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 3, 14);
    testsupport::FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    const QString root = killtrials::fastFolder() + "/update-kill-" + QString::number(QCoreApplication::applicationPid());
    QDir(root).removeRecursively();
    const QString data = root + "/data";
    update::UpdateSummary summary;
    std::string error;

    // The old folder: all but the last three days.
    server.setLastPublished(days[days.size() - 4]);
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    const killtrials::FolderFiles oldFiles = killtrials::readFolder(data, ".import");
    QVERIFY(oldFiles.contains("market.db"));
    server.setLastPublished(days.last());
    QStringList paths = oldFiles.keys();
    for (QString& p : paths)
        p = data + "/" + p;

    killtrials::Writer writer;
    writer.prepare = [&] { killtrials::restoreFolder(data, oldFiles); };
    writer.write = [&] {
        update::UpdateSummary s;
        std::string e;
        return run(optionsFor(server, data, o.lastDay), s, e) == 0;
    };
    writer.snapshot = [&] { return killtrials::filesSnapshot(paths); };
    const killtrials::Outcome outcome = killtrials::runKillTrials(writer, 200, 20261217u, std::chrono::seconds(8));
    const QString faults = killtrials::outcomeFaults("update", outcome, 10, 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // After a kill the store still opens, and the next run completes it.
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data + "/market.db").toStdString(), db), 0);
    db.reset();
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QCOMPARE(summary.newestDay, ymd(days.last()));
    QVERIFY(!QFile::exists(data + "/market.db.import"));
    QDir(root).removeRecursively();
}

void TestUpdateKillTrials::killedRunsContinue_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("killed (SIGKILL)") << int(SIGKILL);
    QTest::newRow("stopped (SIGTERM)") << int(SIGTERM);
}

void TestUpdateKillTrials::killedRunsContinue()
{
    QFETCH(int, signal);
    testsupport::FakeMarketOptions o;
    o.issues = 30;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 3, 14);
    o.pageRows = 12; // several pages a day: a kill may land inside a day
    testsupport::FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    server.delayEach(4);
    const QList<QDate> days = server.tradingDays();
    const QString root = killtrials::fastFolder() + "/update-continue-" + QString::number(QCoreApplication::applicationPid());
    QDir(root).removeRecursively();
    const QString data = root + "/data", once = root + "/once";
    update::UpdateSummary summary;
    std::string error;

    // The old store: all but the last 20 days; the new one what an
    // uninterrupted run adds to it (timed, to spread the kills over a run).
    server.setLastPublished(days[days.size() - 21]);
    QCOMPARE(run(optionsFor(server, data, o.lastDay), summary, error), 0);
    QCOMPARE(run(optionsFor(server, once, o.lastDay), summary, error), 0);
    const QByteArray oldStore = fileBytes(data + "/market.db");
    server.setLastPublished(days.last());
    QElapsedTimer clock;
    clock.start();
    update::UpdateOptions onceOptions = optionsFor(server, once, o.lastDay);
    onceOptions.stagingFolder = (root + "/once-staging").toStdString();
    QCOMPARE(run(onceOptions, summary, error), 0);
    const qint64 runMs = std::max<qint64>(clock.elapsed(), 20);
    const QByteArray newStore = fileBytes(once + "/market.db");

    update::UpdateOptions options = optionsFor(server, data, o.lastDay);
    options.stagingFolder = (root + "/staging").toStdString();
    options.stop = &childStop;
    std::mt19937 random(20261217u + unsigned(signal));
    QMap<QDate, int> keptSince; // day -> request log length when it was first seen kept
    int kills = 0, stoppedCleanly = 0;
    for (int trial = 0; trial < 8; ++trial) {
        const int logBefore = server.requestLog().size();
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            struct sigaction action {};
            action.sa_handler = onChildStop;
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGTERM, &action, nullptr);
            update::UpdateSummary s;
            std::string e;
            ::_exit(update::runUpdate(options, s, e) == 0 ? 0 : 3);
        }
        // The kill comes once the run has kept a few more days (none: early
        // on), and a random moment later: inside a day, between days, while
        // writing the store.
        const auto keptNow = [&] { return int(QDir(root + "/staging").entryList({"*.day"}, QDir::Files).size()); };
        const int wanted = keptNow() + std::uniform_int_distribution<int>(0, 3)(random);
        int status = 0;
        bool ended = false;
        while (!ended && keptNow() < wanted) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 25)(random)));
            ::kill(pid, signal);
            while (::waitpid(pid, &status, 0) < 0)
                QCOMPARE(errno, EINTR);
        }
        if (WIFSIGNALED(status))
            ++kills;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            ++stoppedCleanly;
        if (signal == SIGTERM)
            QVERIFY2(WIFEXITED(status), "a stopped run did not end by itself");
        // The store is the old or the new one, never anything else.
        const QByteArray now = fileBytes(data + "/market.db");
        QVERIFY2(now == oldStore || now == newStore, qPrintable(QString("trial %1: the store is neither").arg(trial)));
        // Nothing kept before this run was asked for by it.
        const QList<QByteArray> log = server.requestLog();
        for (int i = logBefore; i < log.size(); ++i) {
            const QDate d = requestDay(log[i]);
            QVERIFY2(!d.isValid() || !keptSince.contains(d) || keptSince[d] > logBefore,
                     qPrintable("asked again for a kept day: " + log[i]));
        }
        for (const QString& name : QDir(root + "/staging").entryList({"*.day"}, QDir::Files)) {
            const QDate d = QDate::fromString(name.left(10), Qt::ISODate);
            if (!keptSince.contains(d))
                keptSince[d] = log.size();
        }
        if (now == newStore)
            break;
    }
    qInfo("continued runs (one run %lld ms): %d killed, %d stopped cleanly, %d days kept along the way", runMs, kills,
          stoppedCleanly, int(keptSince.size()));
    QVERIFY(kills + stoppedCleanly > 0);
    QVERIFY(!keptSince.isEmpty());
    if (signal == SIGTERM)
        QVERIFY(stoppedCleanly > 0);

    // The last run completes; it too asks for no kept day, and every day is asked for at most once
    // more than the runs that were cut off while fetching it.
    const int logBefore = server.requestLog().size();
    options.stop = nullptr;
    QCOMPARE(run(options, summary, error), 0);
    const QList<QByteArray> log = server.requestLog();
    for (int i = logBefore; i < log.size(); ++i) {
        const QDate d = requestDay(log[i]);
        QVERIFY2(!d.isValid() || !keptSince.contains(d), qPrintable("asked again for a kept day: " + log[i]));
    }
    QVERIFY(QDir(root + "/staging").entryList({"*.day"}, QDir::Files).isEmpty());
    const QString difference = storeDifference(storeBars(data + "/market.db"), storeBars(once + "/market.db"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QDir(root).removeRecursively();
}

QTEST_GUILESS_MAIN(TestUpdateKillTrials)
#include "tst_UpdateKillTrials.moc"
