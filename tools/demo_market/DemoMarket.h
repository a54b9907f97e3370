// Writes a whole demo data folder: market.db, the eleven membership files in
// Data/, and the sibling tools' lists (issue selections, holdings,
// registrations, recommended lists). Deterministic for a seed.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

struct DemoOptions {
    uint64_t seed = 1;
    int issues = 3800;        // ordinary issues, codes 1301..9997 (at most 5000)
    int days = 6450;          // simulated trading days (300 months); the newest 1000 are stored
    int32_t lastDate = 20240614;
    // Also six issues with letter codes (130A, 1A50, ...), listed in the last
    // months, in the membership files but in none of the sibling tools' lists.
    // The program's market has them; without them every file is as before.
    bool letterCodes = false;
};

struct DemoReport {
    int issues = 0;     // ordinary issues
    int letterIssues = 0; // issues with letter codes
    int indexes = 0;    // index codes below 1281
    int series = 0;     // user-input series 1281..1300
    int dayDates = 0;
    int weekDates = 0;
    int monthDates = 0;
};

// False with a reason in *error when the folder cannot be written.
bool generateDemoMarket(const std::string& folder, const DemoOptions& options,
                        DemoReport* report = nullptr, std::string* error = nullptr);

} // namespace demo
