// platform_lock_holder NAME: takes the lock, prints "locked" (or "busy" and
// exits 1), then holds it until standard input closes.
#include "platform/SingleInstanceLock.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    platform::SingleInstanceLock lock(QString::fromUtf8(argv[1]));
    std::printf(lock.acquired() ? "locked\n" : "busy\n");
    std::fflush(stdout);
    if (!lock.acquired())
        return 1;
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
