// One libpq connection, used by one thread at a time. Every wait on the
// server has a deadline: a server that does not answer in time costs the
// connection (it is closed) and gives ErrStoreTimeout, so a slow or lost
// server never holds a caller longer than it asked for. Failures come back
// as the store's error codes; libpq's own text stays in error() for tools
// that print it (it never holds a password: servers do not echo them).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <libpq-fe.h>

namespace quorstd::pg {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

using Timeout = std::chrono::milliseconds;

// Binary integers and lengths in results are in network order.
int64_t bigEndian64(const char* bytes);
int32_t bigEndian32(const char* bytes);

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Ok, ErrNoDatabase (unreachable, no such database), ErrDatabaseDenied
    // (role or password refused), ErrStoreNotPermitted (no CONNECT on the
    // database), ErrStoreConfInvalid (no connection string) or ErrStoreTimeout.
    // sqlState() then holds the server's SQLSTATE, when it gave one.
    int connect(const std::string& conninfo, Timeout timeout);
    bool connected() const;
    void close();

    // Runs one or more statements (simple protocol); result rows of the last
    // one in *rows when given. Ok or the store's code for the failure.
    int exec(const std::string& sql, Timeout timeout, Result* rows = nullptr);
    // One statement with parameters, every value as given (binary when
    // formats says so); results binary or text.
    int execParams(const char* sql, int count, const char* const* values, const int* lengths, const int* formats,
                   bool binaryResults, Timeout timeout, Result& rows);
    int prepare(const char* name, const char* sql, Timeout timeout);
    int execPrepared(const char* name, int count, const char* const* values, const int* lengths,
                     const int* formats, bool binaryResults, Timeout timeout, Result& rows);

    // Rows for a COPY … FROM STDIN that exec() started, and its end.
    int putCopyData(const char* data, size_t bytes);
    int endCopy(Timeout timeout);

    // The SQLSTATE of the last failed statement or start-up ("" when none or none given).
    const std::string& sqlState() const { return sqlState_; }
    const std::string& error() const { return error_; }
    PGconn* raw() const { return conn_; }

private:
    // The store's code for a finished result (Ok for a command or rows).
    int codeOf(const PGresult* result);
    int collect(Timeout timeout, Result* rows);
    int lost();

    PGconn* conn_ = nullptr;
    std::string sqlState_;
    std::string error_;
};

} // namespace quorstd::pg
