// Crash safety of a writer: the write runs in a forked child that is killed
// with SIGKILL at a random moment, many times over; after each kill every file
// the writer touches must be exactly its old or exactly its new version.
//
// Any writer fits: `prepare` puts the old version in place, `write` does the
// write under test (in the child, with this process's state at the fork) and
// `snapshot` reads the files. The new version is what one uninterrupted write
// leaves; its duration sets the range of the kill moments.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace killtrials {

// A folder for the files of the trials where flushing to disk costs nothing
// (tmpfs: /dev/shm when usable, else the temporary folder). A killed process
// leaves the page cache as it was, so the outcome of a kill does not depend on
// the disk; a slow disk would only leave time for fewer trials.
QString fastFolder();

// One entry per file: its bytes, or empty when the file does not exist.
using Snapshot = std::vector<std::optional<QByteArray>>;

Snapshot filesSnapshot(const QStringList& paths);

// A folder's files by path relative to it, with their bytes, leaving out
// those whose path contains leaveOut (what a killed writer may leave behind
// for the next one to clear).
using FolderFiles = QMap<QString, QByteArray>;
FolderFiles readFolder(const QString& folder, const QString& leaveOut);
// The folder emptied and filled with exactly these files.
bool restoreFolder(const QString& folder, const FolderFiles& files);

struct Writer {
    std::function<void()> prepare;  // in this process, before every run
    std::function<bool()> write;    // in the child; true when the write succeeded
    std::function<Snapshot()> snapshot;
};

struct Outcome {
    int trials = 0;
    int killedWhileWriting = 0; // the kill came before the child ended
    int finished = 0;           // the child ended on its own first
    int corrupted = 0;          // some file neither old nor new afterwards
    int failedWrites = 0;       // children that ended on their own with a failed write
    std::chrono::microseconds writeTime {0};
    QStringList problems; // a line per corrupted trial, for the failure message
    bool calibrated = false;    // the uninterrupted writes succeeded and changed something
};

// Runs up to `trials` kill trials, stopping early once `budget` is spent.
Outcome runKillTrials(const Writer& writer, int trials, unsigned seed, std::chrono::milliseconds budget);

// Prints the outcome as "<what> kills: ..." and says what is wrong with it:
// empty when the uninterrupted write calibrated, no trial left a corrupted
// file, no write failed, and at least `minTrials` trials ran with at least
// `minKills` kills landing inside a write.
QString outcomeFaults(const char* what, const Outcome& outcome, int minTrials, int minKills);

} // namespace killtrials
