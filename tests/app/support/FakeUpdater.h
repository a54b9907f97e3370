// A stand-in for velkora-update in the frame's tests: a shell script that
// notes its command line, runs the test's lines, and may wait until the test
// releases it, so a test sees the dialog in the middle of a run without timing
// anything. SIGTERM ends it as the updater ends a stopped run.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace frametest {

class FakeUpdater {
public:
    // `body`: shell lines run after the command line is noted. `waitForRelease`
    // in them waits until release(); `$FOLDER` is the script's own folder.
    explicit FakeUpdater(const QByteArray& body)
    {
        QFile script(program());
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\n"
                     "FOLDER='" + QFile::encodeName(dir_.path()) + "'\n"
                     "runs=$(cat \"$FOLDER/runs\" 2>/dev/null || echo 0); runs=$((runs + 1)); "
                     "echo $runs > \"$FOLDER/runs\"\n"
                     "printf '%s\\n' \"$@\" > \"$FOLDER/arguments.$runs\"\n"
                     "trap 'echo \"stopped; 2 days are kept for the next run\" >&2; exit 1' TERM\n"
                     "waitForRelease() { until [ -e \"$FOLDER/release\" ]; do sleep 0.01; done; }\n");
        script.write(body);
        script.write("\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString program() const { return dir_.filePath(QStringLiteral("velkora-update")); }
    void release() const
    {
        QFile f(dir_.filePath(QStringLiteral("release")));
        (void)f.open(QIODevice::WriteOnly);
    }
    // How many times it was started.
    int runs() const
    {
        QFile f(dir_.filePath(QStringLiteral("runs")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }
    // The command line of run `n` (from 1).
    QStringList arguments(int n) const
    {
        QFile f(dir_.filePath(QStringLiteral("arguments.%1").arg(n)));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        out.removeLast(); // after the last line break
        return out;
    }

private:
    QTemporaryDir dir_;
};

} // namespace frametest
