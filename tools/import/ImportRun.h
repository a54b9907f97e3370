// One run of velkora-import: read the given files and folders, add what the
// data folder's store (when an earlier import wrote it) already holds, and put
// a new store and membership set in place of the old ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ImportTypes.h"
#include "InputFiles.h"
#include "InputFormat.h"
#include "ZipEntries.h"

namespace importer {

struct Progress {
    int files = 0, totalFiles = 0;
    int64_t rows = 0;
    int issues = 0;
    const char* stage = "";
};

struct ImportOptions {
    std::string dataFolder;
    std::vector<std::string> paths; // files, or folders of files
    bool strict = false;
    std::optional<uint16_t> code;   // the issue of single-issue files
    ZipLimits zipLimits;            // how far an archive's entries are unpacked
    std::function<void(const Progress&)> progress;
};

struct ImportSummary {
    std::vector<std::pair<std::string, InputFormat>> files; // each file (or ARCHIVE:entry) read and its format
    int64_t rows = 0;            // price rows read
    int issues = 0;              // issues with bars in the new store
    int listedIssues = 0;        // issues named by a listed-issues table
    int days = 0;                // day dates in the new store
    int32_t dataDate = 0;        // the newest day
    int addedDays = 0;           // days the old store did not have
    bool mergedOldStore = false; // the old store's bars were kept and added to
    bool replacedOtherStore = false; // an old store not written by an import was replaced
    std::string storeNotice;     // the store writer's line about the store itself (an upgrade), or empty
    int saturatedIssues = 0;
    int unknownMarkets = 0;
    int membershipLeftOut = 0;
    std::vector<LeftOut> leftOut; // entries of the walked folders that were not read
    bool storeReplaced = false;   // the new store is in place
    bool imported = false;        // the new store and membership files are in place
    ParseLog log;
};

// runImport's status, also velkora-import's exit status.
enum ImportStatus : int {
    Imported = 0,
    NothingReplaced = 1, // an error, or --strict stopped at bad input: the old folder is untouched
    ImportedWithoutSome = 3, // imported what could be read; some entries could not be (summary.leftOut)
};

// An ImportStatus; error says why when it is not Imported. NothingReplaced
// leaves the old data folder untouched, unless summary.storeReplaced (the
// store is new, some membership files could not be put in place).
int runImport(const ImportOptions& options, ImportSummary& summary, std::string& error);

} // namespace importer
