/*
 * Sends the importer's GET requests through libcurl and follows a query's pages to the end, under
 * one pace that every worker shares. Session::get makes one transfer on a reused handle and fills
 * an Answer with the body, bounded in decompressed bytes, the status, any Retry-After in seconds,
 * and flags that tell transport failures apart. fetchAll loops over pages, adding the continuation
 * key to the URL. For each attempt it asks takeTurn for a start, sorts the answer, then reads the
 * page, retries with a doubling delay, or returns a Failure. A 429 goes to refused, which sets a
 * hold that takeTurn makes every worker wait out; any other answer clears the refusal run through
 * answered. One mutex guards the schedule, the hold and the refusal state. usableBaseUrl decides
 * whether a base URL may carry the key at all.
 */
#include "ServiceClient.h"

#include <QByteArray>
#include <QStringList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include <curl/curl.h>

namespace update {

namespace {

// The bytes come here decompressed, so the bound holds against a small
// answer that inflates to gigabytes.
size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    // curl calls this for each decompressed chunk, and get sets maxBytes before the transfer
    // starts. With a 64 MB bound and 63.9 MB already kept, a 200 KB chunk is refused whole, so the
    // body never goes past the bound.
    auto* answer = static_cast<Session::Answer*>(user);
    const size_t n = size * count;
    if (int64_t(answer->body.size() + n) > answer->maxBytes) {
        answer->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    answer->body.append(data, n);
    return n;
}

// Whole mebibytes print as "N MB": 64 << 20 gives "64 MB", and one byte more gives the full byte
// count.
std::string sizeText(int64_t bytes)
{
    return bytes % (int64_t(1) << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// The message of a 200 that carries an error instead of rows ("data" empty
// or missing beside a "message"); empty for a page. Such an answer is small,
// so a long one is not parsed twice.
std::string errorInPage(const std::string& body)
{
    // A body over 64 KiB gives an empty result, so it goes on as a page and the page reader judges
    // it.
    if (body.size() > 65536)
        return {};
    const QJsonObject page =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), qsizetype(body.size()))).object();
    const QJsonValue message = page.value(QLatin1String("message"));
    const QJsonValue data = page.value(QLatin1String("data"));
    // A body that is not a JSON object gives an empty object, so there is no message and it is no
    // error. Otherwise it is an error when a "message" exists and "data" is missing, null, not an
    // array, or an empty array.
    if (message.isUndefined() || (data.isArray() && !data.toArray().isEmpty()))
        return {};
    const std::string text = message.isString() ? message.toString().toStdString() : std::string();
    // A message that is not a string, or is empty, still marks the answer as an error, with a text
    // of its own.
    return text.empty() ? std::string("an answer with a message and no data") : text;
}

double timeScaleFromEnvironment()
{
    // The variable may be unset or empty, have trailing text, or be non-finite, at most 0 or above
    // 1000; each of these gives 1. A scale of 0.01 turns the one-minute hold after a 429 into 0.6
    // s.
    const char* text = std::getenv("VELKORA_UPDATE_TIME_SCALE");
    if (!text || !*text)
        return 1;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return end && !*end && std::isfinite(scale) && scale > 0 && scale <= 1000 ? scale : 1;
}

// curl calls this once for each header line, CRLF included, and the name matches in any case. A
// value of digits alone is seconds; more than six digits becomes 999999, which keeps std::stoi
// within int. Any other value is read as an HTTP date and becomes the seconds from now, and a past
// date gives 0. A date curl cannot read leaves retryAfterS at -1.
size_t readHeader(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<Session::Answer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    const std::string name = "retry-after:";
    if (line.size() > name.size()) {
        std::string head = line.substr(0, name.size());
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (head == name) {
            std::string value = line.substr(name.size());
            value.erase(0, value.find_first_not_of(" \t"));
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.pop_back();
            if (!value.empty() && std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
                answer->retryAfterS = value.size() > 6 ? 999999 : std::stoi(value);
            else if (const time_t at = curl_getdate(value.c_str(), nullptr); at > 0)
                answer->retryAfterS = int(std::max<time_t>(0, at - time(nullptr)));
        }
    }
    // Returning fewer bytes than were given would make curl abort the transfer.
    return n;
}

// curl_global_init must run once for the process before the first easy handle.
std::once_flag curlReady;

// Encodes reserved characters too, so a continuation key holding '&' or '=' stays one query value.
std::string percentEncoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

Session::Session()
{
    // call_once keeps the global init to a single run when several threads build Sessions at the
    // same time.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // This may be null; get then answers "cannot start a request" instead of using the handle.
    curl_ = curl_easy_init();
}

Session::~Session()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Session::Answer Session::get(const std::string& url, const std::string& keyHeader, const ClientOptions& options,
                             int64_t maxBytes)
{
    // The callbacks get only this Answer, so the bound travels inside it.
    Answer answer;
    answer.maxBytes = maxBytes;
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        answer.transportError = "cannot start a request";
        return answer;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = curl_slist_append(nullptr, keyHeader.c_str());
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Every option is set again on each call because the handle, and with it the live connection,
    // is reused from request to request.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect would take the key's header to wherever it points.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty string offers every encoding curl supports, and curl decompresses before appendBody
    // sees the bytes, so the size bound counts inflated bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "velkora-update/1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutS);
    // Less than 1 byte a second for stallTimeoutS ends the transfer as a stall. CURLOPT_TIMEOUT
    // caps the whole answer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.answerDeadlineS);
    // Refused before the transfer when the header announces more (compressed).
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    // Plain http goes to a loopback stand-in only and never through a proxy,
    // which would see the key; https may go through one (a CONNECT tunnel keeps
    // it encrypted), as the usual proxy variables say.
    const bool plain = url.rfind("http://", 0) == 0;
    // An empty string turns the proxy off. nullptr keeps curl's default, which reads the
    // environment's proxy variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, plain ? "" : nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // The start time lets the deadline be told apart from a stall, since both end in the same
    // code.
    const auto started = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        answer.transportError = *errorText ? errorText : curl_easy_strerror(rc);
        // A stall ends in the same code; only the deadline takes the whole time.
        const auto spent = std::chrono::steady_clock::now() - started;
        // tooLarge comes either from appendBody's refusal, which curl reports as a write error, or
        // from curl's check of the announced size. Both give the same message.
        if (answer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            answer.tooLarge = true;
            answer.transportError = "exceeded " + sizeText(maxBytes);
        } else if (rc == CURLE_OPERATION_TIMEDOUT && options.answerDeadlineS > 0
                   && spent >= std::chrono::seconds(options.answerDeadlineS) - std::chrono::milliseconds(50)
                   && answer.transportError.rfind("Operation too slow", 0) != 0) {
            answer.tooSlow = true;
            answer.transportError = "was not whole within " + std::to_string(options.answerDeadlineS) + " s";
        }
        // This is set beside the bound flags, and fetchAll checks the bounds first.
        answer.unreachable = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY
                             || rc == CURLE_COULDNT_CONNECT;
        // A part-read body is dropped so nothing of it can be read as a page.
        answer.body.clear();
        return answer;
    }
    answer.transported = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

// The key header is built once, and the time scale is read once per client.
ServiceClient::ServiceClient(ClientOptions options)
    : options_(std::move(options)), keyHeader_("x-api-key: " + options_.key), timeScale_(timeScaleFromEnvironment())
{
    // A little under the plan's rate: every minute then holds fewer starts
    // than the plan allows, even with the arrivals a little uneven.
    if (options_.requestsPerMinute > 0)
        interval_ = scaled(60.0 / (options_.requestsPerMinute * 0.98));
}

ServiceClient::Clock::duration ServiceClient::scaled(double seconds) const
{
    // Every pacing length passes through here, so the time scale reaches intervals, holds and the
    // give-up bound alike.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds * timeScale_));
}

void ServiceClient::stop()
{
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock so a waiter in takeTurn sees it when notify_all wakes it.
        stopped_ = true;
    }
    wake_.notify_all();
}

int ServiceClient::waitingSeconds() const
{
    std::lock_guard lock(mutex_);
    // The count rounds up, so 0.2 s left reads as 1 and not 0.
    const auto left = heldUntil_ - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return int(std::ceil(std::chrono::duration<double>(left).count()));
}

bool ServiceClient::takeTurn(Clock::time_point notBefore)
{
    // Each pass takes the latest of the worker's own retry time, the shared hold and the next
    // paced slot. It recomputes after every wakeup, since a 429 elsewhere may have moved the hold
    // meanwhile.
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopped_)
            return false;
        const auto now = Clock::now();
        const auto start = std::max({notBefore, heldUntil_, nextTurn_});
        if (start <= now) {
            if (interval_ > Clock::duration::zero()) {
                // The slot is claimed under the lock, so two workers cannot start in one slot. It
                // counts from now, so a quiet spell builds up no burst of turns.
                nextTurn_ = now + interval_;
            } else {
                // Unpaced: the last minute's starts, to halve their pace after a 429.
                const auto minuteAgo = now - scaled(60);
                // The list keeps only the last minute, which bounds its size by the real rate.
                std::erase_if(recentStarts_, [&](Clock::time_point t) { return t < minuteAgo; });
                recentStarts_.push_back(now);
            }
            return true;
        }
        wake_.wait_until(lock, start);
    }
}

