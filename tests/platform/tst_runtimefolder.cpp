/*
 * Exercises platform::runtimeFolder. With XDG_RUNTIME_DIR set, it returns a velkora folder there;
 * otherwise it returns a per-user velkora-<uid> folder under TMPDIR, with mode 0700 in both cases.
 * A symlink or a plain file where the folder should be makes it return an empty string. Tests
 * change the environment, and cleanup restores it after each one.
 */
#include "platform/WindowMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
int modeOf(const QString& path)
{
    struct stat st {};
    // Uses lstat rather than stat, so a symlink reports its own mode instead of its target's; a
    // missing path gives -1.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Keeps only the permission bits: for example, a directory st_mode of 040700 gives 0700.
    return int(st.st_mode & 0777);
}
} // namespace

class TestRuntimeFolder : public QObject {
    Q_OBJECT
private:
    QByteArray savedRuntime_;
    QByteArray savedTmp_;
    QTemporaryDir tmp_;

private slots:
    void initTestCase()
    {
        // Saved once before any test runs, so cleanup can put back the real values after each test
        // changes them.
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedTmp_ = qgetenv("TMPDIR");
        QVERIFY(tmp_.isValid());
    }
    void cleanup()
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        qputenv("TMPDIR", savedTmp_);
    }

    void underTheRuntimeDirectory()
    {
        const QString folder = platform::runtimeFolder();
        // Relies on the session's real XDG_RUNTIME_DIR, which is still unchanged because this test
        // runs first.
        QCOMPARE(folder, QString::fromLocal8Bit(savedRuntime_) + "/velkora");
        QCOMPARE(modeOf(folder), 0700);
    }

    void fallsBackToAPrivateTemporaryFolder()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        const QString expected = tmp_.path() + "/velkora-" + QString::number(::getuid());
        QCOMPARE(platform::runtimeFolder(), expected);
        QCOMPARE(modeOf(expected), 0700);
        // A folder opened up to others is closed again.
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0755) == 0);
        // A second call on the existing folder tightens its mode back to 0700 and still returns
        // the folder.
        QCOMPARE(platform::runtimeFolder(), expected);
        QCOMPARE(modeOf(expected), 0700);
        QVERIFY(QDir(expected).removeRecursively());
    }

    void refusesASymlinkInItsPlace()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        const QString target = tmp_.path() + "/elsewhere";
        QVERIFY(QDir().mkpath(target));
        const QString expected = tmp_.path() + "/velkora-" + QString::number(::getuid());
        QVERIFY(QFile::link(target, expected));
        QCOMPARE(platform::runtimeFolder(), QString());
        QVERIFY(QFile::remove(expected));
    }

    void refusesAPlainFileInItsPlace()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(tmp_.path()));
        QFile file(tmp_.path() + "/velkora");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Points TMPDIR below a missing parent, so the fallback cannot succeed once the plain file
        // blocks the runtime path.
        qputenv("TMPDIR", QFile::encodeName(tmp_.path() + "/missing-parent"));
        QCOMPARE(platform::runtimeFolder(), QString());
        QVERIFY(file.remove());
    }
};

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "tst_runtimefolder.moc"
