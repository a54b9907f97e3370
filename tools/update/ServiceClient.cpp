#include "ServiceClient.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

namespace update {

namespace {

constexpr size_t kLongestAnswer = size_t(1) << 30; // no page of the service comes near it

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > kLongestAnswer)
        return 0; // makes curl stop with a write error
    body->append(data, n);
    return n;
}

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
    return n;
}

std::once_flag curlReady;

std::string percentEncoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

Session::Session()
{
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
}

Session::~Session()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Session::Answer Session::get(const std::string& url, const std::string& keyHeader, const ClientOptions& options)
{
    Answer answer;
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
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect would take the key's header to wherever it points.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "velkora-update/1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutS);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        answer.transportError = *errorText ? errorText : curl_easy_strerror(rc);
        answer.unreachable = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY
                             || rc == CURLE_COULDNT_CONNECT;
        answer.body.clear();
        return answer;
    }
    answer.transported = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

ServiceClient::ServiceClient(ClientOptions options)
    : options_(std::move(options)), keyHeader_("x-api-key: " + options_.key)
{
}

void ServiceClient::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

bool ServiceClient::waitFor(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopped_)
            return false;
        const auto end = std::max(until, heldUntil_);
        if (std::chrono::steady_clock::now() >= end)
            return true;
        wake_.wait_until(lock, end);
    }
}

void ServiceClient::holdAll(std::chrono::steady_clock::time_point until)
{
    std::lock_guard lock(mutex_);
    heldUntil_ = std::max(heldUntil_, until);
}

QueryResult ServiceClient::fetchAll(Session& session, const std::string& pathAndQuery, const PageReader& page)
{
    using Clock = std::chrono::steady_clock;
    QueryResult result;
    std::string paginationKey;
    for (;;) {
        std::string url = options_.baseUrl + pathAndQuery;
        if (!paginationKey.empty())
            url += (pathAndQuery.find('?') == std::string::npos ? "?" : "&") + std::string("pagination_key=")
                   + percentEncoded(paginationKey);
        PageEnd end;
        bool pageRead = false;
        auto delay = std::chrono::milliseconds(options_.backoffMs);
        auto next = Clock::now();
        for (int attempt = 1; attempt <= options_.attempts && !pageRead; ++attempt) {
            if (!waitFor(next)) {
                result.failure = Failure::Stopped;
                return result;
            }
            ++requests_;
            const Session::Answer answer = session.get(url, keyHeader_, options_);
            result.status = answer.status;
            const auto backoff = [&] {
                next = Clock::now() + delay;
                delay = std::min(delay * 2, std::chrono::milliseconds(30000));
            };
            if (!answer.transported) {
                result.failure = answer.unreachable ? Failure::Unreachable : Failure::Network;
                result.message = answer.transportError;
                backoff();
                continue;
            }
            if (answer.status == 200) {
                std::string error;
                if (page(answer.body, end, error)) {
                    pageRead = true;
                    continue;
                }
                result.failure = Failure::BadAnswer;
                result.message = error;
                backoff();
                continue;
            }
            // Empty when the answer has no message of its own: the status says it all.
            result.message = errorMessage(answer.body);
            if (answer.status == 429 || answer.status >= 500) {
                result.failure = answer.status == 429 ? Failure::RateLimited : Failure::Service;
                if (answer.retryAfterS > options_.longestWaitS) {
                    const std::string wait = "the service asks to wait " + std::to_string(answer.retryAfterS) + " s";
                    result.message = result.message.empty() ? wait : result.message + " (" + wait + ")";
                    return result;
                }
                backoff();
                if (answer.retryAfterS >= 0)
                    next = std::max(next, Clock::now() + std::chrono::seconds(answer.retryAfterS));
                if (answer.status == 429)
                    holdAll(next);
                continue;
            }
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
        if (!pageRead)
            return result;
        if (end.paginationKey.empty())
            return QueryResult{};
        if (end.paginationKey == paginationKey) {
            result.failure = Failure::BadAnswer;
            result.message = "the service sent the same page key twice";
            return result;
        }
        paginationKey = end.paginationKey;
    }
}

bool usableBaseUrl(const std::string& text, std::string& why)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (!url.isValid() || host.isEmpty() || (scheme != "https" && scheme != "http") || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty()) {
        why = "--base-url " + text + " is not an http(s) address such as https://api.jquants.com/v2";
        return false;
    }
    const bool local = host == "localhost" || host == "::1" || host.startsWith("127.");
    if (scheme == "http" && !local) {
        why = "--base-url " + text + ": the key would travel unencrypted; use https";
        return false;
    }
    return true;
}

} // namespace update
