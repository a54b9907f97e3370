// The one entry of libpquorstd_postgres.so (PostgresStoreModule.h).
#include "PostgresMarketDatabase.h"
#include "PostgresStoreModule.h"
#include "quor/quorerrors.h"

// C linkage and default visibility let the entry be looked up by this name in the shared library.
extern "C" __attribute__((visibility("default"))) int velkora_open_postgres_store(const char* conninfo, void* out)
{
    static_assert(std::is_same_v<decltype(&velkora_open_postgres_store), quorstd::OpenPostgresStoreEntry>);
    if (!conninfo || !out)
        return quor::ErrBadArgument;
    // No exception crosses the C boundary: any thrown one becomes ErrIo.
    try {
        return quorstd::PostgresMarketDatabase::open(conninfo,
                                                     *static_cast<std::shared_ptr<const quorstd::MarketDatabase>*>(out));
    } catch (...) {
        return quor::ErrIo;
    }
}
