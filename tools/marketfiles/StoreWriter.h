// Writes a complete market.db (schema 3: the codes as text, with checksums)
// into a new file that the caller then puts in place with replaceFile(). Both
// the demo market and the importer write their stores through it, so a store
// is laid out one way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PriceBands.h"
#include "StoreSchema.h"
#include "quor/records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace marketfiles {

struct StoreIssue {
    uint16_t code = 0; // the held number (quor/issuecode.h)
    int16_t dataNo = 0;
    std::string name; // CP932, at most 20 bytes
    int8_t attribute = 0;
    uint8_t unitExponent = 3;
    char unitDigit = '0';
    uint8_t priceScale = 255;
};

class StoreWriter {
public:
    // Marks a store as written by the importer (PRAGMA application_id), so a
    // later import knows it may add to it.
    static constexpr int32_t kImportedStoreId = quorstd::kImportedStoreId;

    StoreWriter();
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Creates the file (an existing one is removed first), the schema, and
    // opens the transaction that commit() ends.
    bool create(const std::string& path, int32_t applicationId = 0);
    // Newest first, at most the period's capacity.
    bool addDates(int period, const std::vector<int32_t>& newestFirst);
    bool addBands(int bandSet, const std::vector<Band>& bands);
    bool addSpecialWidth(uint16_t code, uint16_t width);
    bool addBars(int16_t dataNo, int period, const quor::BarRecord* newestFirst, size_t count);
    bool addIssue(const StoreIssue& issue);
    // Table checksums, commit, close, and the file flushed to the disk.
    bool commit();

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);
    void finalizeStatements();
    bool run(sqlite3_stmt* statement, const char* what);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertIssue_ = nullptr;
    sqlite3_stmt* insertBars_ = nullptr;
    sqlite3_stmt* insertDate_ = nullptr;
    sqlite3_stmt* insertBand_ = nullptr;
    sqlite3_stmt* insertSpecial_ = nullptr;
    std::string error_;
};

// Flushes a finished file and renames it over target, then flushes the folder,
// so that after a crash the target is either the old file or the new one.
bool syncFile(const std::string& path, std::string* error);
bool syncFolder(const std::string& folder, std::string* error);
bool replaceFile(const std::string& finished, const std::string& target, std::string* error);

} // namespace marketfiles
