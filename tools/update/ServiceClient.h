// Requests to the data service over HTTPS (libcurl): the key in its header,
// every page of a query followed through its continuation key, and the
// service's refusals told apart. One ServiceClient serves all workers; each
// worker has its own Session.
//
// Pacing: the plan allows so many requests a minute to a key, whoever sends
// them, so every worker takes its turn from one shared schedule, evenly
// spaced a little under the plan's rate. A 429 without Retry-After (the
// service sends none) holds every worker for a minute and halves the pace; a
// Retry-After is honoured as it is. The client gives up only once the
// service has kept refusing for longer than giveUpAfterS. The service's own
// faults (5xx),
// cut-off or garbled answers and a lost connection are retried a bounded
// number of times, waiting longer each time.
//
// Bounds: an answer has an overall deadline besides the stall timeout and a
// size bound counted in decompressed bytes; a query has a bound on pages. An
// answer beyond a bound is not asked for again.
//
// VELKORA_UPDATE_TIME_SCALE (a factor, default 1) scales every pacing
// interval, hold and give-up bound, so tests can play minutes in seconds.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceAnswers.h"

namespace update {

struct ClientOptions {
    std::string baseUrl; // e.g. https://api.jquants.com/v2, no trailing '/'
    std::string key;
    int attempts = 6;          // per request, the first one included
    int backoffMs = 1000;      // the first wait after a fault; doubled each time, at most 30 s
    long connectTimeoutS = 20;
    long stallTimeoutS = 60;   // an answer that sends nothing for so long is given up
    long answerDeadlineS = 120; // an answer not whole by then is given up (a day of the market is a few MB)
    int64_t maxAnswerBytes = int64_t(64) << 20; // per answer, decompressed, unless the query names its own
    int maxPages = 1000;       // per query
    double requestsPerMinute = 0; // the plan's rate; 0: unpaced
    int giveUpAfterS = 900;    // how long the service may keep refusing (429) before the query fails
};

// Why a query failed.
enum class Failure {
    None,
    Key,         // 401/403 without a plan window: the key is wrong or not allowed
    Plan,        // the plan does not cover the dates asked (window in planFrom/planTo)
    BadRequest,  // 400
    NotFound,    // 404: a wrong base URL
    TooLarge,    // 413
    RateLimited, // 429 for longer than giveUpAfterS, or a Retry-After beyond it
    Service,     // 5xx after every attempt
    Unreachable, // no connection could be made (no network, no such host, a proxy that does not answer)
    Network,     // a connection that broke, timed out or cut the answer off, after every attempt
    BadAnswer,   // not a page of the kind asked, after every attempt
    Bound,       // an answer or query beyond the client's bounds (size, time, pages); message says which
    Stopped,     // another worker failed first
};

struct QueryResult {
    Failure failure = Failure::None;
    long status = 0;         // the last HTTP status, 0 when none came
    std::string message;     // the service's message (empty when its answer had none) or the transport's reason
    int32_t planFrom = 0, planTo = 0;
};

// One connection (kept alive between requests) for one thread.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    struct Answer {
        bool transported = false; // false: transportError says why
        std::string transportError;
        bool unreachable = false; // no connection could be made (no network, no such host)
        bool tooLarge = false;    // beyond maxBytes: transportError says so
        bool tooSlow = false;     // not whole within the deadline
        long status = 0;
        std::string body;
        int retryAfterS = -1;
        int64_t maxBytes = 0;
    };
    Answer get(const std::string& url, const std::string& keyHeader, const ClientOptions& options, int64_t maxBytes);

private:
    void* curl_ = nullptr;
};

class ServiceClient {
public:
    explicit ServiceClient(ClientOptions options);

    // Reads one page and says where it ends; false with error when the bytes
    // are not a page of the kind asked (nothing of it may be kept then).
    using PageReader = std::function<bool(std::string_view bytes, PageEnd& end, std::string& error)>;

    // path and query without the base ("/equities/bars/daily?date=2026-05-27").
    // maxAnswerBytes: the bound of one page of this kind (0: the options').
    QueryResult fetchAll(Session& session, const std::string& pathAndQuery, const PageReader& page,
                         int64_t maxAnswerBytes = 0);

    // Ends every wait and makes further queries fail with Stopped.
    void stop();
    int64_t requests() const { return requests_.load(); }
    // Seconds left of the hold every worker keeps after a 429; 0 when none.
    int waitingSeconds() const;
    // The 429s seen so far.
    int64_t refusals() const { return refusals_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    // Waits for the worker's own delay, then for its turn in the shared
    // schedule (after any hold); false once stopped.
    bool takeTurn(Clock::time_point notBefore);
    // A 429: holds every worker until `until` (and halves the pace when
    // slowDown); false when the service has refused for longer than the
    // give-up bound.
    bool refused(Clock::time_point until, bool slowDown);
    void answered();
    Clock::duration scaled(double seconds) const;

    ClientOptions options_;
    std::string keyHeader_;
    double timeScale_ = 1;
    std::atomic<int64_t> requests_{0};
    std::atomic<int64_t> refusals_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Clock::duration interval_{};   // between request starts; zero: unpaced
    Clock::time_point nextTurn_{}; // the earliest start of the next request
    Clock::time_point heldUntil_{};
    Clock::time_point refusingSince_{}; // the first 429 since the last answer that was not one
    bool refusing_ = false;
    std::vector<Clock::time_point> recentStarts_; // the last minute's starts, when unpaced
    bool stopped_ = false;
};

// Whether a base URL may carry the key: https anywhere, plain http only to a
// literal loopback address (127.0.0.0/8 dotted, [::1]), a local stand-in: a
// name could resolve anywhere. False with the reason otherwise.
bool usableBaseUrl(const std::string& url, std::string& why);

} // namespace update
