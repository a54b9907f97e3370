#include "UpdateRun.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "CsvText.h"
#include "DayStaging.h"
#include "MarketBuild.h"
#include "MarketReplace.h"
#include "TerminalText.h"

namespace update {

namespace {

using importer::isoDate;

QDate qdate(int32_t ymd) { return QDate(ymd / 10000, ymd / 100 % 100, ymd % 100); }
int32_t ymdOf(QDate d) { return d.year() * 10000 + d.month() * 100 + d.day(); }
int32_t addDays(int32_t ymd, int days) { return ymdOf(qdate(ymd).addDays(days)); }
int32_t addYears(int32_t ymd, int years) { return ymdOf(qdate(ymd).addYears(years)); }

std::string range(int32_t from, int32_t to)
{
    return from == to ? isoDate(from) : isoDate(from) + " to " + isoDate(to);
}

std::string windowText(const QueryResult& r)
{
    return isoDate(r.planFrom) + " ~ " + (r.planTo ? isoDate(r.planTo) : std::string("today"));
}

// What went wrong with a query, and what the user can do about it. The
// service's own message is shown escaped: it is text from outside.
std::string failureText(const QueryResult& r, const std::string& what, const UpdateOptions& options)
{
    const std::string message = importer::printableText(r.message);
    const std::string status = r.status ? "HTTP " + std::to_string(r.status) : std::string();
    const std::string said = status.empty() ? message : message.empty() ? status : status + ": " + message;
    const std::string baseUrl = importer::printableText(options.client.baseUrl);
    const std::string keyPlace = importer::printableText(options.keyPlace);
    switch (r.failure) {
    case Failure::None:
    case Failure::Stopped:
        break;
    case Failure::Key:
        // The service answers 403 alike for a key it does not know, for data
        // the plan lacks and for a path it does not have.
        if (r.status == 403)
            return "the service refused the API key from " + keyPlace + " (" + said
                   + "): the key is wrong or expired, or your plan does not include this data, or " + baseUrl
                   + " is not the service's address (--base-url)";
        return "the service refused the API key from " + keyPlace + " (" + said
               + "): the key is wrong or expired; copy it again from the service's user page";
    case Failure::Plan:
        return "your plan covers " + windowText(r) + " and not " + what + " (" + said + ")";
    case Failure::Unreachable:
        return "no connection to the service at " + baseUrl + " (" + said
               + "); check the network (and a proxy in https_proxy), then run again";
    case Failure::Network:
        return "the connection to the service failed on " + what + " every time it was asked (" + said
               + "); check the network, then run again";
    case Failure::Service:
        return "the service failed on " + what + " (" + said + ") every time it was asked; try again later";
    case Failure::RateLimited:
        return "the service refused more requests for " + what + " (" + said + "); run again later";
    case Failure::BadAnswer:
        return "the service's answer for " + what + " could not be read (" + message + "); try again later";
    case Failure::Bound:
        return "the service's answer for " + what + " " + message + "; it was not asked again";
    case Failure::NotFound:
        return "no such service at " + baseUrl + " (" + said + "); check --base-url";
    case Failure::TooLarge:
        return "the service's answer for " + what + " is too large for one request (" + said
               + "); ask for fewer days with --from and --to";
    case Failure::BadRequest:
        return "the service refused the request for " + what + " (" + said + ")";
    }
    return "stopped";
}

class Run {
public:
    Run(const UpdateOptions& options, UpdateSummary& summary, std::string& error)
        : options_(options), summary_(summary), error_(error), client_(options.client),
          staging_(options.stagingFolder.empty() ? DayStaging::defaultFolder(options.dataFolder) : options.stagingFolder)
    {
    }

    // go() with a watch on options.stop, and the staged days counted after a failure.
    int run();

private:
    int go();
    bool stopped() const { return stopped_.load(); }
    // The plan's window learnt from a refusal; true when it is new.
    bool learnWindow(const QueryResult& r);
    int fail(const std::string& why)
    {
        error_ = why;
        return 1;
    }
    void report(const char* stage);
    // The trading days from..to, ascending; false with error_.
    bool tradingDays(int32_t from, int32_t to, std::vector<int32_t>& days);
    // One day's bars added to prices_; `found` false when the service has
    // none for the day yet.
    QueryResult fetchDay(Session& session, int32_t day, bool& found);
    // A staged day read as if fetched; false when none is staged (or it was damaged).
    bool stagedDay(int32_t day, DayBars& bars, importer::ParseLog& log);
    void keepDay(const DayBars& bars, const importer::ParseLog& log);
    // Every day, a few requests at a time; a day without bars is a failure
    // here. False with error_.
    bool fetchInParallel(const std::vector<int32_t>& days);
    bool fetchListed(int32_t day, std::map<uint16_t, importer::ListedIssue>& listed);

