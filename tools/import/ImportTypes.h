// The plain data the importer's parsers produce and its later steps consume.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace importer {

// One day of one issue, in yen and shares as the file gives them.
struct DayRow {
    int32_t date = 0;   // YYYYMMDD
    bool traded = true; // false: the file lists the day without prices
    bool adjusted = false; // the prices are brought back across later splits (Yahoo, Stooq)
    double open = 0, high = 0, low = 0, close = 0;
    double volume = 0;
    double factor = 0;  // price factor on an ex-date (0.5 for a 1:2 split), 0 = none
};

// A split (ratio 2 for 1:2) or a consolidation (ratio 0.1 for 10:1) on its ex-date.
struct SplitEvent {
    int32_t date = 0;
    double sharesPerShare = 1;
};

class StagedRows;

// An issue's rows in a file's staged rows (StagedRows.h), which it keeps alive.
struct StagedRun {
    std::shared_ptr<const StagedRows> rows;
    std::span<const size_t> positions; // into rows, in the order read
};

// An issue's rows in the order read: the held rows (those of the store being
// replaced, or of an update) come before the staged runs of the files read
// after them (forEachRow() walks both).
struct IssueSeries {
    std::vector<DayRow> rows;
    std::vector<StagedRun> staged;
    std::vector<SplitEvent> splits;

    size_t rowCount() const
    {
        size_t n = rows.size();
        for (const StagedRun& run : staged)
            n += run.positions.size();
        return n;
    }
};

enum class Reject : int {
    MissingColumn,
    BadDate,
    FutureDate,   // after the latest date taken (tomorrow)
    RepeatedDate, // a date the file already gave for the issue
    BadCode,
    NoCode,
    BadNumber,
    HighBelowLow,
    NegativeVolume,
    ShortRow,
    BadText, // a line not in the file's text encoding
    UnknownFormat,
    Count
};

const char* rejectName(Reject reason);

struct Problem {
    Reject reason;
    std::string file;
    int64_t line = 0; // 1-based; 0 = the whole file
    std::string detail;
};

// What went wrong while reading: every problem counted by reason, the first
// ones kept for the report. In strict mode the first problem stops reading.
class ParseLog {
public:
    explicit ParseLog(bool strict = false);
    // False when reading must stop.
    bool reject(Reject reason, const std::string& file, int64_t line, std::string detail);
    // A code read but not kept, as skippedCodeText() names it; twoLetters: one
    // with letters at both places, which this version does not hold.
    void skipCode(const std::string& code, bool twoLetters = false)
    {
        skippedCodes_.insert(code);
        if (twoLetters)
            twoLetterCodes_.insert(code);
    }
    // Readers report the rows of the current file every so often, for a
    // progress display; the hook may be empty.
    void onRows(std::function<void(int64_t)> hook) { rowHook_ = std::move(hook); }
    void rowsRead(int64_t rows) const
    {
        if (rowHook_)
            rowHook_(rows);
    }

    // Price rows dated after this (YYYYMMDD; by default tomorrow, so a
    // download from a later time zone still counts) are rejected.
    int32_t latestDate() const { return latestDate_; }
    void setLatestDate(int32_t ymd) { latestDate_ = ymd; }

    // Adds another log's counts, problems (while there is room) and skipped
    // codes, as if its rejects had been made here; lineOffset: the lines of
    // the file before the part the other log's reader numbered from 1.
    void absorb(const ParseLog& other, int64_t lineOffset = 0);

    bool stopped() const { return stopped_; }
    bool strict() const { return strict_; }
    int64_t count(Reject reason) const { return counts_[size_t(reason)]; }
    int64_t total() const;
    const std::vector<Problem>& problems() const { return problems_; }
    const std::set<std::string>& skippedCodes() const { return skippedCodes_; }
    const std::set<std::string>& twoLetterCodes() const { return twoLetterCodes_; } // also in skippedCodes()

    static constexpr size_t kKeptProblems = 50;

private:
    bool strict_;
    bool stopped_ = false;
    int32_t latestDate_;
    std::array<int64_t, size_t(Reject::Count)> counts_{};
    std::vector<Problem> problems_;
    std::set<std::string> skippedCodes_;
    std::set<std::string> twoLetterCodes_;
    std::function<void(int64_t)> rowHook_;
};

// What one price file gave, by the number each issue code is held as.
using PriceTable = std::map<uint16_t, IssueSeries>;

} // namespace importer
