/*
 * Finds where a data folder's store is and describes it without secrets. storeLocation opens
 * store.conf without blocking, reads at most one byte past its bound and takes the first line that
 * is neither blank nor a comment as a connection string once libpq, loaded at run time, parses it.
 * describeServer reads a URI or keyword string and names only its service, host, port and
 * database. conninfoParseError returns libpq's reason with every quoted word that is no connection
 * keyword blanked. No store.conf means the folder's market.db; any other failure becomes an error
 * code with the path and the reason in the description.
 */
#include "StoreLocation.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include <dlfcn.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StoreSchema.h"
#include "quor/quorerrors.h"

namespace quorstd {

namespace {

// All-space text gives the empty string.
std::string trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// A '%' and two hex digits become that byte ("my%20db" is "my db"); a '%' without two hex digits
// after it stays as it is.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The keywords of a "key=value key='quoted value'" string.
std::map<std::string, std::string> keywordPairs(const std::string& conninfo)
{
    // A key seen twice keeps its last value. "host=db1 dbname='my store'" gives host "db1" and
    // dbname "my store"; a backslash keeps the next character, quote or space included.
    std::map<std::string, std::string> pairs;
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < conninfo.size() && std::isspace(static_cast<unsigned char>(conninfo[i])))
            ++i;
    };
    while (true) {
        skipSpace();
        if (i >= conninfo.size())
            break;
        std::string key;
        while (i < conninfo.size() && conninfo[i] != '=' && !std::isspace(static_cast<unsigned char>(conninfo[i])))
            key += conninfo[i++];
        skipSpace();
        if (i >= conninfo.size() || conninfo[i] != '=')
            break; // not a connection string we can read; say nothing more
        ++i;
        skipSpace();
        std::string value;
        if (i < conninfo.size() && conninfo[i] == '\'') {
            for (++i; i < conninfo.size() && conninfo[i] != '\''; ++i) {
                if (conninfo[i] == '\\' && i + 1 < conninfo.size())
                    ++i;
                value += conninfo[i];
            }
            // Steps past the closing quote; with none, i ends past the text and the next pass
            // stops.
            ++i;
        } else {
            while (i < conninfo.size() && !std::isspace(static_cast<unsigned char>(conninfo[i]))) {
                if (conninfo[i] == '\\' && i + 1 < conninfo.size())
                    ++i;
                value += conninfo[i++];
            }
        }
        pairs[key] = value;
    }
    return pairs;
}

// postgresql://[user[:password]@][host][:port][,…][/dbname][?key=value&…]
std::map<std::string, std::string> uriPairs(const std::string& uri, size_t schemeEnd)
{
    std::map<std::string, std::string> pairs;
    std::string rest = uri.substr(schemeEnd);
    std::string query;
    if (const size_t q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.erase(q);
    }
    std::string netloc = rest;
    if (const size_t slash = rest.find('/'); slash != std::string::npos) {
        netloc = rest.substr(0, slash);
        pairs["dbname"] = percentDecoded(rest.substr(slash + 1));
    }
    // The last '@', so an '@' inside the user or password goes with them.
    if (const size_t at = netloc.rfind('@'); at != std::string::npos)
        netloc.erase(0, at + 1); // the user and any password
    if (!netloc.empty()) {
        // One host:port, or [v6]:port; a list keeps its text as it stands.
        const size_t bracket = netloc.find(']');
        // Searching from the ']' keeps an IPv6 address's colons from reading as the port:
        // "[::1]:5432" gives port "5432" and host "[::1]".
        const size_t colon = netloc.find(':', bracket == std::string::npos ? 0 : bracket);
        // "h1:5432,h2:5433" has a comma, so it all stays the host and no port is set.
        if (netloc.find(',') == std::string::npos && colon != std::string::npos) {
            pairs["port"] = netloc.substr(colon + 1);
            netloc.erase(colon);
        }
        pairs["host"] = percentDecoded(netloc);
    }
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        if (const size_t eq = item.find('='); eq != std::string::npos)
            pairs[percentDecoded(item.substr(0, eq))] = percentDecoded(item.substr(eq + 1));
        start = end + 1;
    }
    return pairs;
}

