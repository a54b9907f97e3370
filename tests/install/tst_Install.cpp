// `cmake --install` to a temporary prefix, the tree moved elsewhere, then:
// the files a user's desktop needs are there, every installed program and
// library finds the others relative to itself, and the moved program starts
// through the menu's launcher on a demo market, loads the suite libraries of
// the moved tree, and ends on a system close, writing its settings.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "platform/WindowMessages.h"

namespace {

// Waits only bound a hang (a start takes about a second under the sanitizers).
constexpr int kHangBoundMs = 60000;

QString testTmp() { return qEnvironmentVariable("VELKORA_TEST_TMP"); }

QByteArray run(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(kHangBoundMs * 3)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
        return p.readAll();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAll();
}

// The RUNPATH (or RPATH) entry of an ELF file as readelf shows it.
QByteArray runPath(const QString& file)
{
    int rc = 0;
    const QByteArray out = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file}, &rc);
    for (const QByteArray& line : out.split('\n')) {
        if (line.contains("(RUNPATH)") || line.contains("(RPATH)")) {
            const int open = line.indexOf('[');
            const int close = line.lastIndexOf(']');
            if (open >= 0 && close > open)
                return line.mid(open + 1, close - open - 1);
        }
    }
    return {};
}

// The keys of one group of a desktop entry ("[Desktop Entry]", or an
// action's "[Desktop Action NAME]").
QMap<QByteArray, QByteArray> desktopEntry(const QString& path, const QByteArray& group = "[Desktop Entry]")
{
    QMap<QByteArray, QByteArray> fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fields;
    bool inGroup = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('[')) {
            inGroup = line.trimmed() == group;
            continue;
        }
        const int eq = line.indexOf('=');
        if (inGroup && eq > 0 && !line.startsWith('#'))
            fields.insert(line.left(eq), line.mid(eq + 1));
    }
    return fields;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QString tree_; // the moved install tree

