#include "MarketReplace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "MarketDatabase.h"
#include "MembershipFiles.h"
#include "StoreSchema.h"
#include "StoreWriter.h"

namespace importer {

namespace {

std::string storePathOf(const std::string& folder) { return folder + "/" + quorstd::kDatabaseFileName; }

bool writtenByUs(const std::string& path)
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

} // namespace

WriterLock::WriterLock(const std::string& folder)
{
    const std::string path = storePathOf(folder) + ".import-lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!held_ && errno != EWOULDBLOCK)
        error_ = errno;
}

WriterLock::~WriterLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string WriterLock::why(const std::string& folder) const
{
    return error_ ? "cannot write in " + folder + ": " + std::strerror(error_)
                  : "another import or update is writing " + folder;
}

bool readOldStore(const std::string& folder, PriceTable& prices, OldStore& old, std::string& error)
{
    const std::string path = storePathOf(folder);
    std::error_code existsError;
    old.present = std::filesystem::exists(path, existsError);
    old.ours = old.present && writtenByUs(path);
    if (!old.ours)
        return true;
    std::shared_ptr<const quorstd::MarketDatabase> db;
    const int status = quorstd::MarketDatabase::open(path, db);
    if (status != 0) {
        error = "the store " + path + " cannot be read (error " + std::to_string(status)
                + "); it is left as it is";
        return false;
    }
    KnownStore& known = old.known;
    const int32_t* dayDates = db->dates().Dates;
    const int32_t* weekDates = dayDates + quor::kWeekDatesStart;
    const int32_t* monthDates = dayDates + quor::kMonthDatesStart;
    for (int i = 0; i < quor::kDayBars; ++i)
        if (dayDates[i]) {
            old.days.insert(dayDates[i]);
            old.lastDay = std::max(old.lastDay, dayDates[i]);
        }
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

PutResult putMarket(const std::string& folder, const BuiltMarket& market, std::string& error)
{
    const std::string storePath = storePathOf(folder);
    const std::string newStore = storePath + ".import";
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
            return PutResult::NothingReplaced;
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
        return PutResult::NothingReplaced;
    }
    if (!marketfiles::replaceFile(newStore, storePath, &writeError)) {
        error = writeError + "; nothing was replaced";
        return PutResult::NothingReplaced;
    }
    if (!marketfiles::putMembershipFiles(folder + "/Data", membership, &writeError)) {
        error = writeError;
        return PutResult::StoreOnly;
    }
    return PutResult::Put;
}

} // namespace importer