    const UpdateOptions& options_;
    UpdateSummary& summary_;
    std::string& error_;
    ServiceClient client_;
    Session session_; // the main thread's own
    // Each day's log starts as a copy of this one: a new log asks the clock
    // for its latest date, and the C library's time zone is not for threads.
    const importer::ParseLog emptyLog_;

    DayStaging staging_;
    std::set<int32_t> staged_; // the days staged when the run began
    std::atomic<bool> stopped_{false};
    // The plan's window, once known (from the plan or the service); 0: not known.
    int32_t windowFrom_ = 0, windowTo_ = 0;

    std::mutex mutex_; // guards prices_, summary_'s counts and log, progress_ and fetched_ while workers run
    importer::PriceTable prices_;
    UpdateProgress progress_;
    std::set<int32_t> fetched_; // days with bars from the service or the staging
};

bool Run::learnWindow(const QueryResult& r)
{
    if (r.failure != Failure::Plan || !r.planFrom)
        return false;
    const bool changed = r.planFrom != windowFrom_ || (r.planTo ? r.planTo : 99991231) != windowTo_;
    windowFrom_ = r.planFrom;
    windowTo_ = r.planTo ? r.planTo : 99991231;
    return changed;
}

void Run::report(const char* stage)
{
    if (!options_.progress)
        return;
    UpdateProgress p;
    {
        std::lock_guard lock(mutex_);
        p = progress_;
    }
    p.requests = client_.requests();
    p.waitingS = client_.waitingSeconds();
    p.stage = stage;
    options_.progress(p);
}

bool Run::tradingDays(int32_t from, int32_t to, std::vector<int32_t>& days)
{
    std::vector<CalendarDay> calendar;
    // Only days the plan covers are asked for; the service refuses the rest.
    const int32_t askFrom = windowFrom_ ? std::max(from, windowFrom_) : from;
    const int32_t askTo = windowTo_ ? std::min(to, windowTo_) : to;
    if (askFrom > askTo)
        return true;
    const std::string query = "/markets/calendar?from=" + isoDate(askFrom) + "&to=" + isoDate(askTo);
    const QueryResult r = client_.fetchAll(session_, query, [&](std::string_view bytes, PageEnd& end, std::string& e) {
        std::vector<CalendarDay> page;
        if (!readCalendarPage(bytes, page, end, e))
            return false;
        calendar.insert(calendar.end(), page.begin(), page.end());
        return true;
    });
    if (r.failure == Failure::Plan && learnWindow(r))
        return tradingDays(from, to, days);
    if (r.failure != Failure::None) {
        error_ = failureText(r, "the calendar of " + range(askFrom, askTo), options_);
        return false;
    }
    for (const CalendarDay& d : calendar)
        if (d.trading && d.date >= from && d.date <= to)
            days.push_back(d.date);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return true;
}

bool Run::stagedDay(int32_t day, DayBars& bars, importer::ParseLog& log)
{
    if (!staged_.count(day))
        return false;
    std::vector<std::string> pages;
    bool damaged = false;
    bool ok = staging_.load(day, pages, damaged);
    const std::string name = "bars of " + isoDate(day);
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        PageEnd end;
        std::string e;
        ok = readBarsPage(pages[i], name, bars, log, end, e);
    }
    if (!ok) {
        // Asked for again, as if it had never been staged.
        staging_.remove(day);
        bars = DayBars();
        bars.day = day;
        log = emptyLog_;
    }
    std::lock_guard lock(mutex_);
    if (ok)
        ++summary_.daysStaged;
    else if (damaged || !pages.empty())
        ++summary_.damagedStaged;
    return ok;
}

void Run::keepDay(const DayBars& bars, const importer::ParseLog& log)
{
    std::lock_guard lock(mutex_);
    for (const auto& [code, row] : bars.rows)
        prices_[code].rows.push_back(row);
    for (const auto& [code, factor] : bars.refusedFactors) {
        prices_[code].splits.push_back({bars.day, 1 / factor});
        ++summary_.splitsFromRefusedRows;
    }
    summary_.log.absorb(log);
    summary_.rows += int64_t(bars.rows.size());
    ++summary_.daysFetched;
    ++progress_.days;
    fetched_.insert(bars.day);
}

QueryResult Run::fetchDay(Session& session, int32_t day, bool& found)
{
    DayBars bars;
    bars.day = day;
    importer::ParseLog log = emptyLog_;
    if (stagedDay(day, bars, log)) {
        found = true;
        keepDay(bars, log);
        return {};
    }
    const std::string name = "bars of " + isoDate(day);
    std::vector<std::string> pages;
    const QueryResult r = client_.fetchAll(session, "/equities/bars/daily?date=" + isoDate(day),
                                           [&](std::string_view bytes, PageEnd& end, std::string& e) {
                                               if (!readBarsPage(bytes, name, bars, log, end, e))
                                                   return false;
                                               pages.emplace_back(bytes);
                                               std::lock_guard lock(mutex_);
                                               progress_.rows += end.rows;
                                               return true;
                                           });
    // A day the service lists with no row it could use at all counts as
    // present: its rows were refused, and the log says why.
    found = r.failure == Failure::None && (!bars.rows.empty() || log.total() > 0);
    if (!found)
        return r;
    // Whole and read: kept for a later run until the store has it.
    std::string stageError;
    if (!staging_.save(day, pages, stageError)) {
        std::lock_guard lock(mutex_);
        if (summary_.stagingProblem.empty())
            summary_.stagingProblem = stageError;
    }
    keepDay(bars, log);
    return r;
}

bool Run::fetchInParallel(const std::vector<int32_t>& days)
{
    std::deque<int32_t> queue(days.begin(), days.end());
    std::mutex queueMutex;
    std::condition_variable changed;
    std::string firstError;
    int running = 0;
    const auto work = [&] {
        Session session;
        for (;;) {
            int32_t day = 0;
            {
                std::lock_guard lock(queueMutex);
                if (queue.empty() || !firstError.empty())
                    break;
                day = queue.front();
                queue.pop_front();
            }
            bool found = false;
            const QueryResult r = fetchDay(session, day, found);
            if (r.failure == Failure::Stopped)
                break;
            std::string why;
            if (r.failure != Failure::None)
                why = failureText(r, "the bars of " + isoDate(day), options_);
            else if (!found)
                why = "the service has no bars for " + isoDate(day)
                      + ", a trading day in its calendar before the newest one; try again later";
            if (!why.empty()) {
                {
                    std::lock_guard lock(queueMutex);
                    if (firstError.empty())
                        firstError = why;
                }
                client_.stop();
                break;
            }
        }
        std::lock_guard lock(queueMutex);
        --running;
        changed.notify_all();
    };
    const int workers = std::clamp(options_.parallel, 1, 8);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(queueMutex);
        running = std::min<int>(workers, int(days.size()));
    }
    for (int i = 0, n = running; i < n; ++i)
        threads.emplace_back(work);
    {
        std::unique_lock lock(queueMutex);
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            report("fetching");
            lock.lock();
        }
    }
    for (std::thread& t : threads)
        t.join();
    if (!firstError.empty()) {
        error_ = firstError;
        return false;
    }
    return true;
}

