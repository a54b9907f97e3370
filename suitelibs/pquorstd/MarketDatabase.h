// One opened market store: the small tables read into memory at open, and
// connections for the bar series. Two stores stand behind it: the embedded
// SQLite file market.db (SqliteMarketDatabase) and a PostgreSQL server that
// the data folder's store.conf names (loaded on demand from a module, so a
// desktop without a server never loads libpq). Immutable after open apart
// from the connections, so any number of threads may query one instance.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quor/records.h"

namespace quorstd {

class MarketDatabase {
public:
    // One connection to the store as it was opened: whoever keeps one reads
    // that market to its end, also after a writer replaced it.
    struct Reader {
        virtual ~Reader() = default;
    };
    struct ReaderDeleter {
        void operator()(Reader* reader) const { delete reader; }
    };
    using ReaderPtr = std::unique_ptr<Reader, ReaderDeleter>;

    virtual ~MarketDatabase();
    MarketDatabase(const MarketDatabase&) = delete;
    MarketDatabase& operator=(const MarketDatabase&) = delete;

    // The market.db file at path. Result 0, or ErrNoDatabase /
    // ErrDatabaseDenied / ErrDatabaseDamaged / ErrStoreTooNew.
    static int open(const std::string& path, std::shared_ptr<const MarketDatabase>& out);
    // The data folder's store: the server its store.conf names, else its
    // market.db. A server adds ErrStoreTimeout and the codes of its own faults.
    static int openFolder(const std::string& folder, std::shared_ptr<const MarketDatabase>& out);

    // Unknown codes give ErrUnknownCode and a zeroed record.
    int indexRecord(uint16_t code, quor::IndexRecord& record) const;
    int name(uint16_t code, char* buffer20) const;

    // Fills capacity bars (the rest zeroed) and the count of filled bars. A
    // series that reads back damaged gives ErrDatabasePartDamaged, never
    // ErrNoData. `own` is a connection its caller keeps across reads (taken
    // with takeReader): through it the store as opened is read to its end.
    // Without it a pooled connection is used, which never reads a store that
    // was replaced since.
    virtual int bars(int dataNo, int period, quor::BarRecord* out, int capacity, uint16_t& count,
                     Reader* own = nullptr) const = 0;

    // A connection from the pool, or a new one while the store opened can
    // still be read; Ok, or the code of the failure (no reader then).
    int takeReader(ReaderPtr& reader) const;
    void giveBack(ReaderPtr reader) const;

    // True when a writer has put another market in place of the one opened
    // (or the server lost the one opened), so that reopen() should be asked.
    virtual bool replaced() const = 0;
    // Opens the store at the same place anew.
    virtual int reopen(std::shared_ptr<const MarketDatabase>& out) const = 0;

    // Written by the importer or the updater, which may then add to it.
    bool imported() const { return imported_; }

    const quor::DateTableRecord& dates() const { return *dates_; }
    const quor::WideAttributeRecord& attributes() const { return *attributes_; }
    const quor::PriceLimitTable& priceLimits() const { return limits_; }

protected:
    MarketDatabase();

    // A new connection to the store as opened (takeReader's answer).
    virtual int makeReader(ReaderPtr& reader) const = 0;
    // Closes the pooled connections now, before what the store closes after them.
    void closeReaders();

    // The loaders of both stores fill the tables through these, so a row is
    // judged one way whichever store it came from. False: the row is damage.
    bool addIssue(int64_t code, int64_t dataNo, const void* name, int nameBytes, int64_t attribute,
                  int64_t unitExponent, int64_t unitDigit, int64_t priceScale);
    bool addDate(int64_t period, int64_t pos, int64_t date);
    bool addBand(int64_t set, int64_t pos, int64_t bound, int64_t width);
    bool addSpecialWidth(int64_t code, int64_t width);

    bool dataNoKnown(int dataNo) const
    {
        return dataNo >= 1 && size_t(dataNo) < dataNoKnown_.size() && dataNoKnown_[size_t(dataNo)];
    }

    bool checked_ = false;  // the store has checksums: every read verifies them
    bool imported_ = false;
    size_t poolLimit_ = 16; // idle connections kept for the next reader

private:
    struct Issue {
        quor::IndexRecord index{};
        std::array<char, 20> name{};
    };

    // The issues in the order they were added, and where each code's issue
    // stands (0 = none, else its place + 1): a market holds a few thousand of
    // the 48,001 codes, and a full table of issues would cost the start-up a
    // page fault for each of its 340 pages.
    const Issue* issueOf(uint16_t code) const;
    std::vector<Issue> issues_;
    std::unique_ptr<std::array<uint16_t, quor::kCodeSpace>> issueSlots_;
    std::unique_ptr<quor::DateTableRecord> dates_;
    std::unique_ptr<quor::WideAttributeRecord> attributes_;
    quor::PriceLimitTable limits_{};
    std::vector<uint8_t> dataNoKnown_; // by DataNo: 1 = an issue owns it

    mutable std::mutex poolMutex_;
    mutable std::vector<ReaderPtr> pool_;
};

// Zeroes capacity bars and passes rc on: every failed read hands out no bars.
int zeroedBars(quor::BarRecord* out, int capacity, int rc);

} // namespace quorstd
