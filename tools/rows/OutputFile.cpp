#include "OutputFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rowstool {

namespace {

constexpr int kMaxLinks = 40; // as the kernel allows in one path

// The file a chain of links ends at; the path itself when it is no link. A
// link to nothing leads to the file it names, which the write then creates.
bool followLinks(std::string& path, int& error)
{
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return true; // no link (or nothing there): the write tells what is wrong
        target.resize(size_t(n));
        if (target.front() != '/') {
            const size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    error = ELOOP;
    return false;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

// A device, FIFO or socket: written to as it is.
bool writeThrough(const std::string& path, const QByteArray& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = writeError;
    return written && closed;
}

// A regular file (or none yet): a temporary file in the same folder, flushed
// and renamed over it.
bool replaceAtomically(const std::string& path, const QByteArray& bytes, const struct stat* existing)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    mode_t mode = 0;
    if (existing) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

} // namespace

bool writeOutputFile(const QString& path, const QByteArray& bytes, QString* error)
{
    std::string target = QFile::encodeName(path).toStdString();
    int linkError = 0;
    bool ok = followLinks(target, linkError);
    if (!ok) {
        errno = linkError;
    } else {
        struct stat st {};
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) {
            ok = false;
            errno = EISDIR;
        } else if (exists && !S_ISREG(st.st_mode)) {
            ok = writeThrough(target, bytes);
        } else {
            ok = replaceAtomically(target, bytes, exists ? &st : nullptr);
        }
    }
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return ok;
}

} // namespace rowstool
