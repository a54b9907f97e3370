#include "StoreFileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quor/quorerrors.h"

namespace quorstd {

StoreFileIdentity::~StoreFileIdentity()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool StoreFileIdentity::take(const std::string& path)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    taken_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    dev_ = taken_ ? st.st_dev : 0;
    ino_ = taken_ ? st.st_ino : 0;
    return taken_;
}

int StoreFileIdentity::check(const std::string& path) const
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == EACCES || errno == EPERM)
            return quor::ErrDatabaseDenied;
        return errno == ENOENT || errno == ENOTDIR ? quor::ErrNoDatabase : quor::ErrDatabaseDamaged;
    }
    if (!taken_ || !S_ISREG(st.st_mode) || st.st_dev != dev_ || st.st_ino != ino_)
        return quor::ErrDatabaseDamaged;
    // The mode as the kernel judges it for this user (root reads whatever the mode says).
    if (::access(path.c_str(), R_OK) != 0)
        return quor::ErrDatabaseDenied;
    return quor::Ok;
}

bool StoreFileIdentity::replacedAt(const std::string& path, dev_t& dev, ino_t& ino) const
{
    struct stat st {};
    if (!taken_ || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_dev == dev_ && st.st_ino == ino_))
        return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

} // namespace quorstd
