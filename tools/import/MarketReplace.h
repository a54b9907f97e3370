// What every writer of a data folder's market shares (the importer and the
// daily updater): the folder's writer lock, the old store read back so new
// days add to it, and the new market put in place of the old one, the store
// first and then the membership files, each renamed over its old file whole.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ImportTypes.h"
#include "PgConnection.h"
#include "MarketBuild.h"

namespace importer {

// Holds the folder's writer lock (market.db.import-lock) for the object's
// life, and, when the folder's store is on a server, the server's advisory
// writer lock too. A second writer waits for none and stops.
class WriterLock {
public:
    explicit WriterLock(const std::string& folder);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    bool held() const { return held_; }
    // Why the lock is not held: the system's reason, or another writer.
    std::string why(const std::string& folder) const;

private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
    quorstd::pg::Connection server_; // holds the server's writer lock, when the store is there
    std::string serverError_;
};

struct OldStore {
    bool present = false;  // the folder has a store
    bool ours = false;     // written by an import or an update: its bars are read back
    KnownStore known;
    std::set<int32_t> days;
    int32_t lastDay = 0;   // the newest day it holds
};

// Reads the folder's store when a writer of ours wrote it: its day bars back
// into prices (in yen and shares), its names, attributes, weeks and months into
// old. False, with error, when such a store cannot be read whole.
bool readOldStore(const std::string& folder, PriceTable& prices, OldStore& old, std::string& error);

enum class PutResult {
    Put,             // the store and the membership files are new
    NothingReplaced, // the old folder is untouched
    StoreOnly,       // the store is new, some membership files are still old
};

// Writes the market as the folder's new store and membership set. error says
// why when the result is not Put (for NothingReplaced, also that nothing was);
// notice, when given, gets the store writer's line about the store itself
// (an older schema it upgraded) once the new store is in place.
PutResult putMarket(const std::string& folder, const BuiltMarket& market, std::string& error,
                    std::string* notice = nullptr);

} // namespace importer
