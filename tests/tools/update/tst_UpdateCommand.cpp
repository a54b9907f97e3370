// velkora-update's command line and its API key: where the key may come from
// and which key files are refused, and the program as a user runs it: the
// exit status, the summary, and never the key in what it prints.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <sys/stat.h>

#include "ApiKey.h"
#include "UpdateCommand.h"
#include "tests/support/FakeJQuants.h"

class TestUpdateCommand : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void keyFile_data();
    void keyFile();
    void keyFromTheEnvironmentWins();
    void programAsAUserRunsIt();
};

void TestUpdateCommand::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("none") << QStringList{} << "";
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
    QTest::newRow("not an address") << QStringList{"--base-url", "ftp://x/v2"} << "--base-url ftp://x/v2 is not";
    QTest::newRow("a value missing") << QStringList{"--data"} << "--data needs a value";
    QTest::newRow("an unknown argument") << QStringList{"--days", "3"} << "unknown argument --days";
}

void TestUpdateCommand::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    std::string why;
    const auto line = update::parseCommandLine(args, &why);
    if (error.isEmpty()) {
        QVERIFY2(line.has_value(), why.c_str());
        if (arguments.size() > 3) {
            QCOMPARE(line->from, 20250106);
            QCOMPARE(line->to, 20250228);
            QCOMPARE(QString::fromStdString(line->baseUrl), QString("https://example.invalid/v2"));
            QVERIFY(line->quiet);
        }
    } else {
        QVERIFY(!line);
        QVERIFY2(QString::fromStdString(why).startsWith(error), why.c_str());
    }
}

void TestUpdateCommand::keyFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("error"); // empty: the key is read
    QTest::newRow("owner only") << QByteArray("  abc123\n") << 0600 << false << "";
    QTest::newRow("read-only for the owner") << QByteArray("abc123") << 0400 << false << "";
    QTest::newRow("readable by the group") << QByteArray("abc123") << 0640 << false << "may be read or written by others";
    QTest::newRow("readable by all") << QByteArray("abc123") << 0644 << false << "may be read or written by others";
    QTest::newRow("empty") << QByteArray("\n") << 0600 << false << "is empty";
    QTest::newRow("two lines") << QByteArray("abc\ndef\n") << 0600 << false << "holds more than one key";
    QTest::newRow("a link to a key") << QByteArray("abc123") << 0600 << true << "cannot read the API key file";
}

void TestUpdateCommand::keyFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(bool, link);
    QFETCH(QString, error);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    qunsetenv("JQUANTS_API_KEY");
    QDir().mkpath(dir.path() + "/Velkora");
    const QString path = dir.path() + "/Velkora/jquants-api-key";
    const QString target = link ? dir.path() + "/elsewhere" : path;
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QCOMPARE(::chmod(target.toLocal8Bit().constData(), mode_t(mode)), 0);
    if (link)
        QVERIFY(QFile::link(target, path));
    QCOMPARE(QString::fromStdString(update::keyFilePath()), path);
    update::ApiKey key;
    std::string why;
    const bool ok = update::loadApiKey(key, why);
    if (error.isEmpty()) {
        QVERIFY2(ok, why.c_str());
        QCOMPARE(QString::fromStdString(key.value), QString("abc123"));
        QCOMPARE(QString::fromStdString(key.place), path);
    } else {
        QVERIFY(!ok);
        QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
        QVERIFY2(QString::fromStdString(why).contains(path), why.c_str()); // says which file
    }
    qunsetenv("XDG_CONFIG_HOME");
}

void TestUpdateCommand::keyFromTheEnvironmentWins()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    qputenv("JQUANTS_API_KEY", "from-the-environment");
    update::ApiKey key;
    std::string why;
    QVERIFY(update::loadApiKey(key, why));
    QCOMPARE(QString::fromStdString(key.value), QString("from-the-environment"));
    QCOMPARE(QString::fromStdString(key.place), QString("JQUANTS_API_KEY"));
    qputenv("JQUANTS_API_KEY", "two words");
    QVERIFY(!update::loadApiKey(key, why));
    qunsetenv("JQUANTS_API_KEY");
    QVERIFY(!update::loadApiKey(key, why)); // and no key file
    QVERIFY2(QString::fromStdString(why).startsWith("no API key: put the key in JQUANTS_API_KEY or in "), why.c_str());
    qunsetenv("XDG_CONFIG_HOME");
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

    const auto runProgram = [&](const QStringList& extra, QByteArray& out) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("JQUANTS_API_KEY");
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            env.remove(proxy);
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        p.setProcessEnvironment(env);
        p.start(UPDATE_PROGRAM, QStringList{"--data", dir.path() + "/data", "--base-url", server.baseUrl(),
                                            "--to", "2025-01-31"} + extra);
        if (!p.waitForFinished(120000))
            return -1;
        out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    const auto writeKey = [&](const QByteArray& value) {
        QFile f(keyFile);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(value + "\n");
        f.close();
        ::chmod(keyFile.toLocal8Bit().constData(), 0600);
    };

    QByteArray out;
    writeKey("a-wrong-key");
    QCOMPARE(runProgram({}, out), 1);
    QVERIFY2(out.contains("the service refused the API key from " + keyFile.toUtf8()), out.constData());
    QVERIFY2(out.contains("Update failed: nothing in"), out.constData());
    QVERIFY(!out.contains("a-wrong-key"));
    QVERIFY(!QFileInfo::exists(dir.path() + "/data")); // not even an empty folder

    writeKey(key);
    QCOMPARE(runProgram({}, out), 0);
    QVERIFY2(out.contains("Updated " + dir.path().toUtf8() + "/data from the data service"), out.constData());
    QVERIFY2(out.contains("newest day 2025-01-31"), out.constData());
    QVERIFY(!out.contains(key));
    QCOMPARE(runProgram({"--quiet"}, out), 0);
    QVERIFY2(out.isEmpty(), out.constData());

    QCOMPARE(runProgram({"--from", "nonsense"}, out), 2);
    QVERIFY(out.contains("usage: velkora-update"));
}

QTEST_GUILESS_MAIN(TestUpdateCommand)
#include "tst_UpdateCommand.moc"
