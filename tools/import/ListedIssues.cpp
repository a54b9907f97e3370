/*
 * Reads the listed-issues table and the margin list into maps keyed by held code. Each parser
 * first checks the detected format, finds its columns by header name, then walks the decoded text
 * with eachRow, which skips the header lines and rejects lines the decoder marked as not in the
 * file's encoding. rowCode turns each code field into a held code and decides whether a row is
 * kept, left out, or ends the parse. Every rejection goes through the log, whose refusal stops the
 * walk and makes the parser return false. A later row of the same code replaces an earlier one.
 */
#include "ListedIssues.h"

#include <algorithm>
#include <vector>

#include "CsvText.h"
#include "InputFormat.h"
#include "IssueCodes.h"
#include "MarketMap.h"

namespace importer {

namespace {

// Goes through the columns in file order and returns the first whose name equals any wanted name,
// so with both margin headers present the one further left wins; -1 when none matches.
int column(const std::vector<std::string>& names, std::initializer_list<const char*> wanted)
{
    for (size_t i = 0; i < names.size(); ++i)
        for (const char* w : wanted)
            if (names[i] == w)
                return int(i);
    return -1;
}

// Calls row(fields, line) for every row after the header; a line not in the
// file's encoding is rejected. False when the log stopped.
template <typename Row>
bool eachRow(const DecodedText& text, int headerLines, const std::string& fileName, ParseLog& log, Row row)
{
    LineReader lines(text.text);
    std::string_view line;
    for (int i = 0; i < headerLines; ++i)
        lines.next(line);
    // lower_bound needs badLines in ascending order; starting past the header lines means marks on
    // header lines are never reported, and the cursor then moves forward in step with the rising
    // line numbers.
    auto bad = std::lower_bound(text.badLines.begin(), text.badLines.end(), int64_t(headerLines) + 1);
    std::vector<std::string_view> f;
    while (lines.next(line)) {
        // Only equality is tested, so this relies on every marked line number being one the reader
        // reaches, in order.
        if (bad != text.badLines.end() && *bad == lines.lineNumber()) {
            ++bad;
            if (!log.reject(Reject::BadText, fileName, lines.lineNumber(),
                            std::string("not ") + text.encoding + " like the rest of the file"))
                return false;
            continue;
        }
        // Blank or whitespace-only lines are dropped without a log entry.
        if (trimmed(line).empty())
            continue;
        // The field vector is reused for every row to avoid a fresh allocation per line.
        splitFields(line, f);
        if (!row(f, lines.lineNumber()))
            return false;
    }
    return true;
}

// The code of a row; false (after logging) when the row is to be left out.
bool rowCode(std::string_view field, const std::string& fileName, int64_t line, uint16_t& code,
             ParseLog& log, bool& stop)
{
    // Reset first so a caller can read stop after any return.
    stop = false;
    const std::string text = fieldText(field);
    const CodeFit fit = issueCode(text, code);
    switch (fit) {
    case CodeFit::Ok:
        return true;
    case CodeFit::Skipped:
    case CodeFit::TwoLetters:
        // Skipped and two-letter codes are reported through skipCode and leave the row out without
        // ending the parse.
        skipCode(log, fit, text);
        return false;
    case CodeFit::NotACode:
        // A code that is not a code at all is rejected; stop is set only when the log will take no
        // more rejects.
        stop = !log.reject(Reject::BadCode, fileName, line, "\"" + text + "\"");
        return false;
    }
    // Reached only by a fit outside the listed cases, which leaves the row out.
    return false;
}

} // namespace

bool parseListedIssues(std::string_view bytes, const std::string& fileName,
                       std::map<uint16_t, ListedIssue>& out, ParseLog& log)
{
    const Detected d = detectFormat(bytes);
    if (d.format != InputFormat::ListedIssues) {
        log.reject(Reject::UnknownFormat, fileName, 0, "not a listed-issues table");
        return false;
    }
    if (!d.missing.empty()) {
        log.reject(Reject::MissingColumn, fileName, 1, "no " + d.missing + " column");
        return false;
    }
    const int code = column(d.columns, {"コード"}), name = column(d.columns, {"銘柄名"});
    const int market = column(d.columns, {"市場・商品区分"}), size = column(d.columns, {"規模区分"});
    const int margin = column(d.columns, {"貸借信用区分", "信用区分"});
    // The highest column index any row must reach; optional columns give -1 and never raise it.
    const size_t last = size_t(std::max({code, name, market, size, margin}));
    return eachRow(decodeText(bytes), d.headerLines, fileName, log, [&](const std::vector<std::string_view>& f, int64_t line) {
        // A row too short for every column is rejected; the log's answer decides whether the walk
        // goes on.
        if (f.size() <= last)
            return log.reject(Reject::ShortRow, fileName, line, std::to_string(f.size()) + " fields");
        ListedIssue issue;
        bool stop = false;
        // A row left out ends the parse only when rowCode set stop.
        if (!rowCode(f[size_t(code)], fileName, line, issue.code, log, stop))
            return !stop;
        issue.name = fieldText(f[size_t(name)]);
        issue.market = fieldText(f[size_t(market)]);
        if (size >= 0)
            issue.sizeClass = fieldText(f[size_t(size)]);
        // marginOf may give -1, kept here as the table not saying.
        if (margin >= 0)
            issue.margin = marginOf(fieldText(f[size_t(margin)]));
        out[issue.code] = issue;
        return true;
    });
}

bool parseMarginList(std::string_view bytes, const std::string& fileName, std::map<uint16_t, int>& out,
                     ParseLog& log)
{
    const Detected d = detectFormat(bytes);
    if (d.format != InputFormat::MarginList) {
        log.reject(Reject::UnknownFormat, fileName, 0, "not a margin list");
        return false;
    }
    const int code = column(d.columns, {"コード"});
    const int margin = column(d.columns, {"貸借信用区分", "信用区分"});
    const size_t last = size_t(std::max(code, margin));
    return eachRow(decodeText(bytes), d.headerLines, fileName, log, [&](const std::vector<std::string_view>& f, int64_t line) {
        if (f.size() <= last)
            return log.reject(Reject::ShortRow, fileName, line, std::to_string(f.size()) + " fields");
        uint16_t value = 0;
        bool stop = false;
        if (!rowCode(f[size_t(code)], fileName, line, value, log, stop))
            return !stop;
        const int m = marginOf(fieldText(f[size_t(margin)]));
        // A mark marginOf cannot read is stored as NoMargin rather than -1.
        out[value] = m < 0 ? NoMargin : m;
        return true;
    });
}

} // namespace importer
