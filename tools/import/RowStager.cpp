/*
 * Turns the lines of a price file into staged rows, checking each in turn: field count, period,
 * issue code, date, prices, volume, a repeated day, then splits. Each bad row goes to the log, and
 * read() stops with false as soon as the log's reject() returns false. Per-issue dates and splits
 * live in FileIssue records indexed by code. A slot table remembers what each code's text resolved
 * to, so repeated codes skip issueCode(). Once reading is done, handOut() indexes the shared
 * StagedRows and hands each issue its positions and splits.
 */
#include "RowStager.h"

#include <algorithm>

#include "CsvText.h"
#include "IssueCodes.h"
#include "PriceParsers.h"

namespace importer {

namespace {

// A field's text in quotes, for a message.
std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

} // namespace

// last_ is the largest column index in use, and a negative index for an absent column never raises
// it. A row needs last_ + 1 fields: with columns 0 to 6, a row of 6 fields is short.
RowStager::RowStager(const std::string& fileName, const Detected& d, std::optional<uint16_t> fixed, ParseLog& log)
    : fileName_(fileName), d_(d), fixed_(fixed), log_(log),
      last_(std::max({d.prices.date, d.prices.code, d.prices.open, d.prices.high, d.prices.low, d.prices.close,
                      d.prices.volume, d.prices.factor, d.prices.splits, d.prices.period})),
      adjusted_(isSplitAdjusted(d.format))
{
    // The record is made up front so that read() can take byCode_[*fixed_] without a check, and so
    // that handOut() gives the issue a series even when no row is kept.
    if (fixed_)
        issueOf(*fixed_);
}

RowStager::FileIssue* RowStager::issueOf(uint16_t code)
{
    // The table grows only to the code asked for. Entries are created on first use and never
    // removed, so the pointers that slots cache stay valid.
    if (code >= byCode_.size())
        byCode_.resize(size_t(code) + 1);
    std::unique_ptr<FileIssue>& issue = byCode_[code];
    if (!issue) {
        issue = std::make_unique<FileIssue>();
        issue->code = code;
    }
    return issue.get();
}

uint64_t RowStager::codeKey(std::string_view text)
{
    if (text.empty() || text.size() > 7)
        return 0;
    // The length goes in the low byte, then each byte eight bits higher: "AB" gives 2 | 'A' << 8 |
    // 'B' << 16. A non-empty text never gives 0, the mark of an empty slot.
    uint64_t key = text.size();
    for (size_t i = 0; i < text.size(); ++i)
        key |= uint64_t(uint8_t(text[i])) << (8 * (i + 1));
    return key;
}

RowStager::CodeSlot* RowStager::codeSlot(std::string_view text)
{
    const uint64_t key = codeKey(text);
    if (key == 0)
        return nullptr;
    if (codeSlots_.empty())
        codeSlots_.resize(kCodeSlots);
    // The top kCodeSlotBits of the product pick one of kCodeSlots slots. Different texts can land
    // on one slot, so read() compares keys and overwrites the slot on a miss.
    return &codeSlots_[size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kCodeSlotBits))];
}

void RowStager::reportRows()
{
    if (countInto_)
        countInto_->store(kept_, std::memory_order_relaxed);
    // The log sees this stager's rows plus the count the other stager published, so two parts of
    // one file report one total.
    log_.rowsRead(kept_ + (countWith_ ? countWith_->load(std::memory_order_relaxed) : 0));
}

