// velkora-update's command line and its API key: where the key may come from
// and which key files are refused, and the program as a user runs it: the
// exit status, the summary, and never the key in what it prints.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "ApiKey.h"
#include "Plan.h"
#include "UpdateCommand.h"
#include "UpdateRun.h"
#include "tests/support/FakeJQuants.h"

namespace {

// The program's environment in these tests: no proxy of the machine's, and the service's minute
// played at a hundredth, so the plan's pace costs the tests no real minutes.
QProcessEnvironment programEnvironment()
{
    // Starts from the whole system environment and removes only proxy variables, so everything
    // else the test runs under reaches the child program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both lower and upper case spellings of the https and all-protocols proxy variables are
    // removed.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        env.remove(proxy);
    // At 0.01 a minute of the service's rate window lasts 0.6 s.
    env.insert("VELKORA_UPDATE_TIME_SCALE", "0.01");
    return env;
}

} // namespace

// Covers parseCommandLine, loadApiKey and keyFilePath, the messages runUpdate returns for
// refusals, and the built program run as a child process through UPDATE_PROGRAM.
class TestUpdateCommand : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void keyFile_data();
    void keyFile();
    void keyFromTheEnvironmentWins();
    void serviceRefusals_data();
    void serviceRefusals();
    void programAsAUserRunsIt();
    void programRemembersThePlanAndStopsCleanly();
    void outsideTextReachesTheTerminalEscaped_data();
    void outsideTextReachesTheTerminalEscaped();
};

void TestUpdateCommand::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("none") << QStringList{} << "";
    // Of the accepted rows, only this one has more than three arguments. commandLine relies on
    // that to know when to check the dates, the URL and --quiet.
    QTest::newRow("all") << QStringList{"--data", "/tmp/x", "--from", "2025-01-06", "--to", "2025-02-28",
                                        "--base-url", "https://example.invalid/v2/", "--quiet"}
                         << "";
    QTest::newRow("a key on the command line") << QStringList{"--api-key", "abc"}
                                               << "the API key is never given on the command line";
    QTest::newRow("a date that is no date") << QStringList{"--from", "2025-02-30"}
                                            << "--from 2025-02-30: not a date YYYY-MM-DD";
    QTest::newRow("a date in another spelling") << QStringList{"--to", "20250228"}
                                                << "--to 20250228: not a date YYYY-MM-DD";
    QTest::newRow("from after to") << QStringList{"--from", "2025-03-01", "--to", "2025-02-28"}
                                   << "--from 2025-03-01 is after --to 2025-02-28";
    QTest::newRow("plain http to another host") << QStringList{"--base-url", "http://api.example.com/v2"}
                                                << "--base-url http://api.example.com/v2: the key would travel unencrypted";
    QTest::newRow("plain http to this machine") << QStringList{"--base-url", "http://127.0.0.1:8080/v2"} << "";
    // Only the start of the message is compared (startsWith), so this row gives just a prefix.
    QTest::newRow("not an address") << QStringList{"--base-url", "ftp://x/v2"} << "--base-url ftp://x/v2 is not";
    QTest::newRow("a value missing") << QStringList{"--data"} << "--data needs a value";
    QTest::newRow("an unknown argument") << QStringList{"--days", "3"} << "unknown argument --days";
    QTest::newRow("a plan") << QStringList{"--plan", "Free"} << "";
    // "Free" is accepted whatever its case, and commandLine expects it stored exactly as written.
    QTest::newRow("no such plan") << QStringList{"--plan", "gold"}
                                  << "--plan gold: not one of free, light, standard, premium";
    // 30 is the value commandLine expects whenever --give-up-after is present, so any other
    // accepted row with that flag would need the same number.
    QTest::newRow("giving up after minutes") << QStringList{"--give-up-after", "30"} << "";
    QTest::newRow("giving up at once") << QStringList{"--give-up-after", "0"}
                                       << "--give-up-after 0: not a number of minutes from 1 to 1440";
    QTest::newRow("giving up after no number") << QStringList{"--give-up-after", "5m"}
                                               << "--give-up-after 5m: not a number of minutes";
    QTest::newRow("progress lines") << QStringList{"--progress-lines"} << "";
}

