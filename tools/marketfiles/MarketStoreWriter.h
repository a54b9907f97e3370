// Writes a whole market into a data folder's store, wherever it is: the
// folder's market.db (written beside it, then renamed over it) or the server
// its store.conf names (one transaction). Readers see the old market until
// putInPlace(), then the new one, never half; a writer dropped before that
// leaves the old market as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PriceBands.h"
#include "StoreWriter.h"
#include "quor/records.h"

namespace marketfiles {

class MarketStoreWriter {
public:
    virtual ~MarketStoreWriter() = default;

    // Newest first, at most the period's capacity.
    virtual bool addDates(int period, const std::vector<int32_t>& newestFirst) = 0;
    virtual bool addBands(int bandSet, const std::vector<Band>& bands) = 0;
    virtual bool addSpecialWidth(uint16_t code, uint16_t width) = 0;
    virtual bool addBars(int16_t dataNo, int period, const quor::BarRecord* newestFirst, size_t count) = 0;
    virtual bool addIssue(const StoreIssue& issue) = 0;
    // Everything written and its checksums; readers still see the old market.
    virtual bool finish() = 0;
    // The new market takes the old one's place, whole.
    virtual bool putInPlace() = 0;

    const std::string& error() const { return error_; }
    // One line for the user about the store itself (an older schema upgraded
    // in place), true once putInPlace() succeeded; empty when there is none.
    const std::string& notice() const { return notice_; }

protected:
    bool fail(const std::string& what)
    {
        error_ = what;
        return false;
    }
    std::string error_;
    std::string notice_;
};

// The writer of folder's store; `imported` marks a market written by the
// importer or the updater, so a later run knows it may add to it. Null, with
// error, when the store cannot be written.
std::unique_ptr<MarketStoreWriter> openStoreWriter(const std::string& folder, bool imported, std::string& error);

} // namespace marketfiles