bool ServiceClient::refused(Clock::time_point until, bool slowDown)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // Only the first 429 after a non-429 answer starts a refusal run: it sets the start time and
    // changes the pace.
    if (!refusing_) {
        refusing_ = true;
        refusingSince_ = now;
        // The pace that was refused, halved. Refusals of requests already in
        // flight, and the holds that follow while the service keeps refusing,
        // do not halve it again.
        if (slowDown && interval_ > Clock::duration::zero()) {
            // Paced: the interval doubles, for instance from 1.02 s to 2.04 s.
            interval_ *= 2;
        } else if (slowDown) {
            const auto minuteAgo = now - scaled(60);
            const auto started = std::count_if(recentStarts_.begin(), recentStarts_.end(),
                                               [&](Clock::time_point t) { return t >= minuteAgo; });
            // Unpaced: the pace becomes half the starts of the last minute. 300 starts give 150 a
            // minute, one start every 0.4 s; a single start gives max(1, 0.5), one every 60 s. The
            // client stays paced from then on.
            interval_ = scaled(60.0 / std::max<double>(1, double(started) / 2));
            recentStarts_.clear();
        }
    }
    ++refusals_;
    // The give-up count runs from the first 429 to the end of the new hold. With a 900 s bound, a
    // Retry-After of 1000 s fails at once.
    if (until - refusingSince_ > scaled(options_.giveUpAfterS))
        return false;
    // max keeps a later, shorter Retry-After from cutting a hold that is already longer.
    heldUntil_ = std::max(heldUntil_, until);
    return true;
}