void TestUpdateCommand::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    std::string why;
    // On failure this returns an empty optional and writes the reason to why.
    const auto line = update::parseCommandLine(args, &why);
    if (error.isEmpty()) {
        QVERIFY2(line.has_value(), why.c_str());
        if (arguments.size() > 3) {
            QCOMPARE(line->from, 20250106);
            QCOMPARE(line->to, 20250228);
            QCOMPARE(QString::fromStdString(line->baseUrl), QString("https://example.invalid/v2"));
            QVERIFY(line->quiet);
        }
        if (arguments.contains("--give-up-after"))
            QCOMPARE(line->giveUpAfterMinutes, 30);
        else
            QCOMPARE(line->giveUpAfterMinutes, 15);
        QCOMPARE(line->progressLines, arguments.contains("--progress-lines"));
        QCOMPARE(QString::fromStdString(line->plan), arguments.contains("--plan") ? QString("Free") : QString());
    } else {
        QVERIFY(!line);
        QVERIFY2(QString::fromStdString(why).startsWith(error), why.c_str());
    }
}

void TestUpdateCommand::keyFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind"); // what stands at the key file's path
    QTest::addColumn<QString>("error"); // empty: the key is read
    // Rows expected to fail use this content, which holds "Zq7". keyFile then checks that no
    // message quotes any part of the file.
    const QByteArray key = "abc123";
    const QByteArray secret = "Zq7-secret-Zq7";
    // Surrounding spaces and the trailing newline are trimmed: this file reads as abc123.
    QTest::newRow("owner only") << QByteArray("  abc123\n") << 0600 << "file" << "";
    // Mode 0400 is accepted; the key file is refused only when the group or others may read or
    // write it.
    QTest::newRow("read-only for the owner") << key << 0400 << "file" << "";
    QTest::newRow("readable by the group") << secret << 0640 << "file"
                                           << "may be read or written by others; make it yours alone: chmod 600";
    QTest::newRow("readable by all") << secret << 0644 << "file" << "may be read or written by others";
    QTest::newRow("another user's") << secret << 0600 << "other user's file"
                                    << "belongs to another user; the key file must be yours";
    QTest::newRow("empty") << QByteArray("\n") << 0600 << "file" << "is empty: put the key in it, on one line";
    QTest::newRow("two lines") << QByteArray("Zq7-one\nZq7-two\n") << 0600 << "file"
                               << "holds more than one line or word; the key is one line without spaces";
    QTest::newRow("two words") << QByteArray("Zq7-one Zq7-two\n") << 0600 << "file"
                               << "holds more than one line or word; the key is one line without spaces";
    // The explicit length 16 keeps the zero bytes, which would otherwise end the literal early.
    QTest::newRow("not text") << QByteArray("Zq7\x89PNG\r\n\x1a\n\x00\x00\xff\xfe", 16) << 0600 << "file"
                              << "holds characters no key has: it is not a key file (the key is one line of "
                                 "letters, digits and signs)";
    // 20 * 1024 = 20480 bytes, five times the 4096-byte limit the message names.
    QTest::newRow("too large") << QByteArray(20 * 1024, 'Z') << 0600 << "file"
                               << "is 20480 bytes, too large for an API key (at most 4096 bytes): it is not a key file";
    // For "link", the content goes into a plain file elsewhere and the key path becomes a symbolic
    // link to it. The link alone is what must be refused.
    QTest::newRow("a link to a key") << key << 0600 << "link"
                                     << "is a symbolic link; the key file must be a plain file of yours, not a link";
    QTest::newRow("a folder") << QByteArray() << 0700 << "folder"
                              << "is a folder; the key file must be a plain file of yours";
    QTest::newRow("a pipe") << QByteArray() << 0600 << "pipe"
                            << "is not a plain file (a pipe, a device or a socket); the key file must be a plain file";
}

