/*
 * Keeps an in-memory IniDocument of one INI file and re-reads it only when the file's stamp
 * (device, inode, size, modification time) changes. Reads take a shared flock, and apply takes an
 * exclusive flock, on a separate ".lock" file beside the store. apply re-reads the file under that
 * lock, applies the batch, and writes only when something changed, through a temporary file
 * renamed over the store. The instance's mutex_ serializes its own methods. Every call that
 * succeeds leaves data_, stamp_ and loaded_ describing what the file held.
 */
#include "suitelibs/pquorreg/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorreg {

namespace {

// Closes the descriptor when loadFile returns, whichever return path it takes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

private:
    int fd_;
};

// The lock file held with flock for the duration of one read or write.
class FileLock {
public:
    FileLock(const QString& path, int operation)
    {
        do {
            // O_CREAT makes the lock file on first use. Each caller opens it anew, so each
            // FileLock holds its own open file for flock.
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            return;
        int rc;
        do {
            rc = ::flock(fd_, operation);
        } while (rc != 0 && errno == EINTR);
        // When the lock cannot be taken, the descriptor is closed so held() reports false and the
        // caller gives up. The operations used here do not include LOCK_NB, so flock waits until
        // the lock is granted.
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Loops over short writes. A write of 0 bytes counts as failure, so the loop cannot spin forever.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The names mkstemp gives our temporary files: the store's name, a dot and six
// letters or digits.
bool isTemporaryName(const QString& name, const QString& storeName)
{
    // For a storeName of "registry.ini" (12 characters), a match has 19 characters, such as
    // "registry.ini.Ab3xY9", and its last six must be ASCII letters or digits.
    if (name.size() != storeName.size() + 7 || !name.startsWith(storeName + QLatin1Char('.')))
        return false;
    for (qsizetype i = storeName.size() + 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

std::optional<QByteArray> readWholeFile(int fd, qint64 limit)
{
    struct stat st {};
    // The limit is checked against the stat size here and again below for any growth after the
    // stat.
    if (::fstat(fd, &st) != 0 || st.st_size > limit)
        return std::nullopt;
    // The buffer follows the file's size: a store is a few kilobytes, and a
    // buffer of the limit would cost far more than the read itself.
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // shrunk since the stat
        done += n;
    }
    bytes.truncate(done);
    // Grown since the stat: read on to its end.
    char more[4096];
    for (;;) {
        const ssize_t n = ::read(fd, more, sizeof more);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(more, n);
        // A file that grows past the limit while it is being read fails like one that was too
        // large from the start.
        if (bytes.size() > limit)
            return std::nullopt;
    }
    return bytes;
}

RegistryStore::RegistryStore(QString iniPath) : path_(std::move(iniPath)) {}

QString RegistryStore::defaultPath()
{
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification requires.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Velkora/registry.ini");
}

namespace {

// Stamp is private to RegistryStore, so it is passed in as a template argument from the member
// functions, which can name it. The time is seconds times 1e9 plus nanoseconds, so 2 s and 5 ns
// give 2000000005.
template <typename Stamp>
Stamp stampOf(const struct stat& st)
{
    Stamp stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

// A missing file gives the default Stamp, with exists set to false. That equals the stamp stored
// after loading a missing file, so a store that stays absent is not re-read.
RegistryStore::Stamp RegistryStore::currentStamp() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return Stamp {};
    return stampOf<Stamp>(st);
}

// A missing file (ENOENT) loads as an empty document and counts as success. Any other open error,
// a failed fstat or a failed read returns false and leaves into and stamp unchanged.
bool RegistryStore::loadFile(IniDocument& into, Stamp& stamp) const
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno != ENOENT)
            return false;
        stamp = Stamp {};
        into = IniDocument {};
        return true;
    }
    const FileDescriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // A store too large to read whole counts as unreadable: reading a part
    // and writing that back would drop the rest.
    const std::optional<QByteArray> bytes = readWholeFile(fd, kMaxSize);
    if (!bytes)
        return false;
    // The stamp comes from the fstat taken before reading. If the file changed during the read,
    // the next refresh sees a different stamp and reads it again.
    stamp = stampOf<Stamp>(st);
    into = IniDocument::parse(*bytes);
    return true;
}

// Must be called with mutex_ held. When the stamp is unchanged, the cached document is used
// without touching the lock file. A failed load keeps the previous data_ and returns false.
bool RegistryStore::refreshLocked()
{
    if (loaded_ && currentStamp() == stamp_)
        return true;
    // A missing store is taken as empty without opening or creating the lock file.
    if (!QFileInfo::exists(path_)) {
        data_ = IniDocument {};
        stamp_ = Stamp {};
        loaded_ = true;
        return true;
    }
    // A shared lock lets readers run together but makes them wait while a writer holds the
    // exclusive lock.
    FileLock lock(path_ + QStringLiteral(".lock"), LOCK_SH);
    if (!lock.held())
        return false;
    IniDocument data;
    Stamp stamp;
    if (!loadFile(data, stamp))
        return false;
    data_ = std::move(data);
    stamp_ = stamp;
    loaded_ = true;
    return true;
}

std::optional<QString> RegistryStore::read(const QString& keyPath, const QString& name)
{
    if (normalizeKeyPath(keyPath).isEmpty())
        return std::nullopt;
    std::lock_guard guard(mutex_);
    if (!refreshLocked())
        return std::nullopt;
    return data_.value(keyPath, name);
}

// The temporary file sits in the store's own folder, so rename stays on one filesystem and
// replaces the store in one step. Its contents are fsynced before the rename. On any failure the
// temporary file is unlinked and the store is left as it was.
bool RegistryStore::replaceFile(const QByteArray& contents) const
{
    const QFileInfo info(path_);
    const QByteArray target = QFile::encodeName(path_);
    // The rewritten store keeps the permissions it had; a new one is the user's alone.
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(target.constData(), &st) == 0)
        mode = st.st_mode & 07777;
    QByteArray pattern = QFile::encodeName(info.absoluteFilePath()) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // The && chain stops at the first failure, so nothing is written when fchmod fails, and no
    // fsync happens when the write fails.
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.constData(), target.constData()) != 0) {
        ::unlink(pattern.constData());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void RegistryStore::removeLeftoverTemporaries() const
{
    // Runs under the exclusive lock: no writer of ours has a temporary file
    // open now, so any left is from a writer that died before its rename.
    const QFileInfo info(path_);
    const QString storeName = info.fileName();
    const QDir folder = info.absoluteDir();
    const QStringList names =
        folder.entryList({storeName + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (isTemporaryName(name, storeName))
            QFile::remove(folder.filePath(name));
}

bool RegistryStore::apply(const std::vector<StoreChange>& changes)
{
    // Every key path is checked before any lock is taken, so one unusable path rejects the whole
    // batch.
    for (const StoreChange& change : changes)
        if (normalizeKeyPath(change.keyPath).isEmpty())
            return false;
    std::lock_guard guard(mutex_);
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return false;
    FileLock lock(path_ + QStringLiteral(".lock"), LOCK_EX);
    if (!lock.held())
        return false;
    // The leftover cleanup runs once for each instance, on its first locked write.
    if (!leftoversChecked_) {
        removeLeftoverTemporaries();
        leftoversChecked_ = true;
    }
    IniDocument data;
    Stamp stamp;
    // The changes are applied to this fresh read, not to data_, so values that other processes
    // wrote since the last read are kept.
    if (!loadFile(data, stamp))
        return false; // never overwrite a store we could not read
    bool changed = false;
    for (const StoreChange& change : changes) {
        if (change.kind == StoreChange::Kind::Write)
            changed |= data.setValue(change.keyPath, change.name, change.text);
        else
            changed |= data.removeKey(change.keyPath);
    }
    // When nothing changed, the file is not touched and rewrites_ stays the same, but the fresh
    // read still refreshes the cache.
    if (!changed) {
        data_ = std::move(data);
        stamp_ = stamp;
        loaded_ = true;
        return true;
    }
    // A store the user made read-only is left as it is.
    struct stat st {};
    // Only a file whose write bits are all clear counts as read-only. A missing file passes this
    // check.
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0 && (st.st_mode & 0222) == 0)
        return false;
    if (!replaceFile(data.serialize()))
        return false;
    ++rewrites_;
    data_ = std::move(data);
    // The stamp is taken while the exclusive lock is still held, so it describes the file just
    // written by this call.
    stamp_ = currentStamp();
    loaded_ = true;
    return true;
}

bool RegistryStore::write(const QString& keyPath, const QString& name, const QString& text)
{
    // A single-change batch, checked and applied like any other.
    return apply({StoreChange {StoreChange::Kind::Write, keyPath, name, text}});
}

bool RegistryStore::deleteKey(const QString& keyPath)
{
    return apply({StoreChange {StoreChange::Kind::DeleteKey, keyPath, {}, {}}});
}

int RegistryStore::rewrites() const
{
    // The mutex is needed because apply changes rewrites_ under it.
    std::lock_guard guard(mutex_);
    return rewrites_;
}

} // namespace quorreg
