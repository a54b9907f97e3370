#include "ImportRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "ListedIssues.h"
#include "MarketBuild.h"
#include "MarketDatabase.h"
#include "MembershipFiles.h"
#include "PriceParsers.h"
#include "StoreSchema.h"
#include "StoreWriter.h"

namespace fs = std::filesystem;

namespace importer {

namespace {

// Holds the folder's import lock for the object's life; a second import of
// the same folder waits for none and stops.
class ImportLock {
public:
    explicit ImportLock(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        if (!held_ && errno != EWOULDBLOCK)
            error_ = errno;
    }
    ~ImportLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;
    bool held() const { return held_; }
    // Why the lock could not be taken; 0 when another import holds it.
    int error() const { return error_; }

private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

bool writtenByImport(const std::string& path)
{
    sqlite3* db = nullptr;
    bool ours = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            ours = sqlite3_column_int(s, 0) == marketfiles::StoreWriter::kImportedStoreId;
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return ours;
}

double power10(int n) { return std::pow(10.0, n); }

int64_t rowCount(const PriceTable& prices)
{
    int64_t n = 0;
    for (const auto& [code, series] : prices)
        n += int64_t(series.rows.size());
    return n;
}

// The old store's day bars back in yen and shares, and its names and
// attributes. False when the store cannot be read whole.
bool readOldStore(const std::string& path, PriceTable& prices, KnownStore& known, std::set<int32_t>& oldDays,
                  std::string& error)
{
    std::shared_ptr<const quorstd::MarketDatabase> db;
    const int status = quorstd::MarketDatabase::open(path, db);
    if (status != 0) {
        error = "the store " + path + " cannot be read (error " + std::to_string(status)
                + "); it is left as it is";
        return false;
    }
    const int32_t* dayDates = db->dates().Dates;
    const int32_t* weekDates = dayDates + quor::kWeekDatesStart;
    const int32_t* monthDates = dayDates + quor::kMonthDatesStart;
    for (int i = 0; i < quor::kDayBars; ++i)
        if (dayDates[i])
            oldDays.insert(dayDates[i]);
    for (int i = quor::kWeekBars; i-- > 0;)
        if (weekDates[i])
            known.weekDates.push_back(weekDates[i]);
    for (int i = quor::kMonthBars; i-- > 0;)
        if (monthDates[i])
            known.monthDates.push_back(monthDates[i]);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    for (int code = 0; code < quor::kCodeSpace; ++code) {
        quor::IndexRecord index{};
        if (db->indexRecord(uint16_t(code), index) != 0)
            continue;
        KnownIssue issue;
        char name[21] = {};
        db->name(uint16_t(code), name);
        issue.name = name;
        issue.attribute = db->attributes().Attributes[code];
        KnownIssue& kept = known.issues[uint16_t(code)] = issue;
        if (index.DataNo < 1)
            continue;
        const double price = power10(index.PriceScale == 255 ? 0 : index.PriceScale);
        const double unit = power10(index.UnitExponent <= 6 ? index.UnitExponent : 3);
        // One period's stored bars, oldest first, in yen and shares (a week's or
        // month's volume counts ten of the day's units).
        const auto readBack = [&](int period, int capacity, const int32_t* dates, double volumeUnit, auto& to) {
            uint16_t count = 0;
            if (db->bars(index.DataNo, period, bars.data(), capacity, count) != 0) {
                error = "the bars of " + std::to_string(code) + " in " + path + " cannot be read; the store is left as it is";
                return false;
            }
            for (int i = count; i-- > 0;) {
                const quor::BarRecord& b = bars[size_t(i)];
                auto& bar = to.emplace_back();
                bar.date = dates[i];
                bar.open = b.Open * price;
                bar.high = b.High * price;
                bar.low = b.Low * price;
                bar.close = b.Close * price;
                bar.volume = b.Volume * volumeUnit;
                bar.factor = b.AdjustRatio ? b.AdjustRatio / 100000.0 : 0;
            }
            return true;
        };
        if (!readBack(quorstd::PeriodWeek, quor::kWeekBars, weekDates, unit * 10, kept.weeks)
            || !readBack(quorstd::PeriodMonth, quor::kWeekBars, monthDates, unit * 10, kept.months)
            || !readBack(quorstd::PeriodDay, quor::kDayBars, dayDates, unit, prices[uint16_t(code)].rows))
            return false;
    }
    return true;
}

} // namespace

int runImport(const ImportOptions& options, ImportSummary& summary, std::string& error)
{
    summary.log = ParseLog(options.strict);
    ParseLog& log = summary.log;
    const std::string folder = options.dataFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return NothingReplaced;
    }
    const std::string storePath = folder + "/" + quorstd::kDatabaseFileName;
    const std::string newStore = storePath + ".import";
    ImportLock lock(storePath + ".import-lock");
    if (!lock.held()) {
        error = lock.error() ? "cannot write in " + folder + ": " + std::strerror(lock.error())
                             : "another import is writing " + folder;
        return NothingReplaced;
    }
    InputList input;
    if (!collectFiles(options.paths, input, &error))
        return NothingReplaced;
    const std::vector<std::string>& files = input.files;
    summary.leftOut = input.leftOut;
    const auto unreadable = [&] {
        return std::count_if(summary.leftOut.begin(), summary.leftOut.end(),
                             [](const LeftOut& entry) { return entry.unreadable; });
    };
    const auto strictStop = [&] {
        error = "stopped at the first entry that could not be read (--strict); nothing was replaced";
        return NothingReplaced;
    };
    if (options.strict && unreadable())
        return strictStop();

    Progress progress;
    progress.totalFiles = int(files.size());
    auto report = [&](const char* stage) {
        progress.stage = stage;
        if (options.progress)
            options.progress(progress);
    };

