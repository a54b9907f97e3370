/*
 * Checks that a writer is crash safe by running its write in forked children and killing them at
 * random moments. runKillTrials first lets three writes run to their end in children, which gives
 * the new version of the files and the middle of the three write times; it then kills one child
 * per trial at a random delay after the child reports the start of its write. After each trial,
 * sameAs compares every file with the old and new versions. The folder helpers read, restore and
 * place the files the trials work on.
 */
#include "tests/support/KillTrials.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <random>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace killtrials {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the parent's read end of the report pipe and closes it when destroyed; destroying a Child
// neither kills nor reaps the process, which is left to the caller.
struct Child {
    pid_t pid = -1;
    int fromChild = -1; // the child's reports: a start byte, then the write's time
    ~Child()
    {
        if (fromChild >= 0)
            ::close(fromChild);
    }
};

// Loops because write may take only part of the buffer; retries on EINTR and gives up on an error
// or a zero-byte write. In the child its result is ignored, and the parent's read time out covers
// a lost report.
bool writeAll(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// Reads exactly size bytes within timeoutMs; false on end, error or time out.
bool readAll(int fd, void* data, size_t size, int timeoutMs)
{
    char* at = static_cast<char*>(data);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Every pass polls with what is left of one shared deadline, so several short reads together
    // still end within timeoutMs; poll returning 0 (time out) or an error makes the whole read
    // fail.
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p {fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return false;
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// Forks the child that writes. It reports the start of the write, so that
// kill moments are counted from there and not from the fork (which takes
// long under the sanitizers), and then the write's time in microseconds.
bool startWriter(const Writer& writer, Child& child)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of any program that the writer or anything else here
    // starts with exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(fds[0]);
        const char started = 's';
        writeAll(fds[1], &started, 1);
        // The clock starts after the start byte is sent, so the reported time covers
        // writer.write() alone.
        const auto began = Clock::now();
        const bool ok = writer.write();
        const long long took =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
        writeAll(fds[1], &took, sizeof took);
        ::_exit(ok ? 0 : 1); // no exit handlers: the parent's state is not the child's to flush
    }
    ::close(fds[1]);
    // The read end is kept before the fork result is checked, so the Child destructor closes it
    // even when fork failed.
    child.fromChild = fds[0];
    if (child.pid < 0)
        return false;
    char started = 0;
    // Bounds a hang; a child that never starts its write is killed by the caller.
    return readAll(child.fromChild, &started, 1, 20000) && started == 's';
}

// Waits for the child; its wait status, or -1.
int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

// A file passes when it equals either version; a file missing now and missing in one of the
// versions also passes, because both are nullopt. In the message, -1 marks a missing file.
bool sameAs(const Snapshot& now, const Snapshot& old, const Snapshot& fresh, QString& problem)
{
    if (now.size() != old.size() || now.size() != fresh.size()) {
        problem = QStringLiteral("snapshot sizes differ");
        return false;
    }
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != old[i] && now[i] != fresh[i]) {
            problem = QStringLiteral("file %1: %2 bytes, old %3, new %4")
                          .arg(i)
                          .arg(now[i] ? now[i]->size() : -1)
                          .arg(old[i] ? old[i]->size() : -1)
                          .arg(fresh[i] ? fresh[i]->size() : -1);
            return false;
        }
    return true;
}

} // namespace

QString fastFolder()
{
    struct statfs fs {};
    // Uses /dev/shm only when it really is tmpfs and this process can create files in it.
    if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK | X_OK) == 0)
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

FolderFiles readFolder(const QString& folder, const QString& leaveOut)
{
    FolderFiles out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        QFile file(path);
        // Files that cannot be opened are left out silently, as are those whose relative path
        // contains leaveOut anywhere, including in a folder name.
        if (!relative.contains(leaveOut) && file.open(QIODevice::ReadOnly))
            out.insert(relative, file.readAll());
    }
    return out;
}

