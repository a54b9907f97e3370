// The server store lives in a module of its own (libpquorstd_postgres.so),
// loaded on the first open of a folder whose store.conf names a server:
// libpq and what it loads (TLS, Kerberos, LDAP) never weigh on the start of
// a desktop that reads market.db.
#pragma once

#include <memory>

#include "MarketDatabase.h"
#include "StoreLocation.h"

namespace quorstd {

constexpr const char* kPostgresModuleFileName = "libpquorstd_postgres.so";
constexpr const char* kPostgresModuleEntry = "velkora_open_postgres_store";

// The entry's type: (connection string, std::shared_ptr<const MarketDatabase>*) -> code.
using OpenPostgresStoreEntry = int (*)(const char* conninfo, void* out);

// Ok, the store's open code, or ErrNoDatabase when the module is missing
// (said on standard error).
int openPostgresStore(const StoreLocation& location, std::shared_ptr<const MarketDatabase>& out);

} // namespace quorstd
