/*
 * Takes the writer lock, reads the store an import replaces, and puts the newly built market in
 * its place. WriterLock holds an exclusive flock on a lock file beside the store and, for a store
 * on a server, a session advisory lock on its own connection, both for the object's life.
 * readOldStore loads only a store the importer wrote: its names and attributes, week and month
 * bars and dates as KnownStore, and its day bars appended to the price table's rows. putMarket
 * writes every date, band, bar and issue through a store writer, stages the membership files,
 * swaps the store in, and only then renames the membership files, so a failure before the swap
 * changes nothing.
 */
#include "MarketReplace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "InputFiles.h"
#include "IssueCodes.h"
#include "MarketStoreWriter.h"
#include "MembershipFiles.h"
#include "PostgresSchema.h"
#include "PostgresStoreWriter.h"
#include "PostgresTables.h"
#include "SqliteMarketDatabase.h"
#include "StoreLocation.h"
#include "StoreSchema.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"

namespace importer {

namespace {

std::string storePathOf(const std::string& folder) { return folder + "/" + quorstd::kDatabaseFileName; }

double power10(int n) { return std::pow(10.0, n); }

} // namespace

WriterLock::WriterLock(const std::string& folder)
{
    const std::string path = storePathOf(folder) + ".import-lock";
    // O_CLOEXEC keeps the descriptor out of child processes; the flock lasts until the destructor
    // closes it.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // LOCK_NB fails at once; EWOULDBLOCK means another writer holds it, any other errno is kept as
    // a real error.
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!held_ && errno != EWOULDBLOCK)
        error_ = errno;
    if (!held_)
        return;
    // Desktops that share a server need not share a folder: the server keeps
    // its writers apart itself, for as long as this session lasts.
    const quorstd::StoreLocation location = quorstd::storeLocation(folder);
    if (!location.onServer())
        return;
    using namespace std::chrono_literals;
    // For a server store the lock counts only once the advisory lock is also won; the local flock
    // stays held meanwhile.
    held_ = false;
    if (location.problem) {
        serverError_ = marketfiles::serverRefusal(location.problem, location.description, server_);
        return;
    }
    quorstd::pg::Result locked;
    // pg_try_advisory_lock answers at once with true or false, and a session lock lasts while
    // server_ stays connected.
    const std::string sql = "SELECT pg_try_advisory_lock(" + std::to_string(quorstd::kWriterLockKey) + ")";
    int rc = server_.connect(location.conninfo, 30s);
    if (rc == quor::Ok)
        rc = server_.exec(sql, 30s, &locked);
    if (rc != quor::Ok) {
        serverError_ = marketfiles::serverRefusal(rc, location.description, server_);
        return;
    }
    // The one-row result reads "t" when the lock was taken.
    held_ = std::strcmp(PQgetvalue(locked.get(), 0, 0), "t") == 0;
    if (!held_)
        serverError_ = "another import or update is writing the store on " + location.description;
}

WriterLock::~WriterLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string WriterLock::why(const std::string& folder) const
{
    if (!serverError_.empty())
        return serverError_;
    // error_ of zero means the flock was simply busy.
    return error_ ? "cannot write in " + folder + ": " + std::strerror(error_)
                  : "another import or update is writing " + folder;
}

