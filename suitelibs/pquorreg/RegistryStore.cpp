#include "suitelibs/pquorreg/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorreg {

namespace {

constexpr qsizetype kMaxStoreSize = 64 * 1024 * 1024;

// The lock file held with flock for the duration of one read or write.
class FileLock {
public:
    FileLock(const QString& path, int operation)
    {
        do {
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            return;
        int rc;
        do {
            rc = ::flock(fd_, operation);
        } while (rc != 0 && errno == EINTR);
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

bool ensureFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

} // namespace

RegistryStore::RegistryStore(QString iniPath) : path_(std::move(iniPath)) {}

QString RegistryStore::defaultPath()
{
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Velkora/registry.ini");
}

RegistryStore::Stamp RegistryStore::currentStamp() const
{
    Stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

bool RegistryStore::loadFile(RegistryData& into, Stamp& stamp) const
{
    stamp = currentStamp();
    if (!stamp.exists) {
        into.clear();
        return true;
    }
    // A store too large to read whole counts as unreadable: reading a part
    // and writing that back would drop the rest.
    if (stamp.size > kMaxStoreSize)
        return false;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMaxStoreSize);
    if (bytes.size() == kMaxStoreSize && !file.atEnd())
        return false;
    if (file.error() != QFileDevice::NoError)
        return false;
    into = parseIni(bytes);
    return true;
}

bool RegistryStore::refreshLocked()
{
    if (loaded_ && currentStamp() == stamp_)
        return true;
    if (!QFileInfo::exists(path_)) {
        data_.clear();
        stamp_ = Stamp {};
        loaded_ = true;
        return true;
    }
    FileLock lock(path_ + QStringLiteral(".lock"), LOCK_SH);
    if (!lock.held())
        return false;
    RegistryData data;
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
    const QString path = normalizeKeyPath(keyPath);
    if (path.isEmpty())
        return std::nullopt;
    std::lock_guard guard(mutex_);
    if (!refreshLocked())
        return std::nullopt;
    const auto key = data_.constFind(foldName(path));
    if (key == data_.constEnd())
        return std::nullopt;
    const auto value = key->values.constFind(foldName(name));
    if (value == key->values.constEnd())
        return std::nullopt;
    return value->text;
}

bool RegistryStore::replaceFile(const QByteArray& contents) const
{
    const QFileInfo info(path_);
    QByteArray pattern = QFile::encodeName(info.absoluteFilePath()) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.constData(), QFile::encodeName(path_).constData()) != 0) {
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

bool RegistryStore::modify(const std::function<bool(RegistryData&)>& change)
{
    std::lock_guard guard(mutex_);
    if (!ensureFolder(QFileInfo(path_).absolutePath()))
        return false;
    FileLock lock(path_ + QStringLiteral(".lock"), LOCK_EX);
    if (!lock.held())
        return false;
    RegistryData data;
    Stamp stamp;
    if (!loadFile(data, stamp))
        return false; // never overwrite a store we could not read
    if (!change(data)) {
        data_ = std::move(data);
        stamp_ = stamp;
        loaded_ = true;
        return true; // nothing to change
    }
    if (!replaceFile(writeIni(data)))
        return false;
    data_ = std::move(data);
    stamp_ = currentStamp();
    loaded_ = true;
    return true;
}

bool RegistryStore::write(const QString& keyPath, const QString& name, const QString& text)
{
    const QString path = normalizeKeyPath(keyPath);
    if (path.isEmpty())
        return false;
    return modify([&](RegistryData& data) {
        RegistryKey& key = data[foldName(path)];
        if (key.path.isEmpty())
            key.path = path;
        const QString foldedName = foldName(name);
        const auto existing = key.values.constFind(foldedName);
        if (existing != key.values.constEnd() && existing->text == text)
            return false;
        const QString spelling = existing != key.values.constEnd() ? existing->name : name;
        key.values.insert(foldedName, RegistryValue {spelling, text});
        return true;
    });
}

bool RegistryStore::deleteKey(const QString& keyPath)
{
    const QString path = normalizeKeyPath(keyPath);
    if (path.isEmpty())
        return false;
    const QString folded = foldName(path);
    const QString below = folded + QLatin1Char('\\');
    return modify([&](RegistryData& data) {
        bool changed = false;
        for (auto it = data.begin(); it != data.end();) {
            if (it.key() == folded || it.key().startsWith(below)) {
                it = data.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        return changed;
    });
}

} // namespace quorreg
