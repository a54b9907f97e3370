// A small demo market in the test's own DataRoot ($XDG_DATA_HOME/Velkora,
// which run-isolated.sh points into a fresh temporary folder); DemoStore.h
// opens and closes it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "quor/records.h"

namespace storefixture {

QString dataRoot();
QString databasePath();
// Writes the folder (DataRoot unless another is named): 200 issues, 300 trading days.
bool generateSmallMarket(uint64_t seed = 7, const QString& folder = dataRoot());

// Turns a market.db this program wrote (four-digit codes only) into the store
// the program before it wrote of the same market: schema 2, the codes as
// numbers, the table checksums over those numbers.
bool toVersion2(const QString& path);
// Further back, before the checksums: schema 1.
bool toVersion1(const QString& path);

// A small market with codes with letters, as the store writer writes it:
// these issues, three trading days, a special price-limit width for 130A.
struct SmallIssue {
    const char* code;
    int16_t dataNo; // 0: no bars
    const char* name;
    int8_t attribute;
};
constexpr SmallIssue kLetterMarket[] = {
    {"0001", 1, "INDEX ONE", 0},   {"1301", 2, "KYOKUYO", 1},  {"130A", 3, "LISTED 130A", 2},
    {"1A00", 4, "LISTED 1A00", 3}, {"9Y99", 0, "NO BARS", 4},
};
constexpr const char* kLetterMarketSpecialCode = "130A";
constexpr uint16_t kLetterMarketSpecialWidth = 7;
// The bars of one series, newest first.
std::vector<quor::BarRecord> letterMarketBars(int dataNo, int period);
bool writeLetterMarket(const QString& path);

} // namespace storefixture
