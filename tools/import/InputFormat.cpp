/*
 * Recognizes an input file's format from its first non-blank line, or for one family from the two
 * lines after it as well, and records where each price column is. Each header line is converted to
 * UTF-8, split into fields and compared, lower-cased, with the names each format uses. The first
 * column picks the family, and the other columns refine it. A header of a known family that lacks
 * a required column keeps its format, with missing naming that column. formatName and
 * unknownFormatText give the texts shown to the user.
 */
#include "InputFormat.h"

#include <algorithm>

#include "CsvText.h"

namespace importer {

const char* formatName(InputFormat format)
{
    switch (format) {
    case InputFormat::Unknown: return "unknown";
    case InputFormat::ListedIssues: return "listed issues (日付,コード,銘柄名,市場・商品区分,...)";
    case InputFormat::MarginList: return "margin list (コード,貸借信用区分)";
    case InputFormat::Splits: return "splits (Code,Date,Ratio)";
    case InputFormat::YahooAdjClose: return "daily prices, one issue (Date,Open,High,Low,Close,Adj Close,Volume)";
    case InputFormat::YahooPlain: return "daily prices, one issue (Date,Open,High,Low,Close,Volume)";
    case InputFormat::YahooActions: return "daily prices, one issue (Date,Open,High,Low,Close,Volume,Dividends,Stock Splits)";
    case InputFormat::YahooThreeLine: return "daily prices, one issue (Price/Ticker/Date header)";
    case InputFormat::JapaneseDaily: return "daily prices, one issue (日付,始値,高値,安値,終値,出来高)";
    case InputFormat::ManyIssuesShort: return "daily prices, many issues (Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor)";
    case InputFormat::ManyIssuesLong: return "daily prices, many issues (Date,Code,Open,High,Low,Close,UpperLimit,LowerLimit,Volume,TurnoverValue,AdjustmentFactor,...)";
    case InputFormat::TickerRows: return "daily prices, many issues (<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>)";
    }
    return "?";
}

namespace {

// The line goes through toUtf8 before splitting, so its names can be compared with the UTF-8
// literals used below.
std::vector<std::string> headerNames(std::string_view line)
{
    std::vector<std::string_view> fields;
    const std::string text = toUtf8(line);
    splitFields(text, fields);
    std::vector<std::string> names;
    for (std::string_view f : fields)
        names.push_back(fieldText(f));
    return names;
}

// Only ASCII A-Z change, so Japanese names and other non-ASCII bytes pass through unchanged;
// "<DATE>" becomes "<date>".
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::vector<std::string> lowered(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& name : names)
        out.push_back(lower(name));
    return out;
}

// The index of the first of names (lower-cased once by the caller) that is
// one of wanted, in any case.
int find(const std::vector<std::string>& names, std::initializer_list<const char*> wanted)
{
    std::vector<std::string> keys;
    for (const char* w : wanted)
        keys.push_back(lower(w));
    for (size_t i = 0; i < names.size(); ++i)
        for (const std::string& key : keys)
            if (names[i] == key)
                return int(i);
    return -1;
}

// The short names O, H, L, C and Vo cover the many-issues short header; a column that is not found
// stays -1.
PriceColumns priceColumns(const std::vector<std::string>& names)
{
    PriceColumns c;
    c.date = find(names, {"Date", "日付", "<DATE>"});
    c.code = find(names, {"Code", "コード", "<TICKER>"});
    c.open = find(names, {"Open", "O", "始値", "<OPEN>"});
    c.high = find(names, {"High", "H", "高値", "<HIGH>"});
    c.low = find(names, {"Low", "L", "安値", "<LOW>"});
    c.close = find(names, {"Close", "C", "終値", "<CLOSE>"});
    c.volume = find(names, {"Volume", "Vo", "出来高", "<VOL>"});
    c.factor = find(names, {"AdjFactor", "AdjustmentFactor"});
    c.splits = find(names, {"Stock Splits"});
    c.period = find(names, {"<PER>"});
    return c;
}

// The first required column the header lacks, else empty.
std::string firstMissing(const PriceColumns& c, bool needsCode)
{
    // With needsCode false the code entry is 0, never negative, so code is never reported. The
    // order decides which missing column is named: a header lacking both open and volume gives
    // "open".
    const std::pair<int, const char*> required[] = {
        {c.date, "date"}, {c.open, "open"}, {c.high, "high"}, {c.low, "low"},
        {c.close, "close"}, {c.volume, "volume"}, {needsCode ? c.code : 0, "code"}};
    for (const auto& [index, name] : required)
        if (index < 0)
            return name;
    return {};
}

} // namespace