bool readOldStore(const std::string& folder, PriceTable& prices, OldStore& old, std::string& error)
{
    const quorstd::StoreLocation location = quorstd::storeLocation(folder);
    const std::string& path = location.description;
    std::shared_ptr<const quorstd::MarketDatabase> db;
    int status = quor::Ok;
    if (!location.onServer()) {
        std::error_code existsError;
        // The error_code form does not throw; an existence check that fails counts as no store.
        old.present = std::filesystem::exists(location.databaseFile, existsError);
        // SQLite would wait on a FIFO in the store's place until a writer came.
        if (old.present) {
            if (const std::string why = whyNotRegularFile(location.databaseFile); !why.empty()) {
                error = "the store " + path + " cannot be read (" + why + "); it is left as it is";
                return false;
            }
        }
        // A store the importer did not write is neither read nor replaced as ours: success with
        // nothing loaded.
        old.ours = old.present && quorstd::SqliteMarketDatabase::writtenByImporter(location.databaseFile);
        if (!old.ours)
            return true;
        status = quorstd::MarketDatabase::open(location.databaseFile, db);
    } else {
        status = quorstd::MarketDatabase::openFolder(folder, db);
        // A server the writer lock reached but without a store: a first fill.
        if (status == quor::ErrNoDatabase)
            return true;
        old.present = true;
        if (status != quor::Ok) {
            quorstd::pg::Connection conn;
            // The unconnected connection only serves the message; a second one below asks the
            // server which tables are missing.
            error = marketfiles::serverRefusal(status, path, conn);
            // Which tables a store that lost some lacks, as the server tells now.
            std::vector<std::string> missing;
            using namespace std::chrono_literals;
            if (status == quor::ErrStoreIncomplete && conn.connect(location.conninfo, 30s) == quor::Ok
                && quorstd::missingTables(conn, 30s, missing) == quor::Ok && !missing.empty())
                error += " (" + quorstd::missingTablesText(missing) + ")";
            error += "; it is left as it is";
            return false;
        }
    }
    if (status != 0) {
        error = "the store " + path + " cannot be read (error " + std::to_string(status) + "); it is left as it is";
        return false;
    }
    // An opened store still counts only if the importer wrote it.
    old.ours = db->imported();
    if (!old.ours)
        return true;
    KnownStore& known = old.known;
    // Week and month dates sit in the same array as the day dates, at fixed offsets.
    const int32_t* dayDates = db->dates().Dates;
    const int32_t* weekDates = dayDates + quor::kWeekDatesStart;
    const int32_t* monthDates = dayDates + quor::kMonthDatesStart;
    // Zero is an empty date slot and is skipped.
    for (int i = 0; i < quor::kDayBars; ++i)
        if (dayDates[i]) {
            old.days.insert(dayDates[i]);
            old.lastDay = std::max(old.lastDay, dayDates[i]);
        }
    // Slots hold newest first; walking from the end gives the oldest-first order KnownStore keeps.
    for (int i = quor::kWeekBars; i-- > 0;)
        if (weekDates[i])
            known.weekDates.push_back(weekDates[i]);
    for (int i = quor::kMonthBars; i-- > 0;)
        if (monthDates[i])
            known.monthDates.push_back(monthDates[i]);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    // Every held code; the empty slot of a code array is none.
    for (const uint16_t code : quor::codesInOrder()) {
        quor::IndexRecord index{};
        // A code with no index record is not in the store and is skipped.
        if (db->indexRecord(code, index) != 0)
            continue;
        KnownIssue issue;
        // 21 zeroed bytes so a 20-byte name still ends in a terminator.
        char name[21] = {};
        db->name(code, name);
        issue.name = name;
        issue.attribute = db->attributes().Attributes[code];
        KnownIssue& kept = known.issues[code] = issue;
        // An issue without a data number keeps only its name and attribute.
        if (index.DataNo < 1)
            continue;
        // PriceScale 255 is read as 0 and a unit exponent above 6 as 3; a stored open of 1234 at
        // scale 1 becomes 12340.
        const double price = power10(index.PriceScale == 255 ? 0 : index.PriceScale);
        const double unit = power10(index.UnitExponent <= 6 ? index.UnitExponent : 3);
        // One period's stored bars, oldest first, in yen and shares (a week's or
        // month's volume counts ten of the day's units).
        const auto readBack = [&](int period, int capacity, const int32_t* dates, double volumeUnit, auto& to) {
            uint16_t count = 0;
            if (db->bars(index.DataNo, period, bars.data(), capacity, count) != 0) {
                error = "the bars of " + codeText(code) + " in " + path + " cannot be read; the store is left as it is";
                return false;
            }
            // Record i pairs with date slot i; the reverse walk appends oldest first.
            for (int i = count; i-- > 0;) {
                const quor::BarRecord& b = bars[size_t(i)];
                auto& bar = to.emplace_back();
                bar.date = dates[i];
                bar.open = b.Open * price;
                bar.high = b.High * price;
                bar.low = b.Low * price;
                bar.close = b.Close * price;
                bar.volume = b.Volume * volumeUnit;
                // AdjustRatio is in hundred-thousandths: 50000 gives 0.5, and 0 stays 0.
                bar.factor = b.AdjustRatio ? b.AdjustRatio / 100000.0 : 0;
            }
            return true;
        };
        // Any failure returns false with error set, leaving whatever was read so far in prices and
        // known.
        if (!readBack(quorstd::PeriodWeek, quor::kWeekBars, weekDates, unit * 10, kept.weeks)
            || !readBack(quorstd::PeriodMonth, quor::kWeekBars, monthDates, unit * 10, kept.months)
            || !readBack(quorstd::PeriodDay, quor::kDayBars, dayDates, unit, prices[code].rows))
            return false;
    }
    return true;
}