void ServiceClient::answered()
{
    std::lock_guard lock(mutex_);
    // A new run of 429s starts its own give-up count and may halve the pace again.
    refusing_ = false;
}

QueryResult ServiceClient::fetchAll(Session& session, const std::string& pathAndQuery, const PageReader& page,
                                    int64_t maxAnswerBytes)
{
    // The bound the query names wins over the client's option.
    const int64_t maxBytes = maxAnswerBytes > 0 ? maxAnswerBytes : options_.maxAnswerBytes;
    QueryResult result;
    std::string paginationKey;
    std::set<std::string> keysSeen; // a page key the service sent before would go round in a circle
    for (int pages = 0;; ++pages) {
        // The count is checked before each page's request, so a bound of 1000 allows pages 0 to
        // 999.
        if (pages >= options_.maxPages) {
            result.failure = Failure::Bound;
            result.message = "ran to more than " + std::to_string(options_.maxPages) + " pages";
            return result;
        }
        std::string url = options_.baseUrl + pathAndQuery;
        if (!paginationKey.empty())
            url += (pathAndQuery.find('?') == std::string::npos ? "?" : "&") + std::string("pagination_key=")
                   + percentEncoded(paginationKey);
        PageEnd end;
        bool pageRead = false;
        // The delay, the fault count and the retry time start fresh for each page, so every page
        // has its own attempts.
        auto delay = std::chrono::milliseconds(options_.backoffMs);
        auto next = Clock::now();
        int faults = 0;
        // A fault of the network or the service: false once it happened on every attempt.
        const auto retry = [&] {
            next = Clock::now() + delay;
            delay = std::min(delay * 2, std::chrono::milliseconds(30000));
            return ++faults < options_.attempts;
        };
        while (!pageRead) {
            // On a page's first attempt next is now, so only the shared schedule and the hold can
            // delay it.
            if (!takeTurn(next)) {
                result.failure = Failure::Stopped;
                return result;
            }
            ++requests_;
            Session::Answer answer = session.get(url, keyHeader_, options_, maxBytes);
            // The status is 0 after a transport failure, since get reads it only after a whole
            // transfer.
            result.status = answer.status;
            if (!answer.transported) {
                result.message = answer.transportError;
                if (answer.tooLarge || answer.tooSlow) {
                    // Asking again would only bring the same flood or trickle.
                    answered();
                    result.failure = Failure::Bound;
                    return result;
                }
                result.failure = answer.unreachable ? Failure::Unreachable : Failure::Network;
                if (!retry())
                    return result;
                continue;
            }
            if (answer.status == 429) {
                result.failure = Failure::RateLimited;
                result.message = errorMessage(answer.body);
                // The service documents no Retry-After and asks for at least a
                // minute, then a slower pace; a Retry-After it does send is
                // taken as it is.
                const bool told = answer.retryAfterS >= 0;
                // Without a Retry-After the hold is a minute and the pace slows; with one, the
                // hold takes its length and the pace stays as it was.
                if (!refused(Clock::now() + (told ? scaled(answer.retryAfterS) : scaled(60)), !told)) {
                    // When the service's own wait already goes past the bound, the message says
                    // so. Otherwise it says the refusals went on too long.
                    const std::string why = answer.retryAfterS > options_.giveUpAfterS
                                                ? "the service asks to wait " + std::to_string(answer.retryAfterS) + " s"
                                                : "refused for more than " + std::to_string(options_.giveUpAfterS) + " s";
                    result.message = result.message.empty() ? why : result.message + " (" + why + ")";
                    return result;
                }
                // A 429 uses up no attempt; only the give-up bound ends a run of them.
                continue;
            }
            answered();
            if (answer.status == 200) {
                // An error dressed as an answer is not an empty day.
                if (std::string said = errorInPage(answer.body); !said.empty()) {
                    result.failure = Failure::Service;
                    result.message = std::move(said);
                    if (!retry())
                        return result;
                    continue;
                }
                std::string error;
                if (page(answer.body, end, error)) {
                    pageRead = true;
                    continue;
                }
                result.failure = Failure::BadAnswer;
                result.message = error;
                // A page the reader refuses counts as a cut-off or garbled answer and is asked for
                // again.
                if (!retry())
                    return result;
                continue;
            }
            // Empty when the answer has no message of its own: the status says it all.
            result.message = errorMessage(answer.body);
            if (answer.status >= 500) {
                result.failure = Failure::Service;
                if (!retry())
                    return result;
                continue;
            }
            // The window is parsed for every 4xx, but only 400, 401 and 403 use it. No 4xx is
            // retried.
            const bool window = planWindow(result.message, result.planFrom, result.planTo);
            switch (answer.status) {
            case 400: result.failure = window ? Failure::Plan : Failure::BadRequest; break;
            case 401:
            case 403: result.failure = window ? Failure::Plan : Failure::Key; break;
            case 404: result.failure = Failure::NotFound; break;
            case 413: result.failure = Failure::TooLarge; break;
            default: result.failure = Failure::BadRequest; break;
            }
            return result;
        }
        if (end.paginationKey.empty())
            return QueryResult{};
        // This catches a key the same as the one just used, or one the service sent earlier in the
        // query.
        if (end.paginationKey == paginationKey || !keysSeen.insert(end.paginationKey).second) {
            result.failure = Failure::Bound;
            result.message = "sent a page key it had sent before";
            return result;
        }
        paginationKey = end.paginationKey;
    }
}

