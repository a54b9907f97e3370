// The named mutex of a suite tool: a lock file in the user's runtime folder,
// held with flock for the life of the process and released by the kernel when
// the process ends, also when it crashes.
#pragma once

#include <QString>

namespace platform {

class SingleInstanceLock {
public:
    // True when another process holds the lock of that name.
    static bool isHeld(const QString& name);

    // Takes the lock; acquired() tells whether it was free.
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool acquired() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace platform
