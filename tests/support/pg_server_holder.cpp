// pg_server_holder: starts a PostgreSQL server of its own, prints
// "<postmaster pid> <folder>", then holds it until standard input closes.
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::PostgresServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%lld %s\n", static_cast<long long>(server.postmasterPid()), qPrintable(server.folder()));
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
