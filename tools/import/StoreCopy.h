// velkora-import --data DIR PATH/market.db: a whole market store file put
// into the data folder's store as it is (bars, trading dates, names, marks,
// price limits), so that a team moves an existing market onto its server in
// one step. The membership files are not touched.
#pragma once

#include <string>

namespace importer {

// True when path is a market store file (an SQLite database by its header),
// not a price file.
bool isStoreFile(const std::string& path);

struct CopySummary {
    int issues = 0;     // issues copied
    int withBars = 0;   // of them, issues with bars
    std::string target; // the folder's store: its file or its server
    std::string notice; // the writer's line about the store itself (an older schema upgraded), or empty
};

// Copies the store at sourcePath into folder's store under the writer lock.
// False, with error, when the source cannot be read whole or the target not
// written; the target then holds its old market.
bool copyStore(const std::string& sourcePath, const std::string& folder, CopySummary& summary, std::string& error);

} // namespace importer
