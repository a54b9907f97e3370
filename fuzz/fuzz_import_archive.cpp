// The importer's containers: a .zip's entries through libarchive and an .xls's
// first sheet through libfreexl, each within its bounds, the sheet's CSV
// through the listed-issues reader.
#include <map>
#include <string>
#include <string_view>

#include "CsvText.h"
#include "ListedIssues.h"
#include "XlsSheet.h"
#include "ZipEntries.h"

// Bytes that pass both the zip and the xls check go through both readers. For a zip, each entry
// handed over must already fit the limits, so the reader has to hold to them rather than this
// callback.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (importer::isZip(bytes)) {
        importer::ZipLimits limits;
        // 1 << 20 is 1,048,576 bytes per entry and 4 << 20 is 4,194,304 bytes over all entries,
        // summed in `total` across the callbacks.
        limits.entryBytes = 1 << 20;
        limits.totalBytes = 4 << 20;
        uint64_t total = 0;
        importer::readZipEntries(
            bytes, limits,
            [&](const std::string&, std::string_view entry) {
                total += entry.size();
                if (entry.size() > limits.entryBytes || total > limits.totalBytes)
                    __builtin_trap();
                return true;
            },
            [](const importer::LeftOut&) { return true; });
    }
    if (importer::isXls(bytes)) {
        const size_t maxText = 1 << 20;
        std::string csv, why;
        // On success the CSV must fit `maxText`. On failure `why` must give a reason and `csv`
        // must stay empty, so no half sheet leaks out.
        if (importer::xlsFirstSheetAsCsv(bytes, csv, why, maxText)) {
            if (csv.size() > maxText)
                __builtin_trap();
            importer::ParseLog log;
            std::map<uint16_t, importer::ListedIssue> listed;
            importer::parseListedIssues(csv, "data_j.xls", listed, log);
            // Each issue kept from the sheet must have valid UTF-8 in its name and market.
            for (const auto& [code, issue] : listed)
                if (!importer::isUtf8(issue.name) || !importer::isUtf8(issue.market))
                    __builtin_trap();
        } else if (why.empty() || !csv.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
