#include "StoreRegistry.h"

#include "DataRoot.h"
#include "StoreSchema.h"
#include "quor/quorerrors.h"

namespace quorstd {

StoreRegistry& StoreRegistry::instance()
{
    static StoreRegistry registry;
    return registry;
}

int StoreRegistry::open(Part part)
{
    std::lock_guard lock(mutex_);
    if (!database_) {
        const std::string root = dataRoot();
        if (root.empty())
            return quor::ErrNoDatabase;
        std::shared_ptr<const MarketDatabase> database;
        if (int rc = MarketDatabase::open(root + "/" + kDatabaseFileName, database); rc != quor::Ok)
            return rc;
        database_ = std::move(database);
    }
    openParts_ |= part;
    return quor::Ok;
}

int StoreRegistry::close(Part part)
{
    std::shared_ptr<const MarketDatabase> released;
    {
        std::lock_guard lock(mutex_);
        openParts_ &= ~uint32_t(part);
        if (openParts_ == 0)
            released = std::move(database_);
    }
    // released goes out of scope outside the lock; the database itself closes
    // once the queries still holding it have returned.
    return quor::Ok;
}

int StoreRegistry::acquire(Part part, std::shared_ptr<const MarketDatabase>& database) const
{
    std::lock_guard lock(mutex_);
    if (!(openParts_ & part) || !database_) {
        database.reset();
        return quor::ErrNotOpen;
    }
    database = database_;
    return quor::Ok;
}

} // namespace quorstd
