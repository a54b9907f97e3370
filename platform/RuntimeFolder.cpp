// The user's private folder for locks and message endpoints.
#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Creates the folder 0700 when missing and accepts it only when it is a real
// folder (not a symlink) owned by this user; group and other rights are removed.
bool ensurePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && xdg.startsWith('/')) {
        const QByteArray path = xdg + "/velkora";
        if (ensurePrivateFolder(path))
            return QFile::decodeName(path);
    }
    QByteArray tmp = qgetenv("TMPDIR");
    if (tmp.isEmpty() || !tmp.startsWith('/'))
        tmp = "/tmp";
    const QByteArray path = tmp + "/velkora-" + QByteArray::number(::getuid());
    if (ensurePrivateFolder(path))
        return QFile::decodeName(path);
    return {};
}

} // namespace platform
