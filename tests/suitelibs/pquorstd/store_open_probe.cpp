// store_open_probe UID PATH: drops to UID (when run as root), opens PATH as the
// market store and exits with the store's result code; 77 when the privileges
// cannot be dropped.
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <memory>
#include <unistd.h>

#include "MarketDatabase.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const uid_t uid = uid_t(std::strtoul(argv[1], nullptr, 10));
    if (::geteuid() == 0) {
        const gid_t gid = gid_t(uid);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            return 77;
    }
    if (::geteuid() != uid)
        return 77;
    std::shared_ptr<const quorstd::MarketDatabase> store;
    return quorstd::MarketDatabase::open(argv[2], store);
}
