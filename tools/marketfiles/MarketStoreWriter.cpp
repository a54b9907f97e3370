/*
 * Opens the writer for a data folder's market store: a PostgreSQL writer when the store lives on a
 * server, otherwise a file writer that builds the store in a side file and renames it over the
 * target. The file writer passes each add call to StoreWriter and, on a false, hands the
 * StoreWriter's error to fail. The calls go create, then adds, finish, and putInPlace. A writer
 * dropped before putInPlace succeeds deletes its side file, so the old store stays as it was.
 */
#include "MarketStoreWriter.h"

#include <cstdio>
#include <filesystem>

#include "PostgresStoreWriter.h"
#include "StoreLocation.h"

namespace marketfiles {

namespace {

// market.db written as market.db.import and renamed over the old one.
class FileStoreWriter final : public MarketStoreWriter {
public:
    // written_ is built from target_, which works only because target_ is declared before it.
    explicit FileStoreWriter(std::string target) : target_(std::move(target)), written_(target_ + ".import") {}
    ~FileStoreWriter() override
    {
        // placed_ stays false until the rename succeeds, so a failed or abandoned write removes
        // its side file.
        if (!placed_)
            std::remove(written_.c_str());
    }

    bool create(bool imported)
    {
        // The imported store id is used only for an import; other stores get 0.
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
        // Set only after the rename, so the destructor does not delete the file now in place.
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
    // A store file that is a link (to another disk, say) is written through to
    // where it points: the new store is written beside the target and renamed
    // over it, and the link stays.
    std::string target = location.databaseFile;
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        std::filesystem::path link = target;
        // Follows at most 40 links; a relative target is taken from the link's folder, so
        // /data/market.db -> ../disk/market.db gives /data/../disk/market.db.
        for (int hops = 0; std::filesystem::is_symlink(link, ec) && hops < 40; ++hops) {
            const std::filesystem::path next = std::filesystem::read_symlink(link, ec);
            if (ec)
                break;
            link = next.is_absolute() ? next : link.parent_path() / next;
        }
        // Still a link after 40 hops is reported as a loop.
        if (!ec && std::filesystem::is_symlink(link, ec))
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        const std::filesystem::path resolved = ec ? link : std::filesystem::weakly_canonical(link, ec);
        if (ec) {
            error = "the store " + target + " is a link that cannot be followed (" + ec.message()
                    + "); nothing was replaced";
            return nullptr;
        }
        // The real file's path, so market.db.import is written in its folder and the rename
        // replaces it while the link stays.
        target = resolved.string();
    }
    auto writer = std::make_unique<FileStoreWriter>(target);
    if (!writer->create(imported)) {
        error = writer->error();
        return nullptr;
    }
    return writer;
}

} // namespace marketfiles
