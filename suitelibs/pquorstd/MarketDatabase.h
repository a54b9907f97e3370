// One opened market.db: the small tables read into memory at open, and a pool
// of read-only connections for the bar blobs. Immutable after open() apart
// from the pool, so any number of threads may query one instance at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "StoreFileIdentity.h"
#include "quor/records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorstd {

class MarketDatabase {
public:
    ~MarketDatabase();
    MarketDatabase(const MarketDatabase&) = delete;
    MarketDatabase& operator=(const MarketDatabase&) = delete;

    // Result 0, or ErrNoDatabase / ErrDatabaseDenied / ErrDatabaseDamaged. A
    // store written before the checksums is upgraded first.
    static int open(const std::string& path, std::shared_ptr<const MarketDatabase>& out);

    // Unknown codes give ErrUnknownCode and a zeroed record.
    int indexRecord(uint16_t code, quor::IndexRecord& record) const;
    int name(uint16_t code, char* buffer20) const;
    // Fills capacity bars (the rest zeroed) and the count of filled bars. Once
    // the file opened is gone, replaced or unreadable, every read fails with the
    // code the next open would give (StoreFileIdentity). A series that reads
    // back damaged from the file opened (a malformed page, a checksum that does
    // not match, or, in a checked store, the row of a known DataNo missing) gives
    // ErrDatabasePartDamaged, never ErrNoData.
    int bars(int dataNo, int period, quor::BarRecord* out, int capacity, uint16_t& count) const;

    const quor::DateTableRecord& dates() const { return *dates_; }
    const quor::AttributeRecord& attributes() const { return *attributes_; }
    const quor::PriceLimitTable& priceLimits() const { return limits_; }

private:
    struct Reader;
    struct Issue {
        quor::IndexRecord index{};
        std::array<char, 20> name{};
        bool known = false;
    };

    MarketDatabase() = default;
    int load(sqlite3* db);
    // Ok with a reader, or the code of the failure (no reader then).
    int takeReader(std::unique_ptr<Reader>& reader) const;
    void giveBack(std::unique_ptr<Reader> reader) const;

    std::string path_;
    // Before the connections: it closes its descriptor of the file after them.
    StoreFileIdentity identity_;
    std::unique_ptr<std::array<Issue, quor::kCodeSpace>> issues_;
    std::unique_ptr<quor::DateTableRecord> dates_;
    std::unique_ptr<quor::AttributeRecord> attributes_;
    quor::PriceLimitTable limits_{};
    std::vector<uint8_t> dataNoKnown_; // by DataNo: 1 = an issue owns it
    bool checked_ = false;             // the store has checksums: every read verifies them

    mutable std::mutex poolMutex_;
    mutable std::vector<std::unique_ptr<Reader>> pool_;
};

} // namespace quorstd
