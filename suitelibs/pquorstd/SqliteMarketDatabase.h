// The embedded store: one market.db file opened read-only, with a pool of
// connections for the bar blobs. Once the file opened is gone, replaced or
// unreadable, every read fails with the code the next open would give
// (StoreFileIdentity); a connection kept by its caller (a hold) reads on the
// file it opened, so a list reads the store it started with to its end.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MarketDatabase.h"
#include "StoreFileIdentity.h"

struct sqlite3;

namespace quorstd {

class SqliteMarketDatabase final : public MarketDatabase {
public:
    ~SqliteMarketDatabase() override;

    // Result 0, or ErrNoDatabase / ErrDatabaseDenied / ErrDatabaseDamaged, or
    // ErrStoreTooNew for a schema newer than this program's. A store written
    // before the checksums is upgraded first.
    static int open(const std::string& path, std::shared_ptr<const MarketDatabase>& out);

    // A series that reads back damaged from the file opened (a malformed page,
    // a checksum that does not match, or, in a checked store, the row of a
    // known DataNo missing) gives ErrDatabasePartDamaged.
    int bars(int dataNo, int period, quor::BarRecord* out, int capacity, uint16_t& count,
             Reader* own = nullptr) const override;
    // True when a regular file other than the one opened stands at its name.
    bool replaced() const override;
    int reopen(std::shared_ptr<const MarketDatabase>& out) const override;

    // True when the file at path carries the importer's mark (kImportedStoreId),
    // read without opening it as a store.
    static bool writtenByImporter(const std::string& path);

protected:
    int makeReader(ReaderPtr& reader) const override;

private:
    struct SqliteReader;

    SqliteMarketDatabase() = default;
    int load(sqlite3* db);
    // True when the file that took the name opens as a store (asked once per file).
    bool replacedByStore() const;

    std::string path_;
    int version_ = 0; // the schema version of the file opened
    // Closed after the pooled connections (the destructor closes them first).
    StoreFileIdentity identity_;

    struct Successor {
        dev_t dev;
        ino_t ino;
        bool isStore;
    };
    mutable std::mutex successorMutex_;
    mutable std::optional<Successor> successor_;
};

} // namespace quorstd