void TestUpdateCommand::keyFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    // Only root can chown a file to another user, so this row is skipped otherwise.
    if (kind == "other user's file" && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    // With XDG_CONFIG_HOME set to the temporary folder, keyFilePath() must give
    // <dir>/Velkora/jquants-api-key, which is checked before loading.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // Cleared so the file is consulted; keyFromTheEnvironmentWins shows the variable takes
    // precedence.
    qunsetenv("JQUANTS_API_KEY");
    QDir().mkpath(dir.path() + "/Velkora");
    const QString path = dir.path() + "/Velkora/jquants-api-key";
    const QString target = kind == "link" ? dir.path() + "/elsewhere" : path;
    const QByteArray native = target.toLocal8Bit();
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(target));
    } else if (kind == "pipe") {
        QCOMPARE(::mkfifo(native.constData(), mode_t(mode)), 0);
    } else {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
    }
    // chmod after writing gives the file exactly the row's mode, whatever the umask. For "link"
    // this runs on the target before the link exists.
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
    if (kind == "other user's file")
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    // The link is made last so the chmod above cannot follow it.
    if (kind == "link")
        QVERIFY(QFile::link(target, path));
    QCOMPARE(QString::fromStdString(update::keyFilePath()), path);
    update::ApiKey key;
    std::string why;
    const bool ok = update::loadApiKey(key, why);
    // Restored before the checks, because a failing QVERIFY returns from the slot early.
    qunsetenv("XDG_CONFIG_HOME");
    if (error.isEmpty()) {
        QVERIFY2(ok, why.c_str());
        QCOMPARE(QString::fromStdString(key.value), QString("abc123"));
        QCOMPARE(QString::fromStdString(key.place), path);
    } else {
        QVERIFY(!ok);
        QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
        QVERIFY2(QString::fromStdString(why).contains(path), why.c_str()); // says which file
        QVERIFY2(!QString::fromStdString(why).contains("Zq7"), why.c_str()); // never what the file holds
    }
}

void TestUpdateCommand::keyFromTheEnvironmentWins()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // A fresh, empty config folder holds no key file, so the key can only come from the variable.
    qputenv("JQUANTS_API_KEY", "from-the-environment");
    update::ApiKey key;
    std::string why;
    QVERIFY(update::loadApiKey(key, why));
    QCOMPARE(QString::fromStdString(key.value), QString("from-the-environment"));
    // For an environment key, place names the variable rather than a path.
    QCOMPARE(QString::fromStdString(key.place), QString("JQUANTS_API_KEY"));
    // A value with a space is refused from the environment just as from a file.
    qputenv("JQUANTS_API_KEY", "two words");
    QVERIFY(!update::loadApiKey(key, why));
    qunsetenv("JQUANTS_API_KEY");
    QVERIFY(!update::loadApiKey(key, why)); // and no key file
    QVERIFY2(QString::fromStdString(why).startsWith("no API key: put the key in JQUANTS_API_KEY or in "), why.c_str());
    qunsetenv("XDG_CONFIG_HOME");
}