std::string unknownFormatText(const Detected& d)
{
    // kMaxHeaderLine / 1024 gives 64, so the text reads "64 KiB".
    return d.headerTooLong ? "the header line is longer than " + std::to_string(kMaxHeaderLine / 1024) + " KiB"
                           : "the header matches no known format";
}

Detected detectFormat(std::string_view bytes)
{
    Detected d;
    LineReader lines(bytes);
    std::string_view line;
    // Blank lines before the header are skipped; if there is nothing else, the result is Unknown
    // without headerTooLong, so unknownFormatText says no format matched.
    while (lines.next(line) && trimmed(line).empty()) {
    }
    if (trimmed(line).empty())
        return d;
    // A header is a line of names; one beyond the cap is no header, and not
    // worth the time and memory of splitting it.
    const auto tooLong = [&d](std::string_view header) {
        d.headerTooLong = header.size() > kMaxHeaderLine;
        return d.headerTooLong;
    };
    if (tooLong(line))
        return d;
    d.headerLines = int(lines.lineNumber());
    d.columns = headerNames(line);
    const std::vector<std::string> names = lowered(d.columns);
    const std::string first = names.empty() ? std::string() : names[0];

    // This test runs before the JapaneseDaily one because both start with 日付; a コード column sends
    // the file here. Only the first missing listed column is kept.
    if (first == "日付" && find(names, {"コード"}) >= 0) {
        d.format = InputFormat::ListedIssues;
        for (const char* column : {"コード", "銘柄名", "市場・商品区分"})
            if (find(names, {column}) < 0 && d.missing.empty())
                d.missing = column;
        return d;
    }
    if (first == "コード" && find(names, {"貸借信用区分", "信用区分"}) >= 0) {
        d.format = InputFormat::MarginList;
        return d;
    }
    // first is lower-cased, so a header beginning "Code" matches "code"; the many-issues price
    // files begin with date and do not reach this branch.
    if (first == "code" && find(names, {"Date"}) >= 0 && find(names, {"Ratio"}) >= 0) {
        d.format = InputFormat::Splits;
        return d;
    }
    // Only the first name is checked on this line; the other names become price columns once the
    // first is renamed below.
    if (first == "price") {
        // Three header lines: the names, the ticker, "Date" and blanks.
        d.format = InputFormat::YahooThreeLine;
        std::string_view tickerLine, dateLine;
        if (!lines.next(tickerLine) || !lines.next(dateLine)) {
            d.missing = "Ticker";
            return d;
        }
        // A second or third line over the cap turns the format back to Unknown, with headerTooLong
        // set by the lambda.
        if (tooLong(tickerLine) || tooLong(dateLine)) {
            d.format = InputFormat::Unknown;
            return d;
        }
        const std::vector<std::string> tickers = headerNames(tickerLine);
        const std::vector<std::string> dates = headerNames(dateLine);
        if (tickers.empty() || lower(tickers[0]) != "ticker" || tickers.size() < 2) {
            d.missing = "Ticker";
            return d;
        }
        if (dates.empty() || lower(dates[0]) != "date") {
            d.missing = "Date";
            return d;
        }
        d.ticker = tickers[1];
        d.headerLines = int(lines.lineNumber());
        // The first column holds the row dates, but this header calls it Price; renaming it lets
        // priceColumns find the date at index 0.
        std::vector<std::string> named = names;
        named[0] = "date";
        d.prices = priceColumns(named);
        d.missing = firstMissing(d.prices, false);
        return d;
    }
    d.prices = priceColumns(names);
    if (first == "<ticker>") {
        d.format = InputFormat::TickerRows;
        d.missing = firstMissing(d.prices, true);
        return d;
    }
    if (first == "日付") {
        d.format = InputFormat::JapaneseDaily;
        d.missing = firstMissing(d.prices, false);
        return d;
    }
    if (first == "date") {
        if (d.prices.code >= 0) {
            // Only the short header has a column named O; both many-issues forms require a code
            // column.
            d.format = find(names, {"O"}) >= 0 ? InputFormat::ManyIssuesShort : InputFormat::ManyIssuesLong;
            d.missing = firstMissing(d.prices, true);
            return d;
        }
        // Adj Close is tested first, so a header that has both Adj Close and Stock Splits is taken
        // as YahooAdjClose.
        d.format = find(names, {"Adj Close"}) >= 0 ? InputFormat::YahooAdjClose
                   : d.prices.splits >= 0         ? InputFormat::YahooActions
                                                  : InputFormat::YahooPlain;
        d.missing = firstMissing(d.prices, false);
        return d;
    }
    // Any other first column gives Unknown, even though prices has already been filled in.
    return d;
}

} // namespace importer