bool Run::fetchListed(int32_t day, std::map<uint16_t, importer::ListedIssue>& listed)
{
    importer::ParseLog log;
    const QueryResult r = client_.fetchAll(session_, "/equities/master?date=" + isoDate(day),
                                           [&](std::string_view bytes, PageEnd& end, std::string& e) {
                                               return readMasterPage(bytes, "listed issues of " + isoDate(day),
                                                                     listed, log, end, e);
                                           });
    if (r.failure != Failure::None) {
        error_ = failureText(r, "the listed issues of " + isoDate(day), options_);
        return false;
    }
    summary_.repeatedListed = int(log.count(importer::Reject::RepeatedDate));
    summary_.log.absorb(log);
    return true;
}

int Run::run()
{
    std::mutex watchMutex;
    std::condition_variable watchChanged;
    bool done = false;
    std::thread watcher;
    if (options_.stop)
        watcher = std::thread([&] {
            std::unique_lock lock(watchMutex);
            while (!done) {
                if (options_.stop->load()) {
                    stopped_.store(true);
                    client_.stop();
                    return;
                }
                watchChanged.wait_for(lock, std::chrono::milliseconds(10));
            }
        });
    int status = go();
    if (watcher.joinable()) {
        {
            std::lock_guard lock(watchMutex);
            done = true;
        }
        watchChanged.notify_all();
        watcher.join();
    }
    if (status != 0) {
        std::set<int32_t> kept = staging_.days();
        summary_.stagedKept = int(kept.size());
        if (stopped() && !summary_.replaced) {
            summary_.stopped = true;
            error_ = "stopped; " + std::to_string(summary_.stagedKept) + (summary_.stagedKept == 1 ? " day is" : " days are")
                     + " kept for the next run";
        }
    }
    return status;
}

