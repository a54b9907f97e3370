// The readers of price files. Each takes the file's bytes and its name (for
// messages only) and adds what it reads to a PriceTable; a bad row is logged
// and skipped, or stops the reader when the log is strict. No file I/O, so a
// fuzzer can call each one directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ImportTypes.h"
#include "InputFormat.h"

namespace importer {

// One issue per file: the Yahoo-style headers (also the three-line one) and
// the Japanese header. The code comes from `code`, else from the three-line
// header's ticker, else from the file's own name: ownName when given (an
// archive's entry, whose fileName ARCHIVE:path names the archive too), else
// fileName. False when the file was rejected whole or reading stopped.
bool parseSingleIssuePrices(std::string_view bytes, const std::string& fileName,
                            std::optional<uint16_t> code, PriceTable& out, ParseLog& log,
                            std::string_view ownName = {});

// How a reader splits a file's rows over threads.
struct ReadParts {
    int threads = 0;   // 0: two for a large file (unless the log is strict), else one
    int partsRead = 0; // after reading: 2 when two halves were read at once and kept, else 1
};

// Many issues per file: Date,Code,O,H,L,C,... and the longer Date,Code,Open,...
// (five-digit codes, raw prices, the adjustment factor on the ex-date).
// The rows come out the same however many parts they were read in.
bool parseManyIssuePrices(std::string_view bytes, const std::string& fileName, PriceTable& out,
                          ParseLog& log, ReadParts* parts = nullptr);

// <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,... rows; only daily rows (<PER> "D") count.
bool parseTickerRows(std::string_view bytes, const std::string& fileName, PriceTable& out, ParseLog& log);

// Code,Date,Ratio: "1:2" or 2 for a split into two, "10:1" or 0.1 for a
// consolidation of ten into one.
bool parseSplits(std::string_view bytes, const std::string& fileName, PriceTable& out, ParseLog& log);

// Whether a format's prices are already brought back across splits.
bool isSplitAdjusted(InputFormat format);

} // namespace importer