bool restoreFolder(const QString& folder, const FolderFiles& files)
{
    // The old folder goes first, so files absent from the map, such as a killed writer's
    // leftovers, do not survive; the restore stops at the first file it cannot write in full.
    QDir(folder).removeRecursively();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = folder + "/" + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

Snapshot filesSnapshot(const QStringList& paths)
{
    Snapshot snapshot;
    for (const QString& path : paths) {
        QFile file(path);
        // Entry i always belongs to paths[i]; a missing or unreadable file gives nullopt.
        if (file.open(QIODevice::ReadOnly))
            snapshot.emplace_back(file.readAll());
        else
            snapshot.emplace_back(std::nullopt);
    }
    return snapshot;
}

Outcome runKillTrials(const Writer& writer, int trials, unsigned seed, std::chrono::milliseconds budget)
{
    Outcome outcome;
    const auto start = Clock::now();

    // Uninterrupted writes: the new version, and how long a write lasts (the
    // middle one of three, as a busy machine stretches some of them).
    writer.prepare();
    // The old version is what prepare leaves before any write has run.
    const Snapshot old = writer.snapshot();
    Snapshot fresh;
    std::vector<long long> times;
    for (int i = 0; i < 3; ++i) {
        writer.prepare();
        Child child;
        long long took = 0;
        // A child that does not report within 20 s is killed and reaped so that no zombie remains;
        // then the outcome is returned uncalibrated.
        const bool reported = startWriter(writer, child) && readAll(child.fromChild, &took, sizeof took, 20000);
        if (child.pid > 0 && !reported)
            ::kill(child.pid, SIGKILL);
        const int status = child.pid > 0 ? reap(child.pid) : -1;
        if (!reported || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return outcome;
        times.push_back(took);
        const Snapshot now = writer.snapshot();
        if (i > 0 && now != fresh)
            return outcome; // the writer is not repeatable: nothing to compare with
        fresh = now;
    }
    std::sort(times.begin(), times.end());
    // Example: times of 900, 1000 and 5000 us sort to the same order, and the middle one, 1000 us,
    // is the write time.
    outcome.writeTime = std::chrono::microseconds(times[1]);
    // If a write changes nothing, old and new cannot be told apart and no trial could show damage.
    if (fresh == old)
        return outcome;
    outcome.calibrated = true;

    std::mt19937 random(seed);
    // Up to a fifth past a write's time, so some children end on their own.
    std::uniform_int_distribution<long long> delay(0, outcome.writeTime.count() * 6 / 5);
    while (outcome.trials < trials && Clock::now() - start < budget) {
        writer.prepare();
        const std::chrono::microseconds wait(delay(random));
        Child child;
        const bool started = startWriter(writer, child);
        // Only a failed fork stops the trials early; a child that never reported its start is
        // still killed, reaped and counted as a trial.
        if (child.pid < 0)
            break;
        if (started)
            std::this_thread::sleep_for(wait);
        ::kill(child.pid, SIGKILL);
        const int status = reap(child.pid);
        ++outcome.trials;
        // SIGKILL shows as a signal only when it reached a running child; a child that had already
        // exited shows its own exit status and counts as finished.
        if (status >= 0 && WIFSIGNALED(status)) {
            ++outcome.killedWhileWriting;
        } else {
            ++outcome.finished;
            if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++outcome.failedWrites;
        }
        QString problem;
        // Every trial is checked, however its child ended.
        if (!sameAs(writer.snapshot(), old, fresh, problem)) {
            ++outcome.corrupted;
            outcome.problems << QStringLiteral("trial %1 (kill after %2 us): %3")
                                    .arg(outcome.trials)
                                    .arg(wait.count())
                                    .arg(problem);
        }
    }
    return outcome;
}

QString outcomeFaults(const char* what, const Outcome& outcome, int minTrials, int minKills)
{
    // Logs the counts even when there is no fault; the returned lines are joined with newlines and
    // are empty when every check passes.
    qInfo("%s kills: %d trials, %d killed while writing, %d finished first, %d corrupted (one write %lld us)", what,
          outcome.trials, outcome.killedWhileWriting, outcome.finished, outcome.corrupted,
          static_cast<long long>(outcome.writeTime.count()));
    QStringList faults;
    if (!outcome.calibrated)
        faults << QStringLiteral("the uninterrupted write failed or changed nothing");
    if (outcome.corrupted != 0)
        faults << outcome.problems;
    if (outcome.failedWrites != 0)
        faults << QStringLiteral("%1 writes failed on their own").arg(outcome.failedWrites);
    if (outcome.trials < minTrials)
        faults << QStringLiteral("too few trials in the time given (%1)").arg(outcome.trials);
    if (outcome.killedWhileWriting < minKills)
        faults << QStringLiteral("too few kills landed inside a write (%1)").arg(outcome.killedWhileWriting);
    return faults.join('\n');
}

} // namespace killtrials
