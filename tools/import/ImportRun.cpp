/*
 * Runs one import, from the named paths to the written store, and fills the ImportSummary along
 * the way so the caller can print it even after a failure. The steps, in order: collect the paths,
 * create the data folder and take its writer lock, read the old store into the shared price table,
 * send each file or archive entry through format detection to its parser, build the market, and
 * hand it to putMarket. The parsers share the price table, the listed-issue and margin maps, and
 * the ParseLog. The log also reports row progress through a callback that is set around each
 * parser. Every early exit returns NothingReplaced with its reason in error.
 */
#include "ImportRun.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "ListedIssues.h"
#include "MarketBuild.h"
#include "MarketReplace.h"
#include "PriceParsers.h"
#include "XlsSheet.h"

namespace fs = std::filesystem;

namespace importer {

namespace {

// Sums the rows over all series. It is taken before and after a parser to learn how many rows that
// input added.
int64_t rowCount(const PriceTable& prices)
{
    int64_t n = 0;
    for (const auto& [code, series] : prices)
        n += int64_t(series.rowCount());
    return n;
}

} // namespace

int runImport(const ImportOptions& options, ImportSummary& summary, std::string& error)
{
    // A fresh log is built with the strict flag; readInput checks log.stopped() after each parser.
    summary.log = ParseLog(options.strict);
    ParseLog& log = summary.log;
    const std::string folder = options.dataFolder;
    // The named paths first: one that cannot be read leaves no trace, not
    // even a created folder or its lock file.
    InputList input;
    if (!collectFiles(options.paths, input, &error))
        return NothingReplaced;
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is not an error.
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return NothingReplaced;
    }
    // The lock object lives until runImport returns, so it covers everything from reading the old
    // store through writing the new one.
    WriterLock lock(folder);
    if (!lock.held()) {
        error = lock.why(folder);
        return NothingReplaced;
    }
    const std::vector<std::string>& files = input.files;
    summary.leftOut = input.leftOut;
    const auto unreadable = [&] {
        return std::count_if(summary.leftOut.begin(), summary.leftOut.end(),
                             [](const LeftOut& entry) { return entry.unreadable; });
    };
    const auto strictStop = [&] {
        error = "stopped at the first entry that could not be read (--strict); nothing was replaced";
        return NothingReplaced;
    };
    // In strict mode, any unreadable entry found while collecting the paths stops the run before
    // the store is even read.
    if (options.strict && unreadable())
        return strictStop();

    Progress progress;
    progress.totalFiles = int(files.size());
    // Progress is updated even when no callback is set, since summary.rows is taken from it.
    auto report = [&](const char* stage) {
        progress.stage = stage;
        if (options.progress)
            options.progress(progress);
    };

    // The old store first, so the new files' rows come after its rows and win.
    PriceTable prices;
    OldStore old;
    report("reading the store");
    // The old store's rows go into prices first. old tells whether a store was present and whether
    // an import wrote it, which decides between "merged" and "replaced" in the summary.
    if (!readOldStore(folder, prices, old, error))
        return NothingReplaced;
    summary.mergedOldStore = old.ours;
    summary.replacedOtherStore = old.present && !old.ours;

