// Which store a path or a data folder leads to. Apart from the base class,
// so that the server store's module does not carry the file store.
#include "MarketDatabase.h"
#include "PostgresStoreModule.h"
#include "SqliteMarketDatabase.h"
#include "StoreLocation.h"

namespace quorstd {

int MarketDatabase::open(const std::string& path, std::shared_ptr<const MarketDatabase>& out)
{
    return SqliteMarketDatabase::open(path, out);
}

int MarketDatabase::openFolder(const std::string& folder, std::shared_ptr<const MarketDatabase>& out)
{
    out.reset();
    const StoreLocation location = storeLocation(folder);
    if (location.problem)
        return location.problem;
    if (!location.onServer())
        return SqliteMarketDatabase::open(location.databaseFile, out);
    return openPostgresStore(location, out);
}

} // namespace quorstd
