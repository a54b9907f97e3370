#include "PriceParsers.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CsvText.h"
#include "IssueCodes.h"
#include "LargeArray.h"
#include "PeriodBars.h"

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

// The dates one file gave an issue: a bit per day over the span seen so far,
// so a file of any order (newest first, issues interleaved) is checked at the
// cost of a few bytes per issue.
class DaySet {
public:
    // False when the date was there already.
    bool insert(int32_t ymd)
    {
        const int64_t day = daySerial(ymd) - kFirstDay;
        const int64_t word = day / 64;
        if (words_.empty()) {
            firstWord_ = word;
            words_.assign(1, 0);
        } else if (word < firstWord_) {
            words_.insert(words_.begin(), size_t(firstWord_ - word), 0);
            firstWord_ = word;
        } else if (word - firstWord_ >= int64_t(words_.size())) {
            words_.resize(size_t(word - firstWord_ + 1), 0);
        }
        uint64_t& bits = words_[size_t(word - firstWord_)];
        const uint64_t bit = uint64_t(1) << (day % 64);
        const bool fresh = (bits & bit) == 0;
        bits |= bit;
        return fresh;
    }

private:
    static inline const int64_t kFirstDay = daySerial(19000101); // no date parses before it
    std::vector<uint64_t> words_;
    int64_t firstWord_ = 0;
};

// An issue a file names: where its rows go, and the dates they had.
struct FileIssue {
    IssueSeries* series = nullptr;
    uint16_t code = 0;
    DaySet days;
    size_t rows = 0; // kept from this file
};

// The rows a file gives, in the file's order, with the code of each. A file
// of many issues interleaves them, and appending each row to its issue's own
// array as it is read would touch a far place of memory per row; the rows
// are collected in one run and handed to their issues at the end.
class StagedRows {
public:
    void add(FileIssue& issue, const DayRow& row)
    {
        codes_.push_back(issue.code);
        rows_.push_back(row);
        ++issue.rows;
    }
    // Appends each issue's rows to its series, in the order the file gave them.
    void handOut(std::vector<std::unique_ptr<FileIssue>>& byCode) const
    {
        // Each issue's rows as positions in the file's order (a counting sort).
        std::vector<size_t> next(byCode.size(), 0);
        size_t total = 0;
        for (size_t code = 0; code < byCode.size(); ++code)
            if (byCode[code]) {
                next[code] = total;
                total += byCode[code]->rows;
            }
        std::vector<size_t> order(codes_.size());
        for (size_t i = 0; i < codes_.size(); ++i)
            order[next[codes_[i]]++] = i;
        const size_t* position = order.data();
        for (const std::unique_ptr<FileIssue>& issue : byCode) {
            if (!issue || issue->rows == 0)
                continue;
            std::vector<DayRow>& to = issue->series->rows;
            to.reserve(to.size() + issue->rows);
            populate(to.data() + to.size(), to.data() + to.capacity());
            for (size_t k = 0; k < issue->rows; ++k)
                to.push_back(rows_[*position++]);
        }
    }

private:
    LargeArray<uint16_t> codes_;
    LargeArray<DayRow> rows_;
};

