#include "PriceParsers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "CsvText.h"
#include "IssueCodes.h"
#include "RowStager.h"

namespace importer {

bool isSplitAdjusted(InputFormat format)
{
    switch (format) {
    case InputFormat::YahooAdjClose:
    case InputFormat::YahooPlain:
    case InputFormat::YahooActions:
    case InputFormat::YahooThreeLine:
    case InputFormat::TickerRows:
        return true;
    default:
        return false;
    }
}

namespace {

// A file this reader does not read (ofThisReader false: another format), or
// one whose header lacks a column.
bool rejectFile(const Detected& d, bool ofThisReader, const std::string& fileName, ParseLog& log)
{
    if (!ofThisReader || d.format == InputFormat::Unknown)
        log.reject(Reject::UnknownFormat, fileName, 0, unknownFormatText(d));
    else
        log.reject(Reject::MissingColumn, fileName, 1, "no " + d.missing + " column");
    return false;
}

// A file's rows are read in two parts at once when there is this much of
// them: below it a second thread gains little.
constexpr size_t kTwoPartBytes = size_t(16) << 20;

// Where the second part of a file's rows begins (after a line's end near the
// middle), or 0 to read them in one part.
size_t secondPart(std::string_view body, const ParseLog& log, const ReadParts* parts)
{
    int threads = parts ? parts->threads : 0;
    if (threads == 0)
        threads = body.size() >= kTwoPartBytes && std::thread::hardware_concurrency() > 1 ? 2 : 1;
    // Strict reading stops at the first bad row of the file, which only one
    // pass in order knows.
    if (threads < 2 || log.strict())
        return 0;
    const size_t end = body.find('\n', body.size() / 2);
    return end == std::string_view::npos || end + 1 >= body.size() ? 0 : end + 1;
}

// The rows after the header, added to their issues also when reading stops.
// A large file's two halves are read at once, each into rows and a log of its
// own, and joined in file order: the second half's problems after the
// first's, its lines counted on from the first's. A row of the second half
// can only be judged alone unless it repeats a date its issue was given in
// the first; then the second half is read again after the first, as one
// thread would read it.
bool readRows(std::string_view bytes, const std::string& fileName, const Detected& d,
              const std::optional<uint16_t>& fixed, PriceTable& out, ParseLog& log, ReadParts* parts = nullptr)
{
    LineReader head(bytes);
    std::string_view line;
    for (int i = 0; i < d.headerLines; ++i)
        head.next(line);
    const std::string_view body = bytes.substr(std::min(head.offset(), bytes.size()));
    RowStager first(fileName, d, fixed, log);
    const size_t split = secondPart(body, log, parts);
    if (parts)
        parts->partsRead = split ? 2 : 1;
    if (!split) {
        const bool read = first.read(body, head.lineNumber());
        first.handOut(out);
        return read;
    }
    ParseLog secondLog;
    secondLog.setLatestDate(log.latestDate());
    RowStager second(fileName, d, fixed, secondLog);
    std::atomic<int64_t> secondRows{0};
    second.countInto(&secondRows);
    first.countWith(&secondRows);
    std::exception_ptr failed;
    {
        const std::jthread reader([&] {
            try {
                second.read(body.substr(split), 0);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        first.read(body.substr(0, split), head.lineNumber());
    }
    if (failed)
        std::rethrow_exception(failed);
    if (second.sharesDatesWith(first)) {
        if (parts)
            parts->partsRead = 1;
        first.countWith(nullptr);
        const bool read = first.read(body.substr(split), first.lastLine());
        first.handOut(out);
        return read;
    }
    log.absorb(secondLog, first.lastLine());
    first.handOut(out);
    second.handOut(out);
    return true;
}

} // namespace

bool parseSingleIssuePrices(std::string_view bytes, const std::string& fileName,
                            std::optional<uint16_t> code, PriceTable& out, ParseLog& log, std::string_view ownName)
{
    const Detected d = detectFormat(bytes);
    const bool single = d.format == InputFormat::YahooAdjClose || d.format == InputFormat::YahooPlain
                        || d.format == InputFormat::YahooActions || d.format == InputFormat::YahooThreeLine
                        || d.format == InputFormat::JapaneseDaily;
    if (!single || !d.missing.empty())
        return rejectFile(d, single, fileName, log);
    if (!code) {
        const std::string text =
            d.ticker.empty() ? codeTextOfFileName(ownName.empty() ? std::string_view(fileName) : ownName) : d.ticker;
        uint16_t value = 0;
        const CodeFit fit = issueCode(text, value);
        switch (fit) {
        case CodeFit::Ok:
            code = value;
            break;
        case CodeFit::Skipped:
        case CodeFit::TwoLetters:
            skipCode(log, fit, text);
            return true;
        case CodeFit::NotACode:
            log.reject(Reject::NoCode, fileName, 0, "name the issue with --code");
            return false;
        }
    }
    return readRows(bytes, fileName, d, code, out, log);
}

bool parseManyIssuePrices(std::string_view bytes, const std::string& fileName, PriceTable& out, ParseLog& log,
                          ReadParts* parts)
{
    const Detected d = detectFormat(bytes);
    const bool many = d.format == InputFormat::ManyIssuesShort || d.format == InputFormat::ManyIssuesLong;
    if (!many || !d.missing.empty())
        return rejectFile(d, many, fileName, log);
    return readRows(bytes, fileName, d, std::nullopt, out, log, parts);
}

bool parseTickerRows(std::string_view bytes, const std::string& fileName, PriceTable& out, ParseLog& log)
{
    const Detected d = detectFormat(bytes);
    if (d.format != InputFormat::TickerRows || !d.missing.empty())
        return rejectFile(d, d.format == InputFormat::TickerRows, fileName, log);
    return readRows(bytes, fileName, d, std::nullopt, out, log);
}

bool parseSplits(std::string_view bytes, const std::string& fileName, PriceTable& out, ParseLog& log)
{
    const Detected d = detectFormat(bytes);
    if (d.format != InputFormat::Splits)
        return rejectFile(d, false, fileName, log);
    const auto column = [&](const char* name) {
        for (size_t i = 0; i < d.columns.size(); ++i)
            if (d.columns[i] == name)
                return int(i);
        return -1;
    };
    const int codeColumn = column("Code"), dateColumn = column("Date"), ratioColumn = column("Ratio");
    if (codeColumn < 0 || dateColumn < 0 || ratioColumn < 0) {
        Detected missing = d;
        missing.missing = codeColumn < 0 ? "Code" : dateColumn < 0 ? "Date" : "Ratio";
        return rejectFile(missing, true, fileName, log);
    }
    const size_t last = size_t(std::max({codeColumn, dateColumn, ratioColumn}));
    LineReader lines(bytes);
    std::string_view line;
    for (int i = 0; i < d.headerLines; ++i)
        lines.next(line);
    std::vector<std::string_view> f;
    while (lines.next(line)) {
        if (trimmed(line).empty())
            continue;
        const int64_t n = lines.lineNumber();
        splitFields(line, f);
        if (f.size() <= last) {
            if (!log.reject(Reject::ShortRow, fileName, n, std::to_string(f.size()) + " fields"))
                return false;
            continue;
        }
        uint16_t code = 0;
        const std::string_view codeText = trimmed(f[size_t(codeColumn)]);
        const CodeFit fit = issueCode(codeText, code);
        if (fit == CodeFit::Skipped || fit == CodeFit::TwoLetters) {
            skipCode(log, fit, codeText);
            continue;
        }
        if (fit == CodeFit::NotACode) {
            if (!log.reject(Reject::BadCode, fileName, n, "\"" + std::string(codeText) + "\""))
                return false;
            continue;
        }
        SplitEvent split;
        if (!parseDate(f[size_t(dateColumn)], split.date)) {
            if (!log.reject(Reject::BadDate, fileName, n, std::string(trimmed(f[size_t(dateColumn)]))))
                return false;
            continue;
        }
        const std::string_view ratio = trimmed(f[size_t(ratioColumn)]);
        const size_t colon = ratio.find(':');
        double before = 1, after = 0;
        const bool ok = colon == std::string_view::npos
                            ? parseNumber(ratio, after) == NumberResult::Ok
                            : parseNumber(ratio.substr(0, colon), before) == NumberResult::Ok
                                  && parseNumber(ratio.substr(colon + 1), after) == NumberResult::Ok;
        if (!ok || before <= 0 || after <= 0) {
            if (!log.reject(Reject::BadNumber, fileName, n, "ratio \"" + std::string(ratio) + "\""))
                return false;
            continue;
        }
        split.sharesPerShare = after / before;
        out[code].splits.push_back(split);
    }
    return true;
}

} // namespace importer
