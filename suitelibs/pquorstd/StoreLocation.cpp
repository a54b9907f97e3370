#include "StoreLocation.h"

#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "StoreSchema.h"
#include "quor/quorerrors.h"

namespace quorstd {

namespace {

std::string trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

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
    if (const size_t at = netloc.rfind('@'); at != std::string::npos)
        netloc.erase(0, at + 1); // the user and any password
    if (!netloc.empty()) {
        // One host:port, or [v6]:port; a list keeps its text as it stands.
        const size_t bracket = netloc.find(']');
        const size_t colon = netloc.find(':', bracket == std::string::npos ? 0 : bracket);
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
    described += " " + (host.empty() ? std::string("on this machine") : host);
    if (!value("port").empty())
        described += ":" + value("port");
    if (!value("dbname").empty())
        described += ", database " + value("dbname");
    return described;
}

StoreLocation storeLocation(const std::string& dataFolder)
{
    StoreLocation location;
    const std::string confPath = dataFolder + "/" + kStoreConfFileName;
    struct stat st {};
    if (::stat(confPath.c_str(), &st) != 0 && errno == ENOENT) {
        location.databaseFile = dataFolder + "/" + kDatabaseFileName;
        location.description = location.databaseFile;
        return location;
    }
    std::ifstream conf(confPath);
    if (!conf) {
        location.problem = errno == EACCES ? quor::ErrDatabaseDenied : quor::ErrNoDatabase;
        location.description = confPath;
        return location;
    }
    std::string line;
    while (std::getline(conf, line)) {
        line = trimmed(line);
        if (!line.empty() && line[0] != '#') {
            location.conninfo = line;
            location.description = describeServer(line);
            return location;
        }
    }
    location.problem = quor::ErrNoDatabase;
    location.description = confPath + " (names no server)";
    return location;
}

} // namespace quorstd
