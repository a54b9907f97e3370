#include "platform/SingleInstanceLock.h"

#include "platform/WindowMessages.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Mutex names are Japanese; a file name keeps [A-Za-z0-9._-] and percent-encodes
// the rest, and falls back to a hash when that would be too long for a file name.
QString lockFilePath(const QString& name)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    QByteArray safe = name.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("~"));
    if (safe.size() > 120)
        safe = "h-" + QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QStringLiteral("/mutex-") + QString::fromLatin1(safe) + QStringLiteral(".lock");
}

int openLockFile(const QString& name, bool create)
{
    const QString path = lockFilePath(name);
    if (path.isEmpty())
        return -1;
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int lockNonBlocking(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

bool SingleInstanceLock::isHeld(const QString& name)
{
    const int fd = openLockFile(name, false);
    if (fd < 0)
        return false; // never created, so nobody holds it
    const bool held = lockNonBlocking(fd) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also drops the probe's own lock
    return held;
}

SingleInstanceLock::SingleInstanceLock(const QString& name)
{
    const int fd = openLockFile(name, true);
    if (fd < 0)
        return;
    if (lockNonBlocking(fd) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock; the file stays for the next holder
}

} // namespace platform