// Reads the rows after the header into staged. fixed: the one issue of the
// file, else the code column names each row's issue.
bool stageRows(std::string_view bytes, const std::string& fileName, const Detected& d,
               const std::optional<uint16_t>& fixed, PriceTable& out, ParseLog& log,
               std::vector<std::unique_ptr<FileIssue>>& byCode, StagedRows& staged)
{
    const PriceColumns& c = d.prices;
    const int last = std::max({c.date, c.code, c.open, c.high, c.low, c.close, c.volume, c.factor,
                               c.splits, c.period});
    const bool adjusted = isSplitAdjusted(d.format);
    auto issueOf = [&](uint16_t code) {
        // Sized by the largest code seen, so a file of four-digit codes (or
        // of one issue) keeps its tables small.
        if (code >= byCode.size())
            byCode.resize(size_t(code) + 1);
        std::unique_ptr<FileIssue>& issue = byCode[code];
        if (!issue) {
            issue = std::make_unique<FileIssue>();
            issue->series = &out[code];
            issue->code = code;
        }
        return issue.get();
    };
    FileIssue* issue = fixed ? issueOf(*fixed) : nullptr;
    std::string lastCode;
    FileIssue* lastIssue = nullptr;
    bool lastSkipped = false;

    LineReader lines(bytes);
    std::string_view line;
    for (int i = 0; i < d.headerLines; ++i)
        lines.next(line);
    std::vector<std::string_view> f;
    f.reserve(16);
    int64_t kept = 0;
    while (lines.next(line)) {
        if (trimmed(line).empty())
            continue;
        const int64_t n = lines.lineNumber();
        splitFields(line, f);
        if (int(f.size()) <= last) {
            if (!log.reject(Reject::ShortRow, fileName, n, std::to_string(f.size()) + " fields"))
                return false;
            continue;
        }
        if (c.period >= 0 && trimmed(f[size_t(c.period)]) != "D")
            continue;
        if (!fixed) {
            const std::string_view text = trimmed(f[size_t(c.code)]);
            if (text != lastCode || lastCode.empty()) {
                lastCode.assign(text);
                uint16_t code = 0;
                const CodeFit fit = issueCode(text, code);
                switch (fit) {
                case CodeFit::Ok:
                    lastIssue = issueOf(code);
                    lastSkipped = false;
                    break;
                case CodeFit::Skipped:
                case CodeFit::TwoLetters:
                    lastIssue = nullptr;
                    lastSkipped = true;
                    skipCode(log, fit, text);
                    break;
                case CodeFit::NotACode:
                    lastCode.clear();
                    if (!log.reject(Reject::BadCode, fileName, n, "\"" + std::string(text) + "\""))
                        return false;
                    continue;
                }
            }
            if (lastSkipped)
                continue;
            issue = lastIssue;
        }
        DayRow row;
        row.adjusted = adjusted;
        if (!parseDate(f[size_t(c.date)], row.date)) {
            if (!log.reject(Reject::BadDate, fileName, n, "\"" + std::string(trimmed(f[size_t(c.date)])) + "\""))
                return false;
            continue;
        }
        if (row.date > log.latestDate()) {
            if (!log.reject(Reject::FutureDate, fileName, n,
                            isoDate(row.date) + " is after " + isoDate(log.latestDate())))
                return false;
            continue;
        }
        double* prices[] = {&row.open, &row.high, &row.low, &row.close};
        const int columns[] = {c.open, c.high, c.low, c.close};
        int empty = 0;
        bool bad = false;
        for (int k = 0; k < 4; ++k) {
            const NumberResult r = parseNumber(f[size_t(columns[k])], *prices[k]);
            empty += r == NumberResult::Empty;
            bad = bad || r == NumberResult::Bad;
        }
        const NumberResult volume = parseNumber(f[size_t(c.volume)], row.volume);
        if (bad || (empty != 0 && empty != 4) || volume == NumberResult::Bad) {
            if (!log.reject(Reject::BadNumber, fileName, n, "a price or the volume"))
                return false;
            continue;
        }
        if (volume == NumberResult::Empty)
            row.volume = 0;
        if (row.volume < 0) {
            if (!log.reject(Reject::NegativeVolume, fileName, n, "volume " + std::string(trimmed(f[size_t(c.volume)]))))
                return false;
            continue;
        }
        // A day listed without prices (or with all of them 0) had no trading.
        row.traded = empty == 0 && !(row.open == 0 && row.high == 0 && row.low == 0 && row.close == 0);
        if (row.open < 0 || row.high < 0 || row.low < 0 || row.close < 0) {
            if (!log.reject(Reject::BadNumber, fileName, n, "a negative price"))
                return false;
            continue;
        }
        if (row.traded && row.high < row.low) {
            if (!log.reject(Reject::HighBelowLow, fileName, n, std::string(trimmed(f[size_t(c.high)])) + " < " + std::string(trimmed(f[size_t(c.low)]))))
                return false;
            continue;
        }
        if (c.factor >= 0) {
            double factor = 0;
            if (parseNumber(f[size_t(c.factor)], factor) == NumberResult::Ok && factor > 0 && factor != 1)
                row.factor = factor;
        }
        // Of two rows of one day the file's first counts: which one is right
        // cannot be known, and a later row replacing an earlier one unseen
        // would hide the fault.
        if (!issue->days.insert(row.date)) {
            if (!log.reject(Reject::RepeatedDate, fileName, n,
                            isoDate(row.date) + " again; the first row of the day counts"))
                return false;
            continue;
        }
        if (c.splits >= 0) {
            double split = 0;
            if (parseNumber(f[size_t(c.splits)], split) == NumberResult::Ok && split > 0 && split != 1)
                issue->series->splits.push_back({row.date, split});
        }
        staged.add(*issue, row);
        if ((++kept & 0xFFFF) == 0)
            log.rowsRead(kept);
    }
    return true;
}

// The rows after the header, added to their issues also when reading stops.
bool readRows(std::string_view bytes, const std::string& fileName, const Detected& d,
              const std::optional<uint16_t>& fixed, PriceTable& out, ParseLog& log)
{
    std::vector<std::unique_ptr<FileIssue>> byCode;
    StagedRows staged;
    const bool read = stageRows(bytes, fileName, d, fixed, out, log, byCode, staged);
    staged.handOut(byCode);
    return read;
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

bool parseManyIssuePrices(std::string_view bytes, const std::string& fileName, PriceTable& out, ParseLog& log)
{
    const Detected d = detectFormat(bytes);
    const bool many = d.format == InputFormat::ManyIssuesShort || d.format == InputFormat::ManyIssuesLong;
    if (!many || !d.missing.empty())
        return rejectFile(d, many, fileName, log);
    return readRows(bytes, fileName, d, std::nullopt, out, log);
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