    std::map<uint16_t, ListedIssue> listed;
    std::map<uint16_t, int> margins;
    // Lets a run that reads only a splits file count as having read something.
    bool splitsRead = false;
    // One input (a file, or an entry of an archive) through detection and its
    // reader: name is how messages call it, ownName the file's own path (an
    // entry's path in its archive), from which a one-issue file's code comes.
    // False when --strict stops: at a bad row (log.stopped()) or at an input
    // that cannot be read.
    const auto readInput = [&](const std::string& name, std::string_view ownName, std::string_view bytes) {
        // When the input is a workbook, sheet holds its CSV text and bytes then points into it, so
        // sheet must outlive the parser call below, which it does.
        std::string sheet;
        if (isXls(bytes)) {
            std::string why;
            if (!xlsFirstSheetAsCsv(bytes, sheet, why)) {
                summary.leftOut.push_back({name, "cannot read: " + why, true});
                return !options.strict;
            }
            bytes = sheet;
        }
        const Detected d = detectFormat(bytes);
        // The input is listed even when its format is Unknown; in that case it is also rejected in
        // the log.
        summary.files.emplace_back(name, d.format);
        const int64_t before = rowCount(prices);
        const int64_t shownBefore = progress.rows;
        // The log reports rows for this input only, so shownBefore is added to them. The callback
        // captures locals by reference, which is why it is cleared right after the parser.
        log.onRows([&](int64_t rows) {
            progress.rows = shownBefore + rows;
            progress.issues = int(prices.size());
            report("reading");
        });
        switch (d.format) {
        case InputFormat::ListedIssues:
            parseListedIssues(bytes, name, listed, log);
            break;
        case InputFormat::MarginList:
            parseMarginList(bytes, name, margins, log);
            break;
        case InputFormat::Splits:
            parseSplits(bytes, name, prices, log);
            splitsRead = true;
            break;
        case InputFormat::ManyIssuesShort:
        case InputFormat::ManyIssuesLong:
            parseManyIssuePrices(bytes, name, prices, log);
            break;
        case InputFormat::TickerRows:
            parseTickerRows(bytes, name, prices, log);
            break;
        case InputFormat::Unknown:
            log.reject(Reject::UnknownFormat, name, 0, unknownFormatText(d));
            break;
        // Every remaining format is a one-issue price file. Its code comes from --code or from
        // ownName, the file's own name.
        default:
            parseSingleIssuePrices(bytes, name, options.code, prices, log, ownName);
            break;
        }
        log.onRows(nullptr);
        // Set from the table's actual growth rather than the callback's last value. The
        // listed-issue and margin readers add nothing here.
        progress.rows = shownBefore + (rowCount(prices) - before);
        progress.issues = int(prices.size());
        return !log.stopped();
    };
    // An archive's entries are named ARCHIVE:path/in/archive; what it leaves
    // out, and the archive itself when it cannot be read to its end, are
    // listed like the entries of a folder.
    const auto readArchive = [&](const std::string& file, std::string_view bytes) {
        bool go = true;
        const std::string stopped = readZipEntries(
            bytes, options.zipLimits,
            [&](const std::string& path, std::string_view entry) {
                // Each callback's result is both returned and kept in go, so the archive's outcome
                // reflects the last stop request.
                return go = readInput(file + ":" + path, path, entry);
            },
            [&](const LeftOut& entry) {
                summary.leftOut.push_back({file + ":" + entry.path, entry.why, entry.unreadable});
                return go = !(options.strict && entry.unreadable);
            });
        // A non-empty result is the reason the archive could not be read to its end; the archive
        // itself is then listed as unreadable.
        if (!stopped.empty())
            summary.leftOut.push_back({file, stopped, true});
        return go && !(options.strict && !stopped.empty());
    };
    for (const std::string& file : files) {
        InputFile bytes(file);
        if (!bytes.ok()) {
            summary.leftOut.push_back({file, "cannot read: " + bytes.why(), true});
            if (options.strict)
                return strictStop();
            // Unreadable files still advance the file count, so the bar still reaches its end.
            ++progress.files;
            continue;
        }
        const bool go = isZip(bytes.bytes()) ? readArchive(file, bytes.bytes()) : readInput(file, file, bytes.bytes());
        ++progress.files;
        report("reading");
        // Two strict stops: log.stopped() means a bad row was found; otherwise an input could not
        // be read.
        if (!go && log.stopped()) {
            error = "stopped at the first bad input (--strict); nothing was replaced";
            return NothingReplaced;
        }
        if (!go)
            return strictStop();
    }
    summary.rows = progress.rows;
    summary.listedIssues = int(listed.size());
    // Nothing usable was read, for example from a folder holding only files of unknown format, so
    // nothing is written.
    if (progress.rows == 0 && listed.empty() && margins.empty() && !splitsRead) {
        error = "no prices and no listed issues were read; nothing was replaced";
        return NothingReplaced;
    }

    report("building");
    const BuiltMarket market = buildMarket(prices, listed, margins, old.known);
    // prices is not used after building; clearing it frees the table before the write.
    prices.clear();
    summary.days = int(market.dayDates.size());
    summary.dataDate = market.dataDate;
    for (int32_t d : market.dayDates)
        summary.addedDays += summary.mergedOldStore && !old.days.count(d);
    summary.saturatedIssues = market.saturatedIssues;
    summary.unknownMarkets = market.unknownMarkets;
    summary.membershipLeftOut = market.membershipLeftOut;
    for (const BuiltIssue& issue : market.issues)
        summary.issues += issue.store.dataNo > 0;
    if (market.issues.empty()) {
        error = "no issue was read; nothing was replaced";
        return NothingReplaced;
    }

    report("writing");
    // StoreOnly returns NothingReplaced even though the store changed; storeReplaced lets
    // summaryText report that partial state.
    switch (putMarket(folder, market, error, &summary.storeNotice)) {
    case PutResult::NothingReplaced:
        return NothingReplaced;
    case PutResult::StoreOnly:
        summary.storeReplaced = true;
        error += "; the store is new but some membership files are old: run the import again";
        return NothingReplaced;
    case PutResult::Put:
        summary.storeReplaced = true;
        break;
    }
    summary.imported = true;
    report("done");
    // The count includes entries left out while reading (workbooks, archives, files), not just
    // those found while collecting.
    if (const auto left = unreadable()) {
        error = std::to_string(left) + (left == 1 ? " entry" : " entries") + " could not be read; the rest was imported";
        return ImportedWithoutSome;
    }
    return Imported;
}

} // namespace importer