PutResult putMarket(const std::string& folder, const BuiltMarket& market, std::string& error, std::string* notice)
{
    std::unique_ptr<marketfiles::MarketStoreWriter> store = marketfiles::openStoreWriter(folder, true, error);
    if (!store) {
        error += "; nothing was replaced";
        return PutResult::NothingReplaced;
    }
    // Short-circuiting stops at the first failed step, and the issue loop then adds nothing.
    bool ok = store->addDates(quorstd::PeriodDay, market.dayDates) && store->addDates(quorstd::PeriodWeek, market.weekDates)
              && store->addDates(quorstd::PeriodMonth, market.monthDates)
              && store->addBands(1, marketfiles::tokyoBands());
    for (const BuiltIssue& issue : market.issues) {
        if (!ok)
            break;
        // An issue without a data number gets its issue record but no bars.
        if (issue.store.dataNo > 0)
            ok = store->addBars(issue.store.dataNo, quorstd::PeriodDay, issue.days.data(), issue.days.size())
                 && store->addBars(issue.store.dataNo, quorstd::PeriodWeek, issue.weeks.data(), issue.weeks.size())
                 && store->addBars(issue.store.dataNo, quorstd::PeriodMonth, issue.months.data(), issue.months.size());
        ok = ok && store->addIssue(issue.store);
    }
    // finish runs only when every add succeeded; either failure leaves the old store untouched.
    if (!ok || !store->finish()) {
        error = store->error() + "; nothing was replaced";
        return PutResult::NothingReplaced;
    }
    // The membership set is written beside the old one before anything is
    // replaced; then the store, then each membership file is renamed in place.
    std::map<std::string, std::string> membership;
    for (const auto& [name, codes] : market.membership)
        membership[name] = marketfiles::membershipBytes(codes);
    std::string writeError;
    // Staged files sit beside the old ones; failing here leaves both store and membership as they
    // were.
    if (!marketfiles::prepareMembershipFiles(folder + "/Data", membership, &writeError)) {
        error = writeError + "; nothing was replaced";
        return PutResult::NothingReplaced;
    }
    if (!store->putInPlace()) {
        error = store->error() + "; nothing was replaced";
        return PutResult::NothingReplaced;
    }
    if (notice)
        *notice = store->notice();
    // The store is already replaced here, so the error lacks "nothing was replaced" and the result
    // is StoreOnly.
    if (!marketfiles::putMembershipFiles(folder + "/Data", membership, &writeError)) {
        error = writeError;
        return PutResult::StoreOnly;
    }
    return PutResult::Put;
}

} // namespace importer
