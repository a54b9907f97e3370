#include "StoreFileIdentity.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "quor/quorerrors.h"

namespace quorstd {

namespace {

// File systems whose changes all pass through this kernel. On a network file
// system another machine may replace the store unseen by inotify.
bool localFileSystem(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    constexpr std::array<unsigned long, 7> local{EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                                                 TMPFS_MAGIC, OVERLAYFS_SUPER_MAGIC, F2FS_SUPER_MAGIC,
                                                 0x2fc12fc1 /* zfs */};
    for (unsigned long magic : local)
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return true;
    return false;
}

} // namespace

StoreFileIdentity::~StoreFileIdentity()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (notifyFd_ >= 0)
        ::close(notifyFd_);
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
    lastWalkOk_ = false;
    watch(path);
    return taken_;
}

void StoreFileIdentity::watch(const std::string& path)
{
    if (notifyFd_ >= 0)
        ::close(notifyFd_);
    notifyFd_ = -1;
    if (!taken_ || path.empty() || path.front() != '/' || !localFileSystem(fd_))
        return;
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0)
        return; // out of instances: every check walks the path
    bool watched = ::inotify_add_watch(notify, path.c_str(), IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
    // Every folder above: a rename, removal or mode change of any of them, or
    // a name created, removed or moved inside it, may change where the path
    // leads. A link on the way could change unseen, so a path with one walks.
    constexpr uint32_t folderEvents = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_CREATE | IN_DELETE
                                      | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;
    std::string folder = path;
    while (watched && folder.size() > 1) {
        folder.erase(std::max<size_t>(folder.rfind('/'), 1));
        struct stat st {};
        watched = ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                  && ::inotify_add_watch(notify, folder.c_str(), folderEvents) >= 0;
    }
    struct stat st {};
    if (!watched || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(notify);
        return;
    }
    notifyFd_ = notify;
}

// True when anything was queued since the last call (an overflow included).
bool StoreFileIdentity::drainEvents() const
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(notifyFd_, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        return any || (n < 0 && errno != EAGAIN && errno != EINTR);
    }
}

int StoreFileIdentity::check(const std::string& path) const
{
    if (notifyFd_ < 0)
        return walk(path);
    std::lock_guard lock(checkMutex_);
    if (drainEvents())
        lastWalkOk_ = false;
    if (lastWalkOk_)
        return quor::Ok;
    const int rc = walk(path);
    lastWalkOk_ = rc == quor::Ok;
    return rc;
}

int StoreFileIdentity::walk(const std::string& path) const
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
