// The program as a process: a first start comes up and registers its frame; a
// second start ends at once with exit code 0 and leaves the first running; a
// system close ends the first, which writes its settings on the way out.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <optional>
#include <QtTest>

#include "platform/WindowMessages.h"

class TestProcessStart : public QObject {
    Q_OBJECT

    QString dataFolder() const
    {
        return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velkora");
    }

    // The waits below only bound a hang (a start takes well under a second
    // even under the sanitizers); bench_startup measures how long it takes.
    static constexpr int kHangBoundMs = 20000;

    platform::WindowHandle waitForFrame(QProcess& first)
    {
        const QString caption = QString::fromUtf8("株価一覧 Velkora 1");
        const QDeadlineTimer deadline(kHangBoundMs);
        while (first.state() == QProcess::Running && !deadline.hasExpired()) {
            if (const platform::WindowHandle h = platform::findWindow(QStringLiteral("TForm1"), caption))
                return h;
            QTest::qWait(20);
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qgetenv("VELKORA_TEST_TMP").isEmpty(), "run through run-isolated.sh");
        QCOMPARE(QProcess::execute(QStringLiteral(DEMO_MARKET),
                                   {dataFolder(), "--issues", "40", "--days", "60"}),
                 0);
    }

    void secondStartEndsAndFirstCloses()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QStringLiteral(PROGRAM), {});
        QVERIFY(first.waitForStarted());
        const platform::WindowHandle frame = waitForFrame(first);
        QVERIFY2(frame != 0, "the first copy registered no frame");

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(PROGRAM), {});
        QVERIFY(second.waitForFinished(kHangBoundMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // Still the one frame: the second copy never registered one.
        int frames = 0;
        for (const platform::WindowInfo& w : platform::listWindows())
            frames += w.windowClass == QLatin1String("TForm1");
        QCOMPARE(frames, 1);

        // A system close through the message layer ends the first copy.
        QVERIFY(platform::sendMessage(frame, 274, 0xF060, 0).has_value());
        QVERIFY(first.waitForFinished(kHangBoundMs));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        const QString ini = QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Velkora/registry.ini");
        QFile store(ini);
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray text = store.readAll();
        QVERIFY(text.contains("MainWidth="));
        QVERIFY(text.contains("GridFontNo="));
    }

    // A logout sends SIGTERM: the frame closes as the exit command closes it,
    // ends with status 0 and has written its settings.
    void terminationClosesTheFrame()
    {
        const QString ini = QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Velkora/registry.ini");
        QFile::remove(ini);
        QProcess frame;
        frame.setProcessChannelMode(QProcess::ForwardedChannels);
        frame.start(QStringLiteral(PROGRAM), {});
        QVERIFY(frame.waitForStarted());
        QVERIFY2(waitForFrame(frame) != 0, "the frame did not register");
        frame.terminate(); // SIGTERM
        QVERIFY(frame.waitForFinished(kHangBoundMs));
        QCOMPARE(frame.exitStatus(), QProcess::NormalExit);
        QCOMPARE(frame.exitCode(), 0);

        QFile store(ini);
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = store.readAll().split('\n');
        const auto stored = [&lines](const QByteArray& name) -> std::optional<int> {
            for (const QByteArray& line : lines)
                if (line.startsWith(name + '='))
                    return line.mid(name.size() + 1).trimmed().toInt();
            return std::nullopt;
        };
        for (const char* value : {"MainLeft", "MainTop", "GridFontNo", "StartDockedTo"})
            QVERIFY2(stored(value).has_value(), value);
        QVERIFY(stored("MainWidth").value_or(0) > 0);
        QVERIFY(stored("MainHeight").value_or(0) > 0);
    }
};

QTEST_GUILESS_MAIN(TestProcessStart)
#include "tst_ProcessStart.moc"
