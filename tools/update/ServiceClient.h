// Requests to the data service over HTTPS (libcurl): the key in its header,
// every page of a query followed through its continuation key, and the
// service's refusals told apart. Too many requests (429), the service's own
// faults (5xx), cut-off or garbled answers and a lost connection are retried
// a bounded number of times, waiting as the service asks (Retry-After) or
// longer each time; a 429 holds back every worker, not only the one that got
// it. One ServiceClient serves all workers; each worker has its own Session.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "ServiceAnswers.h"

namespace update {

struct ClientOptions {
    std::string baseUrl; // e.g. https://api.jquants.com/v2, no trailing '/'
    std::string key;
    int attempts = 6;          // per request, the first one included
    int backoffMs = 1000;      // the first wait after a fault; doubled each time, at most 30 s
    int longestWaitS = 300;    // a Retry-After beyond it is not waited for
    long connectTimeoutS = 20;
    long stallTimeoutS = 60;   // an answer that sends nothing for so long is given up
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
    RateLimited, // 429 after every attempt, or a wait longer than longestWaitS
    Service,     // 5xx after every attempt
    Unreachable, // no connection could be made (no network, no such host, a proxy that does not answer)
    Network,     // a connection that broke, timed out or cut the answer off, after every attempt
    BadAnswer,   // not a page of the kind asked, after every attempt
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
        long status = 0;
        std::string body;
        int retryAfterS = -1;
    };
    Answer get(const std::string& url, const std::string& keyHeader, const ClientOptions& options);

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
    QueryResult fetchAll(Session& session, const std::string& pathAndQuery, const PageReader& page);

    // Ends every wait and makes further queries fail with Stopped.
    void stop();
    int64_t requests() const { return requests_.load(); }

private:
    // Waits until the shared hold (after a 429) and the worker's own delay are over; false once stopped.
    bool waitFor(std::chrono::steady_clock::time_point until);
    void holdAll(std::chrono::steady_clock::time_point until);

    ClientOptions options_;
    std::string keyHeader_;
    std::atomic<int64_t> requests_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point heldUntil_{};
    bool stopped_ = false;
};

// Whether a base URL may carry the key: https anywhere, plain http only to
// this machine (a local stand-in). False with the reason otherwise.
bool usableBaseUrl(const std::string& url, std::string& why);

} // namespace update