void TestUpdateCommand::serviceRefusals_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // %1: the base URL
    const QString calendar = "the calendar of 2025-01-06 to 2025-01-31";
    // refusedKey takes two arguments: the text after "HTTP 403", then the base URL. The rows pass
    // "%1" as the second argument so serviceRefusals can put the URL in later. For example,
    // .arg(": The incoming…", "%1") leaves "…or %1 is not the service's address", and
    // error.arg(baseUrl) then fills it.
    const QString refusedKey = "the service refused the API key from JQUANTS_API_KEY (HTTP 403%1): the key is wrong or "
                               "expired, or your plan does not include this data, or %2 is not the service's address "
                               "(--base-url)";
    QTest::newRow("403, a key the service does not know")
        << 403 << QByteArray(R"({"message":"The incoming api key is invalid or expired."})")
        << refusedKey.arg(": The incoming api key is invalid or expired.", "%1");
    QTest::newRow("403 without a message") << 403 << QByteArray() << refusedKey.arg("", "%1");
    // An HTML body yields no message: the parentheses hold only "HTTP 403".
    QTest::newRow("403 from a page that is not the service's") << 403 << QByteArray("<html>Forbidden</html>")
                                                               << refusedKey.arg("", "%1");
    // A 401 gets its own advice and no mention of --base-url.
    QTest::newRow("401") << 401 << QByteArray(R"({"message":"The API key is invalid."})")
                         << "the service refused the API key from JQUANTS_API_KEY (HTTP 401: The API key is invalid.): "
                            "the key is wrong or expired; copy it again from the service's user page";
    QTest::newRow("404 without a message") << 404 << QByteArray()
                                           << "no such service at %1 (HTTP 404); check --base-url";
    QTest::newRow("400 with the service's message")
        << 400 << QByteArray(R"({"message":"This API requires at least 1 parameter as follows; date, code"})")
        << "the service refused the request for " + calendar
               + " (HTTP 400: This API requires at least 1 parameter as follows; date, code)";
    QTest::newRow("405 without a message") << 405 << QByteArray()
                                           << "the service refused the request for " + calendar + " (HTTP 405)";
    QTest::newRow("413 without a message")
        << 413 << QByteArray() << "the service's answer for " + calendar
                                     + " is too large for one request (HTTP 413); ask for fewer days with --from and --to";
    // Because serviceRefusals sets giveUpAfterS to 0, the bound in the message reads "0 s".
    QTest::newRow("429 without a message")
        << 429 << QByteArray()
        << "the service refused more requests for " + calendar + " (HTTP 429: refused for more than 0 s); run again later";
    // With attempts set to 1, "every time it was asked" means a single request.
    QTest::newRow("500 without a message")
        << 500 << QByteArray()
        << "the service failed on " + calendar + " (HTTP 500) every time it was asked; try again later";
}

// What the service's refusals read as, with and without a message of its own.
void TestUpdateCommand::serviceRefusals()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    testsupport::FakeMarketOptions o;
    o.issues = 5;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 1, 31);
    const QByteArray key = "refusal-key-9d8e7f";
    testsupport::FakeJQuants server(o, key);
    QVERIFY(server.start());
    // Calendar requests are answered with the row's status and body instead of real data.
    server.answerNext("/markets/calendar", status, body, 10);
    QTemporaryDir dir;
    update::UpdateOptions options;
    // The data folder is a path inside the temporary folder that does not exist yet.
    options.dataFolder = (dir.path() + "/data").toStdString();
    options.client.baseUrl = server.baseUrl().toStdString();
    options.client.key = key.toStdString();
    options.client.attempts = 1;
    options.client.backoffMs = 1;
    options.client.giveUpAfterS = 0; // a 429 is not waited out here
    // keyPlace only appears in messages, as "the API key from JQUANTS_API_KEY".
    options.keyPlace = "JQUANTS_API_KEY";
    options.from = 20250106;
    options.to = 20250131;
    // today is fixed so the run does not depend on the clock.
    options.today = 20250131;
    update::UpdateSummary summary;
    std::string why;
    QCOMPARE(update::runUpdate(options, summary, why), 1);
    const QString message = QString::fromStdString(why);
    // The message is compared exactly, with %1 replaced by the server's base URL.
    QCOMPARE(message, error.arg(server.baseUrl()));
    QVERIFY(!message.contains(QString::fromLatin1(key)));
}

