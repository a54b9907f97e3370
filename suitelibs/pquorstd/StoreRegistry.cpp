#include "StoreRegistry.h"

#include "DataRoot.h"
#include "quor/quorerrors.h"

quor::StoreHold::~StoreHold()
{
    if (database && reader)
        database->giveBack(std::move(reader));
}

namespace quorstd {

namespace {

// The hold the calling thread reads, if any.
thread_local const quor::StoreHold* usedHold = nullptr;

} // namespace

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
        if (int rc = MarketDatabase::openFolder(root, database); rc != quor::Ok)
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

int StoreRegistry::acquire(Part part, StoreAccess& access) const
{
    access = {};
    std::lock_guard lock(mutex_);
    if (!(openParts_ & part) || !database_)
        return quor::ErrNotOpen;
    if (usedHold) {
        access.database = usedHold->database;
        access.reader = usedHold->reader.get();
    } else {
        access.database = database_;
    }
    return quor::Ok;
}

int StoreRegistry::renew(bool& renewed)
{
    renewed = false;
    std::shared_ptr<const MarketDatabase> current;
    {
        std::lock_guard lock(mutex_);
        current = database_;
    }
    if (!current)
        return quor::ErrNotOpen;
    if (!current->replaced())
        return quor::Ok;
    // Opened outside the lock: queries go on meanwhile.
    std::shared_ptr<const MarketDatabase> next;
    if (int rc = current->reopen(next); rc != quor::Ok)
        return rc;
    std::lock_guard lock(mutex_);
    if (database_ != current) // closed, or renewed by another caller meanwhile
        return quor::Ok;
    database_ = std::move(next);
    renewed = true;
    return quor::Ok;
}

int StoreRegistry::hold(const quor::StoreHold* from, std::unique_ptr<quor::StoreHold>& out) const
{
    out.reset();
    auto made = std::make_unique<quor::StoreHold>();
    if (from) {
        made->database = from->database;
    } else {
        std::lock_guard lock(mutex_);
        made->database = database_;
    }
    if (!made->database)
        return quor::ErrNotOpen;
    // Without a connection the hold still keeps its database; its reads then
    // fail as unheld reads of a file taken away do.
    made->database->takeReader(made->reader);
    out = std::move(made);
    return quor::Ok;
}

void StoreRegistry::use(const quor::StoreHold* hold) { usedHold = hold; }

} // namespace quorstd
