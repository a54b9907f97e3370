// One opened market.db: the small tables read into memory at open, and a pool
// of read-only connections for the bar blobs. Immutable after open() apart
// from the pool, so any number of threads may query one instance at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "StoreFileIdentity.h"
#include "quor/records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorstd {

class MarketDatabase {
public:
    // One read-only connection to the file opened. It reads that file as
    // long as it is open, also after another file took the name.
    struct Reader;
    struct ReaderDeleter {
        void operator()(Reader* reader) const;
    };
    using ReaderPtr = std::unique_ptr<Reader, ReaderDeleter>;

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
    //
    // `own` is a connection its caller keeps across reads (taken with
    // takeReader). Through it, a file that a new store replaced is read on:
    // whoever holds one reads the store it started with to its end. Without
    // it a pooled connection is used, and a replaced file is not read.
    int bars(int dataNo, int period, quor::BarRecord* out, int capacity, uint16_t& count,
             Reader* own = nullptr) const;

    // A connection from the pool, or a new one while the name leads to the
    // file opened; Ok, or the code of the failure (no reader then).
    int takeReader(ReaderPtr& reader) const;
    void giveBack(ReaderPtr reader) const;

    // True when a regular file other than the one opened stands at its name.
    bool replaced() const;
    const std::string& path() const { return path_; }

    const quor::DateTableRecord& dates() const { return *dates_; }
    const quor::AttributeRecord& attributes() const { return *attributes_; }
    const quor::PriceLimitTable& priceLimits() const { return limits_; }

private:
    struct Issue {
        quor::IndexRecord index{};
        std::array<char, 20> name{};
        bool known = false;
    };

    MarketDatabase() = default;
    int load(sqlite3* db);
    // True when the file that took the name opens as a store (asked once per file).
    bool replacedByStore() const;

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
    mutable std::vector<ReaderPtr> pool_;

    struct Successor {
        dev_t dev;
        ino_t ino;
        bool isStore;
    };
    mutable std::mutex successorMutex_;
    mutable std::optional<Successor> successor_;
};

} // namespace quorstd