int Run::go()
{
    std::error_code ec;
    const std::string& folder = options_.dataFolder;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail("cannot create " + folder + ": " + ec.message());
    importer::WriterLock lock(folder);
    if (!lock.held())
        return fail(lock.why(folder));
    // Without a place to keep days the run still works; it only cannot be continued.
    std::string stagingError;
    if (!staging_.open(stagingError))
        summary_.stagingProblem = stagingError;
    staged_ = staging_.days();
    report("reading the store");
    importer::OldStore old;
    if (!importer::readOldStore(folder, prices_, old, error_))
        return 1;
    // A store of ours without days (an import of the listed issues alone)
    // gets the whole history as an empty folder does.
    const bool addingDays = old.ours && old.lastDay;
    summary_.firstFill = !addingDays;
    summary_.replacedOtherStore = old.present && !old.ours;
    // Staged days the store already has, or older than its newest, are of no more use.
    for (auto it = staged_.begin(); it != staged_.end();) {
        if (addingDays && (old.days.count(*it) || *it < old.lastDay)) {
            staging_.remove(*it);
            it = staged_.erase(it);
        } else {
            ++it;
        }
    }

    const int32_t today = options_.today ? options_.today : tokyoToday();
    summary_.today = today;
    if (options_.planKnown) {
        summary_.plan = planName(options_.plan);
        planWindow(options_.plan, today, windowFrom_, windowTo_);
    }
    int32_t to = options_.to ? options_.to : today;
    int32_t from = options_.from ? options_.from : addingDays ? addDays(old.lastDay, 1) : addYears(to, -2);
    // The last day the plan covers ends the run, --to or not.
    const auto endAtWindow = [&] {
        if (windowTo_ && to > windowTo_) {
            summary_.planTo = to = windowTo_;
            if (!options_.from && !addingDays)
                from = addYears(to, -2);
        }
    };
    const auto outsideWindow = [&] {
        return "your plan covers " + isoDate(windowFrom_) + " ~ "
               + (windowTo_ < 99991231 ? isoDate(windowTo_) : std::string("today")) + " and not the bars of "
               + isoDate(from);
    };
    endAtWindow();
    if (windowFrom_ && from < windowFrom_) {
        if (options_.from)
            return fail(outsideWindow());
        if (summary_.firstFill)
            summary_.planFrom = from = windowFrom_;
    }
    summary_.from = from;
    summary_.to = to;
    const auto upToDate = [&] {
        summary_.upToDate = true;
        summary_.newestDay = old.lastDay;
        return 0;
    };
    if (from > to) {
        if (addingDays && !options_.from)
            return upToDate();
        return fail("--from " + isoDate(from) + " is after the last day " + isoDate(to)
                    + (summary_.planTo == to ? std::string(" your plan covers") : std::string()));
    }

    report("calendar");
    std::vector<int32_t> days;
    const int32_t knownFrom = windowFrom_, knownTo = windowTo_;
    if (!tradingDays(from, to, days))
        return 1;
    if (windowFrom_ != knownFrom || windowTo_ != knownTo) {
        // The service named the plan's window: the days outside it are not asked for.
        endAtWindow();
        if (from < windowFrom_) {
            if (options_.from)
                return fail(outsideWindow());
            if (summary_.firstFill)
                summary_.planFrom = from = windowFrom_;
        }
        summary_.from = from;
        summary_.to = to;
        std::erase_if(days, [&](int32_t d) { return d < from || d > to; });
        if (from > to && addingDays && !options_.from)
            return upToDate();
    }

    // The newest day first: it tells what the service has published and how
    // far the plan reaches.
    report("probing");
    int32_t newest = 0;
    while (!days.empty() && !newest) {
        bool found = false;
        const QueryResult r = fetchDay(session_, days.back(), found);
        if (r.failure == Failure::Plan && r.planTo && days.back() > r.planTo) {
            learnWindow(r);
            summary_.planTo = r.planTo;
            summary_.to = to = r.planTo;
            while (!days.empty() && days.back() > to)
                days.pop_back();
            continue;
        }
        if (r.failure != Failure::None)
            return fail(failureText(r, "the bars of " + range(days.back(), to), options_));
        if (found)
            newest = days.back();
        else {
            summary_.unpublished.insert(summary_.unpublished.begin(), days.back());
            days.pop_back();
        }
    }
    if (!newest) {
        if (addingDays && !options_.from)
            return upToDate();
        return fail("the service has no bars from " + range(from, to) + " yet; try again later");
    }
    days.pop_back();

    // An empty folder gets two years before the newest day, or what the plan allows.
    if (summary_.firstFill && !options_.from) {
        int32_t start = addYears(newest, -2);
        if (windowFrom_ && start < windowFrom_)
            summary_.planFrom = start = windowFrom_;
        if (start < from) {
            std::vector<int32_t> earlier;
            if (!tradingDays(start, addDays(from, -1), earlier))
                return 1;
            if (windowFrom_ && start < windowFrom_)
                summary_.planFrom = start = windowFrom_;
            days.insert(days.begin(), earlier.begin(), earlier.end());
        }
        summary_.from = from = start;
        while (!days.empty() && days.front() < from)
            days.erase(days.begin());
    }
    // Then the oldest day: a plan that does not reach back so far says so here.
    while (!days.empty()) {
        bool found = false;
        const QueryResult r = fetchDay(session_, days.front(), found);
        if (r.failure == Failure::Plan && r.planFrom > days.front() && summary_.firstFill && !options_.from) {
            learnWindow(r);
            summary_.planFrom = summary_.from = from = r.planFrom;
            while (!days.empty() && days.front() < from)
                days.erase(days.begin());
            continue;
        }
        if (r.failure != Failure::None)
            return fail(failureText(r, "the bars of " + range(days.front(), newest), options_));
        if (!found)
            return fail("the service has no bars for " + isoDate(days.front())
                        + ", a trading day in its calendar before the newest one; try again later");
        days.erase(days.begin());
        break;
    }
    {
        std::lock_guard lock(mutex_);
        progress_.totalDays = int(days.size()) + summary_.daysFetched;
    }
    if (!fetchInParallel(days) || stopped())
        return 1;

    report("listed issues");
    std::map<uint16_t, importer::ListedIssue> listed;
    if (!fetchListed(newest, listed) || stopped())
        return 1;
    summary_.listedIssues = int(listed.size());
    summary_.requests = client_.requests();

    report("building");
    const importer::BuiltMarket market = importer::buildMarket(prices_, listed, {}, old.known);
    prices_.clear();
    summary_.days = int(market.dayDates.size());
    summary_.newestDay = market.dataDate;
    const std::set<int32_t> stored(market.dayDates.begin(), market.dayDates.end());
    for (const int32_t d : market.dayDates)
        summary_.daysAdded += !old.days.count(d);
    summary_.unknownMarkets = market.unknownMarkets;
    summary_.saturatedIssues = market.saturatedIssues;
    for (const importer::BuiltIssue& issue : market.issues)
        summary_.issues += issue.store.dataNo > 0;
    // Every trading day asked for must reach the store: a day whose every row
    // was refused is a failure, not a day less. (The store keeps its newest
    // days only; older ones fall out of it by design.)
    const bool full = market.dayDates.size() >= 1000;
    for (const int32_t d : fetched_)
        if (!stored.count(d) && !(full && d < market.dayDates.back()))
            summary_.unusableDays.push_back(d);
    if (!summary_.unusableDays.empty()) {
        std::string list;
        for (const int32_t d : summary_.unusableDays) {
            list += (list.empty() ? "" : ", ") + isoDate(d);
            staging_.remove(d); // asked for again next time: the service may have mended them
        }
        return fail("the service's bars of " + list + " could not be used: every row was refused (see above); "
                    "nothing was changed, try again later");
    }
    if (market.issues.empty())
        return fail("the service gave no issue that fits the list's codes");
    if (stopped())
        return 1;

    report("writing");
    switch (importer::putMarket(folder, market, error_, &summary_.storeNotice)) {
    case importer::PutResult::NothingReplaced:
        return 1;
    case importer::PutResult::StoreOnly:
        summary_.storeOnly = true;
        for (const int32_t d : stored)
            staging_.remove(d);
        error_ += "; the store is new but some membership files are old: run the update again";
        return 1;
    case importer::PutResult::Put:
        break;
    }
    summary_.replaced = true;
    // The store has them now.
    for (const int32_t d : stored)
        staging_.remove(d);
    report("done");
    return 0;
}

} // namespace

int runUpdate(const UpdateOptions& options, UpdateSummary& summary, std::string& error)
{
    summary = UpdateSummary();
    std::error_code ec;
    const bool existed = std::filesystem::exists(options.dataFolder, ec);
    const int status = Run(options, summary, error).run();
    // A failed first run leaves no trace: not even the folder it made for its lock.
    if (status != 0 && !existed) {
        std::filesystem::remove(options.dataFolder + "/market.db.import-lock", ec);
        std::filesystem::remove(options.dataFolder, ec); // only when empty
    }
    return status;
}

int32_t tokyoToday()
{
    return ymdOf(QDateTime::currentDateTimeUtc().addSecs(9 * 3600).date());
}

} // namespace update