bool RowStager::read(std::string_view text, int64_t linesBefore)
{
    const PriceColumns& c = d_.prices;
    FileIssue* issue = fixed_ ? byCode_[*fixed_].get() : nullptr;
    LineReader lines(text);
    std::string_view line;
    std::vector<std::string_view> f;
    f.reserve(16);
    // Every way out of the loop leaves lastLine_ at the line read last.
    struct LastLine {
        int64_t& to;
        const LineReader& lines;
        int64_t before;
        ~LastLine() { to = before + lines.lineNumber(); }
    } lastLine{lastLine_, lines, linesBefore};
    while (lines.next(line)) {
        // Blank lines are neither rejected nor counted as rows, but they still advance the line
        // number.
        if (trimmed(line).empty())
            continue;
        const int64_t n = linesBefore + lines.lineNumber();
        splitFields(line, f);
        if (int(f.size()) <= last_) {
            if (!log_.reject(Reject::ShortRow, fileName_, n, std::to_string(f.size()) + " fields"))
                return false;
            continue;
        }
        if (c.period >= 0 && trimmed(f[size_t(c.period)]) != "D")
            continue;
        if (!fixed_) {
            const std::string_view text = trimmed(f[size_t(c.code)]);
            CodeSlot* slot = codeSlot(text);
            // A hit needs an equal key, not just the same slot, since another text may have taken
            // the slot.
            if (slot && slot->key == codeKey(text)) {
                issue = slot->issue;
            } else {
                uint16_t code = 0;
                const CodeFit fit = issueCode(text, code);
                switch (fit) {
                case CodeFit::Ok:
                    issue = issueOf(code);
                    break;
                case CodeFit::Skipped:
                case CodeFit::TwoLetters:
                    issue = nullptr;
                    skipCode(log_, fit, text);
                    break;
                case CodeFit::NotACode:
                    if (!log_.reject(Reject::BadCode, fileName_, n, quoted(text)))
                        return false;
                    continue;
                }
                // Skipped codes are cached too, with a null issue, so later rows of that code drop
                // without another skipCode() call. A text that is not a code is never cached.
                if (slot)
                    *slot = {codeKey(text), issue};
            }
            if (!issue) // a code skipped
                continue;
        }
        DayRow row;
        row.adjusted = adjusted_;
        if (!parseDate(f[size_t(c.date)], row.date)) {
            if (!log_.reject(Reject::BadDate, fileName_, n, quoted(trimmed(f[size_t(c.date)]))))
                return false;
            continue;
        }
        if (row.date > log_.latestDate()) {
            if (!log_.reject(Reject::FutureDate, fileName_, n,
                             isoDate(row.date) + " is after " + isoDate(log_.latestDate())))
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
        // The four prices must be all present or all empty: open and close given with high and low
        // empty makes empty == 2, which is a BadNumber reject.
        if (bad || (empty != 0 && empty != 4) || volume == NumberResult::Bad) {
            if (!log_.reject(Reject::BadNumber, fileName_, n, "a price or the volume"))
                return false;
            continue;
        }
        if (volume == NumberResult::Empty)
            row.volume = 0;
        if (row.volume < 0) {
            if (!log_.reject(Reject::NegativeVolume, fileName_, n,
                             "volume " + std::string(trimmed(f[size_t(c.volume)]))))
                return false;
            continue;
        }
        // A day listed without prices (or with all of them 0) had no trading.
        row.traded = empty == 0 && !(row.open == 0 && row.high == 0 && row.low == 0 && row.close == 0);
        if (row.open < 0 || row.high < 0 || row.low < 0 || row.close < 0) {
            if (!log_.reject(Reject::BadNumber, fileName_, n, "a negative price"))
                return false;
            continue;
        }
        if (row.traded && row.high < row.low) {
            if (!log_.reject(Reject::HighBelowLow, fileName_, n,
                             std::string(trimmed(f[size_t(c.high)])) + " < " + std::string(trimmed(f[size_t(c.low)]))))
                return false;
            continue;
        }
        if (c.factor >= 0) {
            double factor = 0;
            // Only a positive factor other than 1 is kept; an unreadable or neutral one leaves the
            // row's default.
            if (parseNumber(f[size_t(c.factor)], factor) == NumberResult::Ok && factor > 0 && factor != 1)
                row.factor = factor;
        }
        // Of two rows of one day the file's first counts: which one is right
        // cannot be known, and a later row replacing an earlier one unseen
        // would hide the fault.
        if (!issue->days.insert(row.date)) {
            if (!log_.reject(Reject::RepeatedDate, fileName_, n,
                             isoDate(row.date) + " again; the first row of the day counts"))
                return false;
            continue;
        }
        if (c.splits >= 0) {
            double split = 0;
            // A split is recorded only once the row's date has passed every check, so a rejected
            // or repeated day adds no split.
            if (parseNumber(f[size_t(c.splits)], split) == NumberResult::Ok && split > 0 && split != 1)
                issue->splits.push_back({row.date, split});
        }
        staged_->add(issue->code, row);
        // The mask is zero once every 65536 kept rows, so progress is published at that interval
        // rather than per row.
        if ((++kept_ & 0xFFFF) == 0)
            reportRows();
    }
    return true;
}

bool RowStager::sharesDatesWith(const RowStager& other) const
{
    // Only codes that both stagers saw can overlap; a code missing from either side is passed
    // over.
    const size_t n = std::min(byCode_.size(), other.byCode_.size());
    for (size_t code = 0; code < n; ++code)
        if (byCode_[code] && other.byCode_[code] && byCode_[code]->days.meets(other.byCode_[code]->days))
            return true;
    return false;
}

void RowStager::handOut(PriceTable& out)
{
    // index() must come before positionsOf(). Each run holds the shared StagedRows, so the rows
    // outlive this stager.
    staged_->index();
    for (const std::unique_ptr<FileIssue>& issue : byCode_) {
        if (!issue)
            continue;
        // Indexing out creates the series, so an issue named in the file gets one even without
        // kept rows. Its splits are appended after any already there.
        IssueSeries& series = out[issue->code];
        series.splits.insert(series.splits.end(), issue->splits.begin(), issue->splits.end());
        const std::span<const size_t> positions = staged_->positionsOf(issue->code);
        if (!positions.empty())
            series.staged.push_back({staged_, positions});
    }
}

} // namespace importer