constexpr const char kServerPrefix[] = "PostgreSQL server";

} // namespace

// rfind at position 0 only tests whether the description starts with the prefix.
bool describesServer(const std::string& description) { return description.rfind(kServerPrefix, 0) == 0; }

std::string describeServer(const std::string& conninfo)
{
    const std::string text = trimmed(conninfo);
    std::map<std::string, std::string> pairs;
    for (const char* scheme : {"postgresql://", "postgres://"})
        if (text.compare(0, std::char_traits<char>::length(scheme), scheme) == 0)
            pairs = uriPairs(text, std::char_traits<char>::length(scheme));
    if (pairs.empty())
        pairs = keywordPairs(text);
    const auto value = [&](const char* key) {
        const auto it = pairs.find(key);
        return it == pairs.end() ? std::string() : it->second;
    };
    std::string host = value("host");
    if (host.empty())
        host = value("hostaddr");
    std::string described = kServerPrefix;
    if (!value("service").empty())
        described += " (service " + value("service") + ")";
    // "service=velkora" gives "PostgreSQL server (service velkora) on this machine"; "host=db1
    // port=5433 dbname=market" gives "PostgreSQL server db1:5433, database market".
    described += " " + (host.empty() ? std::string("on this machine") : host);
    if (!value("port").empty())
        described += ":" + value("port");
    if (!value("dbname").empty())
        described += ", database " + value("dbname");
    return described;
}

namespace {

// libpq's parser, loaded when a store.conf names a server (a desktop without
// one never loads libpq); the message library checks the line as the store
// does, so both name the same fault.
struct LibpqParser {
    // These three stay null unless libpq loaded and all three symbols were found.
    decltype(&PQconninfoParse) parse = nullptr;
    decltype(&PQconninfoFree) freeOptions = nullptr;
    decltype(&PQfreemem) freeMemory = nullptr;

