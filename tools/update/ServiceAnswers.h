// The data service's JSON answers read into the importer's plain data: one
// page of calendar days, daily bars or listed issues, its continuation key,
// and the message and plan window of an error answer. No I/O, so a fuzzer can
// call each reader directly.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ImportTypes.h"
#include "ListedIssues.h"
#include "quor/issuecode.h"

namespace update {

// What every page has besides its rows.
struct PageEnd {
    std::string paginationKey; // empty: the last page
    int64_t rows = 0;          // objects under "data"
};

struct CalendarDay {
    int32_t date = 0; // YYYYMMDD
    bool trading = false; // HolDiv 1 (a whole day) or 2 (a half day)
};

// False with error when the bytes are not a page of the kind (not JSON, no
// "data" array); a bad row within a good page is logged and skipped. name
// labels the rows in the log ("bars 2026-05-27").
bool readCalendarPage(std::string_view bytes, std::vector<CalendarDay>& out, PageEnd& end, std::string& error);

// One day's bars of every issue, as flat rows: a day of the whole market is
// thousands of one-row series.
struct DayBars {
    int32_t day = 0;
    std::vector<std::pair<uint16_t, importer::DayRow>> rows;
    std::bitset<quor::kCodeSpace> seen; // the issues the day's pages gave so far, by held code
    // The AdjFactor of rows refused for their prices or volume: the split
    // still happened, and the older bars must follow it.
    std::vector<std::pair<uint16_t, double>> refusedFactors;
};

// Daily bars of one day (out.day): every row must have that date. A row of
// an issue this page (or an earlier page of the day) already gave is refused
// as repeated: the first counts, as in the importer's files.
bool readBarsPage(std::string_view bytes, const std::string& name, DayBars& out, importer::ParseLog& log,
                  PageEnd& end, std::string& error);

// Listed issues: names (UTF-8), the market as the exchange's table names it
// (a foreign issue, by its product category, as the table's foreign market),
// the size class and the margin marks. An issue given twice keeps its first
// row; the second is logged as repeated.
bool readMasterPage(std::string_view bytes, const std::string& name, std::map<uint16_t, importer::ListedIssue>& out,
                    importer::ParseLog& log, PageEnd& end, std::string& error);

// The "message" of an error answer; empty when there is none.
std::string errorMessage(std::string_view bytes);

// The dates of a plan that does not reach the dates asked, as its message
// gives them ("... covers the following dates: 2024-01-04 ~ 2025-12-30 ...");
// to is 0 when the window is open to the latest day. False when the message
// names no such window.
bool planWindow(const std::string& message, int32_t& from, int32_t& to);

// The exchange table's market name for the service's market code
// ("0111" -> プライム（内国株式）); empty for a code it does not know.
std::string marketNameOfCode(std::string_view code);

// The same for an issue whose product category is a foreign one (foreign
// stocks and their depositary receipts): "プライム（外国株式）" and so on.
std::string foreignMarketNameOfCode(std::string_view code);

// Whether a product category ("021", also as 21) is a foreign stock or a
// depositary receipt of one.
bool foreignStockCategory(std::string_view category);

} // namespace update
