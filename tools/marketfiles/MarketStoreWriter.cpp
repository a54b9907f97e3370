#include "MarketStoreWriter.h"

#include <cstdio>

#include "PostgresStoreWriter.h"
#include "StoreLocation.h"

namespace marketfiles {

namespace {

// market.db written as market.db.import and renamed over the old one.
class FileStoreWriter final : public MarketStoreWriter {
public:
    explicit FileStoreWriter(std::string target) : target_(std::move(target)), written_(target_ + ".import") {}
    ~FileStoreWriter() override
    {
        if (!placed_)
            std::remove(written_.c_str());
    }

    bool create(bool imported)
    {
        return store_.create(written_, imported ? StoreWriter::kImportedStoreId : 0) || failed();
    }
    bool addDates(int period, const std::vector<int32_t>& newestFirst) override
    {
        return store_.addDates(period, newestFirst) || failed();
    }
    bool addBands(int bandSet, const std::vector<Band>& bands) override
    {
        return store_.addBands(bandSet, bands) || failed();
    }
    bool addSpecialWidth(uint16_t code, uint16_t width) override
    {
        return store_.addSpecialWidth(code, width) || failed();
    }
    bool addBars(int16_t dataNo, int period, const quor::BarRecord* newestFirst, size_t count) override
    {
        return store_.addBars(dataNo, period, newestFirst, count) || failed();
    }
    bool addIssue(const StoreIssue& issue) override { return store_.addIssue(issue) || failed(); }
    bool finish() override { return store_.commit() || failed(); }
    bool putInPlace() override
    {
        std::string why;
        if (!replaceFile(written_, target_, &why))
            return fail(why);
        placed_ = true;
        return true;
    }

private:
    bool failed() { return fail(store_.error()); }

    std::string target_;
    std::string written_;
    StoreWriter store_;
    bool placed_ = false;
};

} // namespace

std::unique_ptr<MarketStoreWriter> openStoreWriter(const std::string& folder, bool imported, std::string& error)
{
    const quorstd::StoreLocation location = quorstd::storeLocation(folder);
    if (location.problem) {
        error = "the store of " + folder + " cannot be named: " + location.description;
        return nullptr;
    }
    if (location.onServer()) {
        auto writer = std::make_unique<PostgresStoreWriter>();
        if (!writer->begin(location.conninfo, imported)) {
            error = writer->error();
            return nullptr;
        }
        return writer;
    }
    auto writer = std::make_unique<FileStoreWriter>(location.databaseFile);
    if (!writer->create(imported)) {
        error = writer->error();
        return nullptr;
    }
    return writer;
}

} // namespace marketfiles