    static const LibpqParser& instance()
    {
        // A function-local static, so libpq is loaded at most once, and threads calling at once
        // wait for the one load.
        static const LibpqParser parser = [] {
            LibpqParser p;
            // Kept for the life of the process, as the server store's module keeps it.
            void* libpq = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
            if (!libpq)
                return p;
            p.parse = reinterpret_cast<decltype(&PQconninfoParse)>(::dlsym(libpq, "PQconninfoParse"));
            p.freeOptions = reinterpret_cast<decltype(&PQconninfoFree)>(::dlsym(libpq, "PQconninfoFree"));
            p.freeMemory = reinterpret_cast<decltype(&PQfreemem)>(::dlsym(libpq, "PQfreemem"));
            // All or none: one missing symbol resets every pointer, so a caller needs to test only
            // parse.
            if (!p.parse || !p.freeOptions || !p.freeMemory)
                p = LibpqParser();
            return p;
        }();
        return parser;
    }
};

// libpq quotes what it could not read; only its own keywords are kept.
std::string withoutQuotedValues(const std::string& message, const std::set<std::string>& keywords)
{
    // Each pair of quotes is kept only when it holds a known keyword or a single non-alphanumeric
    // character: 'bad "host" near "s3cret"' becomes 'bad "host" near "..."'. A quote with no
    // partner and the rest after it are copied as they stand, and trailing newlines and spaces are
    // dropped.
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        const size_t open = message.find('"', i);
        const size_t close = open == std::string::npos ? std::string::npos : message.find('"', open + 1);
        if (close == std::string::npos) {
            out += message.substr(i);
            break;
        }
        const std::string quoted = message.substr(open + 1, close - open - 1);
        const bool harmless = keywords.count(quoted) != 0
                              || (quoted.size() == 1 && !std::isalnum(static_cast<unsigned char>(quoted[0])));
        out += message.substr(i, open - i) + '"' + (harmless ? quoted : std::string("...")) + '"';
        i = close + 1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The description is the path and the reason only, never the connection line.
StoreLocation refused(const std::string& confPath, const std::string& why)
{
    StoreLocation location;
    location.problem = quor::ErrStoreConfInvalid;
    location.description = confPath + " (" + why + ")";
    return location;
}

} // namespace

std::string conninfoParseError(const std::string& conninfo)
{
    const LibpqParser& libpq = LibpqParser::instance();
    // Without libpq any line is accepted here; the connection itself reports the fault later.
    if (!libpq.parse)
        return {};
    char* error = nullptr;
    PQconninfoOption* options = libpq.parse(conninfo.c_str(), &error);
    if (options) {
        libpq.freeOptions(options);
        return {};
    }
    if (!error)
        return "libpq cannot parse it"; // out of memory
    const std::string message = error;
    libpq.freeMemory(error);
    std::set<std::string> keywords;
    // Parsing the empty string yields libpq's full option list, whose keywords may stay unblanked
    // in the message.
    if (PQconninfoOption* all = libpq.parse("", nullptr)) {
        for (const PQconninfoOption* o = all; o->keyword; ++o)
            keywords.insert(o->keyword);
        libpq.freeOptions(all);
    }
    return withoutQuotedValues(message, keywords);
}

StoreLocation storeLocation(const std::string& dataFolder)
{
    StoreLocation location;
    const std::string confPath = dataFolder + "/" + kStoreConfFileName;
    // Non-blocking: a FIFO in its place must not hold the program (nor the
    // folder's writer lock) until someone writes to it.
    const int fd = ::open(confPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Only a missing store.conf means the folder's own market.db; any other open failure is a
    // problem below.
    if (fd < 0 && errno == ENOENT) {
        location.databaseFile = dataFolder + "/" + kDatabaseFileName;
        location.description = location.databaseFile;
        return location;
    }
    if (fd < 0) {
        // Refused permission is ErrDatabaseDenied; every other open error is ErrNoDatabase.
        location.problem = errno == EACCES ? quor::ErrDatabaseDenied : quor::ErrNoDatabase;
        location.description = confPath;
        return location;
    }
    struct stat st {};
    std::string text;
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder, not a regular file" : "not a regular file";
    } else if (st.st_size > off_t(kStoreConfMaxBytes)) {
        why = "larger than " + std::to_string(kStoreConfMaxBytes / 1024) + " KiB";
    } else {
        // The size may still grow while it is read: one byte past the bound tells.
        text.resize(kStoreConfMaxBytes + 1);
        size_t got = 0;
        // Reads until the buffer is full, end of file or an error, retrying reads cut by a signal.
        // With the 64 KiB bound the buffer holds 65,537 bytes; a file that grows past the bound
        // fills it, so got is 65,537 and it is refused.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = std::string("cannot be read: ") + std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            got += size_t(n);
        }
        text.resize(got);
        if (why.empty() && got > kStoreConfMaxBytes)
            why = "larger than " + std::to_string(kStoreConfMaxBytes / 1024) + " KiB";
    }
    ::close(fd);
    // The descriptor is closed above whichever branch was taken, so no return leaks it.
    if (!why.empty())
        return refused(confPath, why);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // trimmed also drops the '\r' of a line ending in CRLF.
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first line that counts is checked and used; any lines after it are never read.
        if (const std::string parseError = conninfoParseError(line); !parseError.empty())
            return refused(confPath, "not a connection string: " + parseError);
        location.conninfo = line;
        location.description = describeServer(line);
        return location;
    }
    // An empty store.conf, or one of blank lines and comments only, lands here.
    location.problem = quor::ErrNoDatabase;
    location.description = confPath + " (names no server)";
    return location;
}

} // namespace quorstd