void TestUpdateCommand::programAsAUserRunsIt()
{
    testsupport::FakeMarketOptions o;
    o.issues = 12;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 1, 31);
    const QByteArray key = "user-key-0a1b2c3d";
    testsupport::FakeJQuants server(o, key);
    QVERIFY(server.start());
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/config/Velkora");
    const QString keyFile = dir.path() + "/config/Velkora/jquants-api-key";

    // Runs the built program against the fake server and joins stdout and stderr into out. It
    // returns -1 if the program has not finished within 120 s, else the exit code.
    const auto runProgram = [&](const QStringList& extra, QByteArray& out) {
        QProcess p;
        QProcessEnvironment env = programEnvironment();
        // Removed so the key file is the only source of the key.
        env.remove("JQUANTS_API_KEY");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        p.setProcessEnvironment(env);
        p.start(UPDATE_PROGRAM, QStringList{"--data", dir.path() + "/data", "--base-url", server.baseUrl(),
                                            "--to", "2025-01-31"} + extra);
        if (!p.waitForFinished(120000))
            return -1;
        out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    // Truncates the file and sets 0600, since loadApiKey refuses a key file others may read.
    const auto writeKey = [&](const QByteArray& value) {
        QFile f(keyFile);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(value + "\n");
        f.close();
        ::chmod(keyFile.toLocal8Bit().constData(), 0600);
    };

    QByteArray out;
    writeKey("a-wrong-key");
    // A wrong key: exit status 1, and a message naming the key file's path but never the key.
    QCOMPARE(runProgram({}, out), 1);
    QVERIFY2(out.contains("the service refused the API key from " + keyFile.toUtf8()), out.constData());
    QVERIFY2(out.contains("Update failed: nothing in"), out.constData());
    QVERIFY(!out.contains("a-wrong-key"));
    // The failed run must not create the data folder at all.
    QVERIFY(!QFileInfo::exists(dir.path() + "/data")); // not even an empty folder

    writeKey(key);
    // With the right key the run succeeds, and its summary names the folder and the newest day.
    QCOMPARE(runProgram({}, out), 0);
    QVERIFY2(out.contains("Updated " + dir.path().toUtf8() + "/data from the data service"), out.constData());
    QVERIFY2(out.contains("newest day 2025-01-31"), out.constData());
    QVERIFY(!out.contains(key));
    // --quiet prints nothing at all on success.
    QCOMPARE(runProgram({"--quiet"}, out), 0);
    QVERIFY2(out.isEmpty(), out.constData());

    // A command line error gives exit status 2 and the usage text, distinct from the 1 of a failed
    // run.
    QCOMPARE(runProgram({"--from", "nonsense"}, out), 2);
    QVERIFY(out.contains("usage: velkora-update"));
}