    // The old store first, so the new files' rows come after its rows and win.
    PriceTable prices;
    KnownStore known;
    std::set<int32_t> oldDays;
    std::error_code existsError;
    if (fs::exists(storePath, existsError)) {
        if (writtenByImport(storePath)) {
            report("reading the store");
            if (!readOldStore(storePath, prices, known, oldDays, error))
                return NothingReplaced;
            summary.mergedOldStore = true;
        } else {
            summary.replacedOtherStore = true;
        }
    }

    std::map<uint16_t, ListedIssue> listed;
    std::map<uint16_t, int> margins;
    bool splitsRead = false;
    for (const std::string& file : files) {
        InputFile bytes(file);
        if (!bytes.ok()) {
            summary.leftOut.push_back({file, "cannot read: " + bytes.why(), true});
            if (options.strict)
                return strictStop();
            ++progress.files;
            continue;
        }
        const Detected d = detectFormat(bytes.bytes());
        summary.files.emplace_back(file, d.format);
        const int64_t before = rowCount(prices);
        const int64_t shownBefore = progress.rows;
        log.onRows([&](int64_t rows) {
            progress.rows = shownBefore + rows;
            progress.issues = int(prices.size());
            report("reading");
        });
        switch (d.format) {
        case InputFormat::ListedIssues:
            parseListedIssues(bytes.bytes(), file, listed, log);
            break;
        case InputFormat::MarginList:
            parseMarginList(bytes.bytes(), file, margins, log);
            break;
        case InputFormat::Splits:
            parseSplits(bytes.bytes(), file, prices, log);
            splitsRead = true;
            break;
        case InputFormat::ManyIssuesShort:
        case InputFormat::ManyIssuesLong:
            parseManyIssuePrices(bytes.bytes(), file, prices, log);
            break;
        case InputFormat::TickerRows:
            parseTickerRows(bytes.bytes(), file, prices, log);
            break;
        case InputFormat::Unknown:
            log.reject(Reject::UnknownFormat, file, 0, unknownFormatText(d));
            break;
        default:
            parseSingleIssuePrices(bytes.bytes(), file, options.code, prices, log);
            break;
        }
        log.onRows(nullptr);
        progress.rows = shownBefore + (rowCount(prices) - before);
        progress.issues = int(prices.size());
        ++progress.files;
        report("reading");
        if (log.stopped()) {
            error = "stopped at the first bad input (--strict); nothing was replaced";
            return NothingReplaced;
        }
    }
    summary.rows = progress.rows;
    summary.listedIssues = int(listed.size());
    if (progress.rows == 0 && listed.empty() && margins.empty() && !splitsRead) {
        error = "no prices and no listed issues were read; nothing was replaced";
        return NothingReplaced;
    }

    report("building");
    const BuiltMarket market = buildMarket(prices, listed, margins, known);
    prices.clear();
    summary.days = int(market.dayDates.size());
    summary.dataDate = market.dataDate;
    for (int32_t d : market.dayDates)
        summary.addedDays += summary.mergedOldStore && !oldDays.count(d);
    summary.saturatedIssues = market.saturatedIssues;
    summary.unknownMarkets = market.unknownMarkets;
    summary.membershipLeftOut = market.membershipLeftOut;
    for (const BuiltIssue& issue : market.issues)
        summary.issues += issue.store.dataNo > 0;
    if (market.issues.empty()) {
        error = "no issue was read; nothing was replaced";
        return NothingReplaced;
    }

    report("writing");
    {
        marketfiles::StoreWriter store;
        bool ok = store.create(newStore, marketfiles::StoreWriter::kImportedStoreId)
                  && store.addDates(quorstd::PeriodDay, market.dayDates)
                  && store.addDates(quorstd::PeriodWeek, market.weekDates)
                  && store.addDates(quorstd::PeriodMonth, market.monthDates)
                  && store.addBands(1, marketfiles::tokyoBands());
        for (const BuiltIssue& issue : market.issues) {
            if (!ok)
                break;
            if (issue.store.dataNo > 0)
                ok = store.addBars(issue.store.dataNo, quorstd::PeriodDay, issue.days.data(), issue.days.size())
                     && store.addBars(issue.store.dataNo, quorstd::PeriodWeek, issue.weeks.data(), issue.weeks.size())
                     && store.addBars(issue.store.dataNo, quorstd::PeriodMonth, issue.months.data(),
                                      issue.months.size());
            ok = ok && store.addIssue(issue.store);
        }
        if (!ok || !store.commit()) {
            error = store.error() + "; nothing was replaced";
            std::remove(newStore.c_str());
            return NothingReplaced;
        }
    }
    // The membership set is written beside the old one before anything is
    // replaced; then the store, then each membership file is renamed in place.
    std::map<std::string, std::string> membership;
    for (const auto& [name, codes] : market.membership)
        membership[name] = marketfiles::membershipBytes(codes);
    std::string writeError;
    if (!marketfiles::prepareMembershipFiles(folder + "/Data", membership, &writeError)) {
        error = writeError + "; nothing was replaced";
        std::remove(newStore.c_str());
        return NothingReplaced;
    }
    if (!marketfiles::replaceFile(newStore, storePath, &writeError)) {
        error = writeError + "; nothing was replaced";
        return NothingReplaced;
    }
    summary.storeReplaced = true;
    if (!marketfiles::putMembershipFiles(folder + "/Data", membership, &writeError)) {
        error = writeError + "; the store is new but some membership files are old: run the import again";
        return NothingReplaced;
    }
    summary.imported = true;
    report("done");
    if (const auto left = unreadable()) {
        error = std::to_string(left) + (left == 1 ? " entry" : " entries") + " could not be read; the rest was imported";
        return ImportedWithoutSome;
    }
    return Imported;
}

} // namespace importer
