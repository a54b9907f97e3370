// One run of velkora-update: find the trading days the data folder's store
// lacks, fetch each day's bars of the whole market and the listed issues from
// the data service, and put a new store in place through the importer's own
// steps. All or nothing: any failure leaves the folder as it was.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ImportTypes.h"
#include "Plan.h"
#include "ServiceClient.h"

namespace update {

struct UpdateProgress {
    int days = 0, totalDays = 0; // trading days fetched of those to fetch
    int64_t rows = 0;
    int64_t requests = 0;
    int waitingS = 0; // seconds left of a wait the service's limit asked for
    const char* stage = "";
};

struct UpdateOptions {
    std::string dataFolder;
    int32_t from = 0, to = 0; // YYYYMMDD; 0: the defaults
    ClientOptions client;
    std::string keyPlace;     // where the key came from, for messages
    int parallel = 3;         // requests in flight at most
    int32_t today = 0;        // 0: today in Tokyo
    bool planKnown = false;   // the user named the plan: its window is asked for, nothing outside it
    Plan plan = Plan::Light;
    std::string stagingFolder; // empty: DayStaging::defaultFolder(dataFolder)
    // Set (from a signal handler, say) to stop the run cleanly: what is
    // fetched stays staged, the store is left as it was.
    const std::atomic<bool>* stop = nullptr;
    std::function<void(const UpdateProgress&)> progress;
};

struct UpdateSummary {
    bool firstFill = false;        // no store of ours was there: history from `from`
    bool replacedOtherStore = false;
    int32_t from = 0, to = 0;      // the days asked, after the defaults and the plan
    int32_t planFrom = 0;          // the plan's first day, when it moved the default start
    int32_t planTo = 0;            // the plan's last day, when it moved the default end
    std::vector<int32_t> unpublished; // trading days the service has no bars for yet
    int daysFetched = 0;
    int daysAdded = 0;             // days the old store did not have
    int days = 0;                  // day dates in the new store
    int issues = 0;                // issues with bars in the new store
    int listedIssues = 0;
    int32_t newestDay = 0;
    int64_t rows = 0;
    int64_t requests = 0;
    int unknownMarkets = 0;
    int saturatedIssues = 0;
    bool upToDate = false;         // nothing to add: the store was left as it was
    bool replaced = false;         // the new store and membership files are in place
    std::string storeNotice;       // the store writer's line about the store itself (an upgrade), or empty
    bool storeOnly = false;        // the new store is in place, some membership files are old
    std::string plan;              // the plan's name when the user named it
    int32_t today = 0;
    int daysStaged = 0;            // days read from the staging area instead of asked for
    int damagedStaged = 0;         // staged days that failed their check and were asked for again
    int stagedKept = 0;            // after a failure: days kept for the next run
    std::string stagingProblem;    // why a day could not be staged (the run goes on)
    bool stopped = false;          // stopped on request
    std::vector<int32_t> unusableDays; // trading days whose every row was refused
    int splitsFromRefusedRows = 0; // splits read from rows refused for their prices
    int repeatedListed = 0;        // issues the listed issues gave more than once (the first row kept)
    importer::ParseLog log;
};

// 0 when the store holds every trading day asked for (also when it already
// did), 1 on any failure, with error saying what the user can do.
int runUpdate(const UpdateOptions& options, UpdateSummary& summary, std::string& error);

// Today's date in Tokyo, YYYYMMDD.
int32_t tokyoToday();

} // namespace update
