// Where a data folder's market store is. A file store.conf in the folder
// holds one libpq connection string ("postgresql://…", "service=velkora",
// "host=… dbname=…"): then the store is that server, shared by every desktop
// that uses the folder. Without the file the store is the folder's market.db.
//
// Passwords and certificates belong in libpq's own places (~/.pgpass,
// pg_service.conf, PGSSLMODE); whatever the string holds, only its host,
// port, database and service ever reach a message.
#pragma once

#include <string>

namespace quorstd {

constexpr const char* kStoreConfFileName = "store.conf";
// store.conf holds one connection line and comments: more is no store.conf.
constexpr size_t kStoreConfMaxBytes = 64 * 1024;

struct StoreLocation {
    std::string databaseFile; // market.db, when the folder names no server
    std::string conninfo;     // the server's connection string
    int problem = 0;          // store.conf is there but names no server: its error code
    std::string description;  // the file's path (with what is wrong with store.conf), or
                              // the server without credentials

    bool onServer() const { return !conninfo.empty() || problem != 0; }
};

// Reads store.conf: blank lines and lines starting with '#' are skipped, the
// first other line (trimmed) is the connection string. The file is opened
// without blocking and read only when it is a regular file of at most
// kStoreConfMaxBytes; anything else, or a line libpq cannot parse, is
// ErrStoreConfInvalid with the reason in the description (never the line).
StoreLocation storeLocation(const std::string& dataFolder);

// libpq's reason why conninfo is no connection string, with every quoted part
// that is not a connection keyword blanked out (it may be a password); empty
// when libpq parses it, or when libpq cannot be loaded (the connection then
// says what is wrong).
std::string conninfoParseError(const std::string& conninfo);

// "PostgreSQL server HOST:PORT, database DB" (or "…service S"): the parts of a
// connection string that say which server is meant, never a user's secrets.
std::string describeServer(const std::string& conninfo);

// True when a description (StoreLocation::description) names a server.
bool describesServer(const std::string& description);

} // namespace quorstd