private slots:
    void initTestCase()
    {
        QVERIFY2(!testTmp().isEmpty(), "run through run-isolated.sh");
        const QString first = testTmp() + QStringLiteral("/install-here");
        int rc = 0;
        const QByteArray out = run(QStringLiteral(CMAKE_EXE), {"--install", BUILD_DIR, "--prefix", first}, &rc);
        QVERIFY2(rc == 0, out.constData());
        // Somewhere else entirely, deeper, under another name.
        tree_ = testTmp() + QStringLiteral("/moved/to/another place");
        QVERIFY(QDir().mkpath(QFileInfo(tree_).path()));
        QVERIFY(QDir().rename(first, tree_));
    }

    void installedFiles_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"bin/velkora-kabuka", "bin/velkora-start", "bin/velkora-demo-market", "bin/velkora-rows",
                              "bin/velkora-update", "bin/velkora-update-in-terminal",
                              "lib/velkora/libpquorreg.so", "lib/velkora/libpquorstd.so", "lib/velkora/libpquormsg.so",
                              "lib/velkora/libpquorstd_postgres.so", "lib/velkora/libvelkora_platform.so",
                              "lib/velkora/libvelkora_print.so", "share/applications/velkora-kabuka.desktop",
                              "share/icons/hicolor/scalable/apps/velkora-kabuka.svg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void installedFiles()
    {
        QFETCH(QString, file);
        QVERIFY2(QFileInfo(tree_ + '/' + file).isFile(), qPrintable(file));
    }

    // Nothing built for the tests comes along: the tree holds bin/, lib/velkora and share/ only.
    void nothingElseIsInstalled()
    {
        QCOMPARE(QDir(tree_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"bin", "lib", "share"}));
        QCOMPARE(QDir(tree_ + QStringLiteral("/lib")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"systemd", "velkora"}));
        QCOMPARE(QDir(tree_ + QStringLiteral("/lib/systemd/user")).entryList(QDir::Files),
                 (QStringList{"velkora-update.service", "velkora-update.timer"}));
        const QStringList libs = QDir(tree_ + QStringLiteral("/lib/velkora")).entryList(QDir::Files);
        for (const QString& lib : libs)
            QVERIFY2(!lib.contains(QLatin1String("recording")) && !lib.contains(QLatin1String("stub")), qPrintable(lib));
    }

    void relativeLibraryPaths_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        for (const char* p : {"bin/velkora-kabuka", "bin/velkora-demo-market", "bin/velkora-rows", "bin/velkora-msgtool"})
            QTest::newRow(p) << QString::fromLatin1(p) << QByteArray("$ORIGIN/../lib/velkora");
        for (const char* l : {"lib/velkora/libpquorreg.so", "lib/velkora/libpquorstd.so", "lib/velkora/libpquormsg.so",
                              "lib/velkora/libpquorstd_postgres.so", "lib/velkora/libvelkora_platform.so",
                              "lib/velkora/libvelkora_print.so"})
            QTest::newRow(l) << QString::fromLatin1(l) << QByteArray("$ORIGIN");
    }
    void relativeLibraryPaths()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        QCOMPARE(runPath(tree_ + '/' + file), expected);
    }

    void desktopEntryAndIcon()
    {
        const auto entry = desktopEntry(tree_ + QStringLiteral("/share/applications/velkora-kabuka.desktop"));
        QCOMPARE(QString::fromUtf8(entry.value("Name")), QStringLiteral("株価一覧"));
        QCOMPARE(entry.value("Type"), QByteArray("Application"));
        QCOMPARE(entry.value("Exec"), QByteArray("velkora-start"));
        QCOMPARE(entry.value("Categories"), QByteArray("Office;Finance;"));
        QCOMPARE(entry.value("Icon"), QByteArray("velkora-kabuka"));
        QVERIFY(QFileInfo(tree_ + QStringLiteral("/bin/") + QString::fromUtf8(entry.value("Exec"))).isExecutable());
        // The action "市場データを更新" runs the update in a terminal.
        QCOMPARE(entry.value("Actions"), QByteArray("update-market;"));
        const auto action = desktopEntry(tree_ + QStringLiteral("/share/applications/velkora-kabuka.desktop"),
                                         "[Desktop Action update-market]");
        QCOMPARE(QString::fromUtf8(action.value("Name")), QStringLiteral("市場データを更新"));
        QVERIFY(QFileInfo(tree_ + QStringLiteral("/bin/") + QString::fromUtf8(action.value("Exec"))).isExecutable());
        QFile icon(tree_ + QStringLiteral("/share/icons/hicolor/scalable/apps/velkora-kabuka.svg"));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));
    }

    // The menu's launcher on an existing data folder starts the program of the
    // moved tree, which loads the suite libraries beside it.
    void movedProgramStartsAndCloses()
    {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Velkora");
        int rc = 0;
        const QByteArray out = run(tree_ + QStringLiteral("/bin/velkora-demo-market"),
                                   {data, "--issues", "30", "--days", "60"}, &rc);
        QVERIFY2(rc == 0, out.constData());

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(tree_ + QStringLiteral("/bin/velkora-start"), {});
        QVERIFY(program.waitForStarted());
        const QString caption = QString::fromUtf8("株価一覧 Velkora 1");
        platform::WindowHandle frame = 0;
        const QDeadlineTimer deadline(kHangBoundMs);
        while (!frame && program.state() == QProcess::Running && !deadline.hasExpired()) {
            frame = platform::findWindow(QStringLiteral("TForm1"), caption);
            if (!frame)
                QTest::qWait(50);
        }
        if (!frame) {
            program.kill();
            program.waitForFinished();
            QFAIL("the installed program registered no frame");
        }

        // The suite libraries it loaded by name are the moved tree's.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char* lib : {"libpquorreg.so", "libpquorstd.so", "libpquormsg.so", "libvelkora_platform.so"}) {
            const QByteArray expected = QFile::encodeName(tree_) + "/lib/velkora/" + lib;
            QVERIFY2(mapped.contains(expected), lib);
            QVERIFY2(!mapped.contains(QByteArray(BUILD_DIR) + "/lib/" + lib), lib);
        }
        // A folder without store.conf never loads the server store's module or libpq.
        QVERIFY(!mapped.contains("libpquorstd_postgres.so"));
        QVERIFY(!mapped.contains("libpq.so"));
        // Printing comes with its module on the first print, not at the start.
        QVERIFY(!mapped.contains("libvelkora_print.so"));
        QVERIFY(!mapped.contains("libQt6PrintSupport"));
        QVERIFY(!mapped.contains("libcups"));

        QVERIFY(platform::sendMessage(frame, 274, 0xF060, 0).has_value()); // SC_CLOSE
        QVERIFY(program.waitForFinished(kHangBoundMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QFile store(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velkora/registry.ini"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(store.readAll().contains("MainWidth="));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_Install.moc"
