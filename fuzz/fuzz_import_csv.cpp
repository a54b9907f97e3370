// The importer's readers: any bytes through format detection and every
// reader, in lenient and strict mode. A row a reader keeps must be one the
// later steps can trust.
#include <cmath>
#include <map>
#include <string_view>

#include "CsvText.h"
#include "InputFormat.h"
#include "ListedIssues.h"
#include "PriceParsers.h"
#include "StagedRows.h"
#include "quor/issuecode.h"

namespace {

void checkRows(const importer::PriceTable& table, const importer::ParseLog& log)
{
    for (const auto& [code, series] : table) {
        if (!quor::isHeldCode(code) || code <= 1300) // an issue: never an index code
            __builtin_trap();
        for (const importer::DayRow& row : importer::rowsOf(series)) {
            const int y = row.date / 10000, m = row.date / 100 % 100, d = row.date % 100;
            if (!importer::validDate(y, m, d) || row.date > log.latestDate())
                __builtin_trap();
            if (!row.traded)
                continue;
            if (!(row.high >= row.low) || !(row.volume >= 0) || !std::isfinite(row.close))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = "7203.T.csv";
    (void)importer::detectFormat(bytes);
    for (const bool strict : {false, true}) {
        importer::PriceTable prices;
        importer::ParseLog log(strict);
        importer::parseSingleIssuePrices(bytes, name, std::nullopt, prices, log);
        importer::parseManyIssuePrices(bytes, name, prices, log);
        importer::parseTickerRows(bytes, name, prices, log);
        importer::parseSplits(bytes, name, prices, log);
        checkRows(prices, log);

        importer::ParseLog listLog(strict);
        std::map<uint16_t, importer::ListedIssue> listed;
        importer::parseListedIssues(bytes, "data_j.csv", listed, listLog);
        for (const auto& [code, issue] : listed) // no garbled text is kept
            if (!importer::isUtf8(issue.name) || !importer::isUtf8(issue.market) || !importer::isUtf8(issue.sizeClass))
                __builtin_trap();
        std::map<uint16_t, int> margins;
        importer::parseMarginList(bytes, "margin.csv", margins, listLog);
    }
    return 0;
}