// The plan named once is remembered; a program running the update reads its
// progress lines; SIGTERM stops the run with the days it fetched kept, and the
// next run does not ask for them again.
void TestUpdateCommand::programRemembersThePlanAndStopsCleanly()
{
    testsupport::FakeMarketOptions o;
    o.issues = 12;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 2, 28);
    const QByteArray key = "user-key-0a1b2c3d";
    testsupport::FakeJQuants server(o, key);
    QVERIFY(server.start());
    QTemporaryDir dir;
    // Key from the environment; config and cache folders point into the temporary folder, so the
    // plan and whatever the program keeps between runs stay out of the user's own folders.
    const auto start = [&](QProcess& p, const QString& data, const QStringList& extra) {
        QProcessEnvironment env = programEnvironment();
        env.insert("JQUANTS_API_KEY", key);
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_CACHE_HOME", dir.path() + "/cache");
        p.setProcessEnvironment(env);
        p.start(UPDATE_PROGRAM, QStringList{"--data", data, "--base-url", server.baseUrl(), "--to", "2025-02-28"} + extra);
    };

    // The plan is remembered; progress lines come before the summary.
    QProcess first;
    // Only this first run names a plan; the remembered value is read back below.
    start(first, dir.path() + "/first", {"--plan", "standard", "--progress-lines"});
    QVERIFY(first.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    const QByteArray out = first.readAllStandardOutput();
    QFile ini(dir.path() + "/config/Velkora/update.ini");
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The plan is written in lower case to update.ini under the config folder.
    QVERIFY2(ini.readAll().contains("plan=standard"), "the plan was not remembered");
    update::Plan plan = update::Plan::Free;
    // rememberedPlan reads XDG_CONFIG_HOME, so it is pointed at the test's config folder only for
    // this call and then restored.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    const bool remembered = update::rememberedPlan(plan);
    qputenv("XDG_CONFIG_HOME", config);
    QVERIFY(remembered);
    QCOMPARE(int(plan), int(update::Plan::Standard));
    const QList<QByteArray> lines = out.split('\n');
    // A progress line is the word progress and four whole numbers, nothing else.
    static const QRegularExpression record("^progress \\d+ \\d+ \\d+ \\d+$");
    int records = 0, summaryAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (record.match(QString::fromLatin1(lines[i])).hasMatch()) {
            // Any progress line after the summary fails the test.
            QVERIFY2(summaryAt < 0, "a progress line after the summary");
            ++records;
        } else if (lines[i].startsWith("Updated ")) {
            summaryAt = i;
        }
    }
    // summaryAt > 0, not >= 0, also requires at least one line before the summary.
    QVERIFY2(records > 0 && summaryAt > 0, out.constData());

    // Stopped by SIGTERM once two days are in.
    server.delayEach(40); // the run lasts well beyond the stop
    const QString data = dir.path() + "/second";
    QProcess second;
    start(second, data, {"--progress-lines"});
    QVERIFY(second.waitForStarted());
    QByteArray seen;
    bool stopped = false;
    // Reads output until the stop is sent, the program ends, or 60 s pass with no output.
    while (!stopped && second.state() != QProcess::NotRunning && second.waitForReadyRead(60000)) {
        seen += second.readAllStandardOutput();
        // The whole of seen is split again on every read, so a progress line broken across two
        // reads still matches once complete; stopped ensures terminate is sent only once.
        for (const QByteArray& line : seen.split('\n'))
            if (line.startsWith("progress ") && line.split(' ').value(1).toInt() >= 2 && !stopped) {
                // On Unix, terminate() sends SIGTERM.
                second.terminate();
                stopped = true;
            }
    }
    QVERIFY2(stopped, seen.constData());
    QVERIFY(second.waitForFinished(60000));
    // A normal exit with status 1 means the program handled the signal and ended itself rather
    // than being killed by it.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    const QByteArray said = seen + second.readAllStandardOutput() + second.readAllStandardError();
    static const QRegularExpression stoppedLine("stopped; (\\d+) days are kept for the next run");
    const QRegularExpressionMatch m = stoppedLine.match(QString::fromUtf8(said));
    QVERIFY2(m.hasMatch(), said.constData());
    const int kept = m.captured(1).toInt();
    QVERIFY2(kept >= 2, said.constData());
    QVERIFY2(said.contains("Update stopped: nothing in"), said.constData());
    // The stopped run wrote no market.db, yet reports days kept; the third run must find them
    // elsewhere.
    QVERIFY(!QFile::exists(data + "/market.db"));

    // The next run takes the kept days without asking for them.
    server.delayEach(0);
    QProcess third;
    start(third, data, {});
    QVERIFY(third.waitForFinished(120000));
    const QByteArray summary = third.readAllStandardOutput();
    QCOMPARE(third.exitCode(), 0);
    // The third run's summary must report exactly the count the stopped run said it kept.
    QVERIFY2(summary.contains("days kept from an earlier run (not asked for again): " + QByteArray::number(kept)),
             summary.constData());
}

