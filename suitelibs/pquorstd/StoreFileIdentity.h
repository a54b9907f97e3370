// The store file as it was opened. An open SQLite connection goes on reading a
// file that was removed or replaced (the kernel keeps it while it is open), and
// a file whose mode the user took away stays readable through it: without a
// check a loading list would go on filling from a store the user has taken
// away, and only the next start would tell. A read asks this first.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>

namespace quorstd {

//
// The file is held open from take() on, so that its inode number cannot pass
// to another file while it is compared. A connection opened later is used only
// while the name leads here as well, so a store renamed over this one (a new
// import) is never read with the tables read at open.
//
// A check walks the path twice (stat, access), which cost as much as a bar
// read itself. Where the kernel can tell (a local file system, a path without
// links), inotify watches the file and every folder above it: a change there
// is queued before the call that made it returns, so a check that finds the
// queue empty may answer from the last walk, and a store taken away still
// stops the very next read.
class StoreFileIdentity {
public:
    StoreFileIdentity() = default;
    StoreFileIdentity(const StoreFileIdentity&) = delete;
    StoreFileIdentity& operator=(const StoreFileIdentity&) = delete;
    ~StoreFileIdentity();

    // Opens and holds the regular file path names now; false when it cannot.
    bool take(const std::string& path);

    // Ok while path still names the file taken and the user may read it;
    // ErrNoDatabase once it is gone, ErrDatabaseDenied once it may no longer
    // be read, ErrDatabaseDamaged when something else stands in its place.
    int check(const std::string& path) const;

    // True when path names a regular file other than the one taken (a store
    // renamed over it), with that file's device and inode.
    bool replacedAt(const std::string& path, dev_t& dev, ino_t& ino) const;

private:
    int walk(const std::string& path) const;
    void watch(const std::string& path);
    bool drainEvents() const;

    int fd_ = -1;
    int notifyFd_ = -1;
    mutable std::mutex checkMutex_;
    mutable bool lastWalkOk_ = false; // guarded by checkMutex_
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool taken_ = false;
};

} // namespace quorstd
