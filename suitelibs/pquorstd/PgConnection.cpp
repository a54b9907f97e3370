#include "PgConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include "StoreLocation.h"
#include "quor/quorerrors.h"

namespace quorstd::pg {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or the deadline passed.
bool waitFor(int socket, short events, Clock::time_point deadline)
{
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{socket, events, 0};
        const int ready = ::poll(&fd, 1, int(left > 60000 ? 60000 : left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isSqlStateChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// A refused start-up has no result to ask for its fields; in verbose form
// libpq writes the server's SQLSTATE after the severity ("FATAL:  28P01: …").
// Takes it out of the message, with the server's source location.
std::string takeSqlState(std::string& message)
{
    std::string state;
    for (size_t at = message.find(":  "); at != std::string::npos; at = message.find(":  ", at + 1)) {
        const size_t code = at + 3;
        if (code + 7 <= message.size() && std::all_of(message.begin() + long(code), message.begin() + long(code + 5), isSqlStateChar)
            && message.compare(code + 5, 2, ": ") == 0) {
            state = message.substr(code, 5);
            message.erase(code, 7);
            break;
        }
    }
    std::string kept;
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find('\n', start);
        end = end == std::string::npos ? message.size() : end + 1;
        const std::string line = message.substr(start, end - start);
        if (!startsWith(line, "LOCATION:"))
            kept += line;
        start = end;
    }
    message = kept;
    return state;
}

// connect_timeout in the connection string shortens the caller's bound (libpq
// keeps to it only when it waits itself).
Timeout connectTimeout(const std::string& conninfo, Timeout timeout)
{
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    if (!options)
        return timeout;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) {
            const int seconds = std::atoi(o->val);
            if (seconds > 0)
                timeout = std::min<Timeout>(timeout, std::chrono::seconds(std::max(seconds, 1)));
        }
    PQconninfoFree(options);
    return timeout;
}

} // namespace

int64_t bigEndian64(const char* bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return int64_t(v);
}

int32_t bigEndian32(const char* bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return int32_t(v);
}

Connection::~Connection() { close(); }

void Connection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

bool Connection::connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

int Connection::connect(const std::string& conninfo, Timeout timeout)
{
    close();
    sqlState_.clear();
    error_.clear();
    if (const std::string parseError = conninfoParseError(conninfo); !parseError.empty()) {
        error_ = "not a connection string: " + parseError;
        return quor::ErrStoreConfInvalid;
    }
    const auto deadline = Clock::now() + connectTimeout(conninfo, timeout);
    // The name shows in the server's activity view; the user's own string
    // may still override it.
    const char* keys[] = {"fallback_application_name", "dbname", nullptr};
    const char* values[] = {"velkora", conninfo.c_str(), nullptr};
    conn_ = PQconnectStartParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        error_ = conn_ ? PQerrorMessage(conn_) : "out of memory";
        close();
        return quor::ErrNoDatabase;
    }
    PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (!waitFor(PQsocket(conn_), events, deadline)) {
            error_ = "the server did not answer in time";
            close();
            return quor::ErrStoreTimeout;
        }
        state = PQconnectPoll(conn_);
    }
    if (state == PGRES_POLLING_FAILED) {
        error_ = PQerrorMessage(conn_);
        sqlState_ = takeSqlState(error_);
        const bool needsPassword = PQconnectionNeedsPassword(conn_);
        close();
        // 28P01 a wrong password, 28000 an unknown role or one pg_hba.conf
        // refuses; 42501 a role without CONNECT on the database. A server
        // down, a database missing (3D000) or too many connections: not reached.
        if (needsPassword || sqlState_ == "28P01" || sqlState_ == "28000")
            return quor::ErrDatabaseDenied;
        if (sqlState_ == "42501")
            return quor::ErrStoreNotPermitted;
        return quor::ErrNoDatabase;
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    return quor::Ok;
}

int Connection::lost()
{
    if (conn_)
        error_ = PQerrorMessage(conn_);
    close();
    return quor::ErrNoDatabase;
}

int Connection::codeOf(const PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN
        || status == PGRES_EMPTY_QUERY)
        return quor::Ok;
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    sqlState_ = state ? state : "";
    error_ = PQresultErrorMessage(result);
    if (sqlState_ == "28P01" || sqlState_ == "28000")
        return quor::ErrDatabaseDenied;
    if (sqlState_ == "42501")
        return quor::ErrStoreNotPermitted;
    // A table of the store missing (an empty database is found before any
    // statement reads one: PostgresTables.h).
    if (sqlState_ == "42P01")
        return quor::ErrStoreIncomplete;
    // The server going away under the statement.
    if (sqlState_ == "3D000" || startsWith(sqlState_, "08") || sqlState_ == "57P01" || sqlState_ == "57P02"
        || sqlState_ == "57P03" || sqlState_.empty())
        return quor::ErrNoDatabase;
    if (sqlState_ == "57014")
        return quor::ErrStoreTimeout;
    return quor::ErrDatabaseDamaged;
}

int Connection::collect(Timeout timeout, Result* rows)
{
    const auto deadline = Clock::now() + timeout;
    int code = quor::Ok;
    while (true) {
        while (PQisBusy(conn_)) {
            if (!waitFor(PQsocket(conn_), POLLIN, deadline)) {
                error_ = "the server did not answer in time";
                close();
                return quor::ErrStoreTimeout;
            }
            if (!PQconsumeInput(conn_))
                return lost();
        }
        Result result(PQgetResult(conn_));
        if (!result)
            break;
        if (code == quor::Ok)
            code = codeOf(result.get());
        // A COPY now waits for its rows: libpq hands out its result again
        // and again until they are sent.
        const bool copying = PQresultStatus(result.get()) == PGRES_COPY_IN;
        if (rows)
            *rows = std::move(result);
        if (copying)
            return code;
    }
    if (PQstatus(conn_) != CONNECTION_OK)
        return lost();
    return code;
}

int Connection::exec(const std::string& sql, Timeout timeout, Result* rows)
{
    if (!connected())
        return lost();
    if (!PQsendQuery(conn_, sql.c_str()))
        return lost();
    return collect(timeout, rows);
}

int Connection::execParams(const char* sql, int count, const char* const* values, const int* lengths,
                           const int* formats, bool binaryResults, Timeout timeout, Result& rows)
{
    if (!connected())
        return lost();
    if (!PQsendQueryParams(conn_, sql, count, nullptr, values, lengths, formats, binaryResults ? 1 : 0))
        return lost();
    return collect(timeout, &rows);
}

int Connection::prepare(const char* name, const char* sql, Timeout timeout)
{
    if (!connected())
        return lost();
    if (!PQsendPrepare(conn_, name, sql, 0, nullptr))
        return lost();
    return collect(timeout, nullptr);
}

int Connection::execPrepared(const char* name, int count, const char* const* values, const int* lengths,
                             const int* formats, bool binaryResults, Timeout timeout, Result& rows)
{
    if (!connected())
        return lost();
    if (!PQsendQueryPrepared(conn_, name, count, values, lengths, formats, binaryResults ? 1 : 0))
        return lost();
    return collect(timeout, &rows);
}

int Connection::putCopyData(const char* data, size_t bytes)
{
    // Blocking: libpq waits while the server reads what it was sent.
    if (!connected() || PQputCopyData(conn_, data, int(bytes)) != 1)
        return lost();
    return quor::Ok;
}

int Connection::endCopy(Timeout timeout)
{
    if (!connected() || PQputCopyEnd(conn_, nullptr) != 1)
        return lost();
    return collect(timeout, nullptr);
}

} // namespace quorstd::pg