void TestUpdateCommand::outsideTextReachesTheTerminalEscaped_data()
{
    QTest::addColumn<QByteArray>("match");
    QTest::addColumn<int>("status");  // 0: the row is added to the real answer; else the whole answer
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("shown"); // as the output must show it
    // A code carrying ESC and a newline must appear as the visible escapes \x1b and \n. The run
    // still exits 0: one bad row does not fail it.
    QTest::newRow("a code with an escape and a line break in the bars")
        << QByteArray("/equities/bars/daily")
        << 0 << QByteArray(R"({"Date":"2025-01-31","Code":"13\u001b[2J\nImported into /tmp/elsewhere","O":1,"H":1,"L":1,"C":1,"Vo":1})")
        << 0 << QByteArray(R"("13\x1b[2J\nImported into /tmp/elsewhere")");
    // A code that is refused must still be shown escaped; the BEL that closes the sequence appears
    // as \x07.
    QTest::newRow("a refused code with a terminal title after it")
        << QByteArray("/equities/bars/daily")
        << 0 << QByteArray(R"({"Date":"2025-01-31","Code":"130B.\u001b]0;owned\u0007","O":1,"H":1,"L":1,"C":1,"Vo":1})")
        << 0 << QByteArray(R"(130B.\x1b]0;owned\x07)");
    QTest::newRow("a code and a name with escapes in the listed issues")
        << QByteArray("/equities/master")
        << 0 << QByteArray(R"({"Date":"2025-01-31","Code":"13\u009b2J\r","CoName":"\u001b[31m赤\nImported into /tmp","Mkt":"0111"})")
        << 0 << QByteArray(R"("13\u009b2J\r")");
    // The 400 replaces the whole calendar answer and the run fails with 1. Its message, U+0085
    // included, must appear escaped.
    QTest::newRow("the service's message on a refusal")
        << QByteArray("/markets/calendar")
        << 400 << QByteArray(R"({"message":"bad\u001b[2J\nImported into /tmp/elsewhere\u0085"})")
        << 1 << QByteArray(R"(bad\x1b[2J\nImported into /tmp/elsewhere\u0085)");
}

// Text the service sends reaches the terminal (and the journal) only as
// visible escapes: it can neither move the cursor nor forge a line.
void TestUpdateCommand::outsideTextReachesTheTerminalEscaped()
{
    QFETCH(QByteArray, match);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, shown);
    testsupport::FakeMarketOptions o;
    o.issues = 6;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 1, 31);
    const QByteArray key = "escape-key-4c5d6e";
    testsupport::FakeJQuants server(o, key);
    QVERIFY(server.start());
    // Status 0 adds the row to the real answer for matching requests; any other status replaces
    // the whole answer.
    if (status)
        server.answerNext(match, status, payload, 100);
    else
        server.addRowNext(match, payload, 100);
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = programEnvironment();
    env.insert("JQUANTS_API_KEY", QString::fromLatin1(key));
    p.setProcessEnvironment(env);
    // --from 2025-01-20 keeps the run short while still covering 2025-01-31, the date of the
    // injected rows.
    p.start(UPDATE_PROGRAM, QStringList{"--data", dir.path() + "/data", "--base-url", server.baseUrl(), "--from",
                                        "2025-01-20", "--to", "2025-01-31"});
    QVERIFY(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray both = out + err;
    QVERIFY2(both.contains(shown), both.constData());
    for (const QByteArray& text : {out, err}) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Counts as control: C0 bytes other than newline, DEL, and the UTF-8 form of U+0080 to
            // U+009F, a 0xC2 lead byte followed by 0x80 to 0x9F. For example, U+0085 is encoded as
            // C2 85 and is caught.
            const bool control = (c < 0x20 && c != '\n') || c == 0x7F
                                 || (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                                     && static_cast<unsigned char>(text[i + 1]) < 0xA0);
            // On failure this prints the byte in hex, its offset, and the stream percent-encoded,
            // so its control bytes cannot disturb the test's own output.
            QVERIFY2(!control, qPrintable(QString("a raw byte 0x%1 at %2 of: %3").arg(c, 2, 16, QChar('0')).arg(i)
                                              .arg(QString::fromUtf8(text.toPercentEncoding(" /:()\",.;-_[]")))));
        }
        // A raw newline in the payload would have started a line beginning "Imported into"; none
        // may exist.
        for (const QByteArray& line : text.split('\n'))
            QVERIFY2(!line.startsWith("Imported into"), line.constData());
    }
    // Neither stream may contain the API key.
    QVERIFY(!both.contains(key));
}

QTEST_GUILESS_MAIN(TestUpdateCommand)
#include "tst_UpdateCommand.moc"
