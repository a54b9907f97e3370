/*
 * Tests SingleInstanceLock. Constructing one with a name tries to take a named lock, acquired()
 * reports whether that worked, and isHeld checks the name without taking it. The lock lasts as
 * long as the object and ends when the object is destroyed or when the holding process ends,
 * whether it exits or is killed. The helper program platform_lock_holder holds a lock from another
 * process.
 */
#include "platform/SingleInstanceLock.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

using platform::SingleInstanceLock;

class TestSingleInstanceLock : public QObject {
    Q_OBJECT
private:
    // Starts the helper with the name and waits up to 30 seconds for its first line. It returns
    // null unless that line is "locked", so callers know the lock is taken before they check it.
    std::unique_ptr<QProcess> startHolder(const QString& name)
    {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationDirPath() + "/platform_lock_holder", {name});
        if (!p->waitForStarted() || !p->waitForReadyRead(30000))
            return nullptr;
        if (p->readLine().trimmed() != "locked")
            return nullptr;
        return p;
    }

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("japanese") << QString::fromUtf8("株価一覧 Velkora 1");
        QTest::newRow("ascii") << "Velkora Tool 3";
        QTest::newRow("path characters") << "../a/b";
        // A 300-character name checks that long names still give a usable lock.
        QTest::newRow("very long") << QString(300, QChar(0x682a)); // 株 x 300
    }
    void names()
    {
        QFETCH(QString, name);
        QVERIFY(!SingleInstanceLock::isHeld(name));
        {
            SingleInstanceLock lock(name);
            QVERIFY(lock.acquired());
            QVERIFY(SingleInstanceLock::isHeld(name));
            // A second lock on the same name in the same process is refused, not shared.
            SingleInstanceLock second(name);
            QVERIFY(!second.acquired());
            // A name that differs by one trailing character is a separate lock.
            QVERIFY(!SingleInstanceLock::isHeld(name + "x"));
        }
        // Leaving the block destroys both objects, which frees the name for the next lock.
        QVERIFY(!SingleInstanceLock::isHeld(name));
        SingleInstanceLock again(name);
        QVERIFY(again.acquired());
        // Every lock file stays inside the runtime folder.
        const QStringList files = QDir(platform::runtimeFolder()).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        // Each lock file name must contain no slash and must end in .lock, so a name such as
        // ../a/b cannot put a file outside the folder.
        for (const QString& f : files)
            QVERIFY2(!f.contains('/') && f.endsWith(".lock"), qPrintable(f));
    }

    void anotherProcessHoldsItUntilItDies_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed") << true;
        QTest::newRow("ends normally") << false;
    }
    void anotherProcessHoldsItUntilItDies()
    {
        QFETCH(bool, killed);
        const QString name = QString::fromUtf8("株価一覧 Velkora 1");
        auto holder = startHolder(name);
        QVERIFY(holder);
        QVERIFY(SingleInstanceLock::isHeld(name));
        {
            SingleInstanceLock mine(name);
            QVERIFY(!mine.acquired());
        }
        // Both a kill and a normal end, after the helper's input is closed, must free the lock.
        if (killed)
            holder->kill();
        else
            holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(30000));
        QVERIFY(!SingleInstanceLock::isHeld(name));
        SingleInstanceLock mine(name);
        QVERIFY(mine.acquired());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_singleinstancelock.moc"
