/*
 * Tallies rejected rows per reason and keeps a bounded list of the first problems, each with its
 * file, line and detail. A strict log stops at the first reject, while a lenient one tells its
 * caller to go on. Logs filled apart, such as one per half of a file, are joined with absorb.
 */
#include "ImportTypes.h"

#include <QDate>

namespace importer {

const char* rejectName(Reject reason)
{
    switch (reason) {
    case Reject::MissingColumn: return "missing column";
    case Reject::BadDate: return "date does not parse";
    case Reject::FutureDate: return "date in the future";
    case Reject::RepeatedDate: return "date repeated";
    case Reject::BadCode: return "code does not parse";
    case Reject::NoCode: return "no issue code for the file";
    case Reject::BadNumber: return "number does not parse";
    case Reject::HighBelowLow: return "high below low";
    case Reject::NegativeVolume: return "negative volume";
    case Reject::ShortRow: return "too few fields";
    case Reject::BadText: return "text not in the file's encoding";
    case Reject::UnknownFormat: return "unknown format";
    case Reject::Count: break;
    }
    return "?";
}

ParseLog::ParseLog(bool strict) : strict_(strict)
{
    // latestDate_ is tomorrow packed as year*10000 + month*100 + day; addDays handles month and
    // year rollovers, so the packed value is a real date.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    latestDate_ = tomorrow.year() * 10000 + tomorrow.month() * 100 + tomorrow.day();
}

bool ParseLog::reject(Reject reason, const std::string& file, int64_t line, std::string detail)
{
    // Every reject is counted even once the kept list is full, so total() still reports all of
    // them.
    ++counts_[size_t(reason)];
    if (problems_.size() < kKeptProblems)
        problems_.push_back({reason, file, line, std::move(detail)});
    if (strict_)
        stopped_ = true;
    // The return tells the caller whether to keep reading: false in strict mode, where stopped_ is
    // also set.
    return !strict_;
}

void ParseLog::absorb(const ParseLog& other, int64_t lineOffset)
{
    for (size_t r = 0; r < counts_.size(); ++r)
        counts_[r] += other.counts_[r];
    for (const Problem& p : other.problems_)
        if (problems_.size() < kKeptProblems) {
            problems_.push_back(p);
            if (p.line > 0)
                problems_.back().line += lineOffset;
        }
    skippedCodes_.insert(other.skippedCodes_.begin(), other.skippedCodes_.end());
    twoLetterCodes_.insert(other.twoLetterCodes_.begin(), other.twoLetterCodes_.end());
    stopped_ = stopped_ || other.stopped_;
}

int64_t ParseLog::total() const
{
    int64_t sum = 0;
    for (int64_t c : counts_)
        sum += c;
    return sum;
}

} // namespace importer