namespace {

// 127.0.0.0/8 as four dotted decimals, or ::1: an address no resolver or
// hosts file can send elsewhere.
bool loopbackLiteral(const QString& host)
{
    // For "[::1]" QUrl::host returns the address without brackets.
    if (host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // QChar::isDigit accepts digits of other scripts too; the code-point test limits parts to
        // ASCII digits.
        if (part.isEmpty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            return false;
        if (part.toInt() > 255)
            return false;
    }
    // Exactly four parts of one to three ASCII digits, each at most 255, with 127 first. A host
    // written in three parts is refused.
    return parts[0].toInt() == 127;
}

} // namespace

bool usableBaseUrl(const std::string& text, std::string& why)
{
    // StrictMode refuses what tolerant parsing would repair. The host is lowercased so a name is
    // matched in any case.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    // A URL with a query, a fragment or user info is refused too, since paths and the continuation
    // key are added to its end.
    if (!url.isValid() || host.isEmpty() || (scheme != "https" && scheme != "http") || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty()) {
        why = "--base-url " + text + " is not an http(s) address such as https://api.jquants.com/v2";
        return false;
    }
    // A host name such as localhost is refused for plain http even when it resolves to loopback;
    // it gets its own hint.
    if (scheme == "http" && !loopbackLiteral(host)) {
        why = "--base-url " + text
              + (host == "localhost" ? ": plain http goes only to a loopback address written out; use http://127.0.0.1"
                                     : ": the key would travel unencrypted; use https");
        return false;
    }
    return true;
}

} // namespace update
