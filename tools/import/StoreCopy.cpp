/*
 * Copies a whole market store into a data folder's store, and recognises a store file by its
 * SQLite header. copyStore checks that the source is a regular file and opens it. It then takes
 * the folder's writer lock and opens a writer. Next it copies the three periods' dates, both band
 * sets and the special widths, then each issue in code order with its bars. Every write is chained
 * through ok so that the first failure stops the rest. finish() and putInPlace() run only when all
 * writes succeeded, and a failed bar read returns before either.
 */
#include "StoreCopy.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "InputFiles.h"
#include "IssueCodes.h"
#include "MarketDatabase.h"
#include "MarketReplace.h"
#include "MarketStoreWriter.h"
#include "StoreLocation.h"
#include "StoreSchema.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"

namespace importer {

namespace {

// Positions of one period's dates, up to its newest stored one.
std::vector<int32_t> periodDates(const quor::DateTableRecord& table, int start, int capacity)
{
    // Trailing zero dates are unused slots: dates a,b,c,0,0 give three. A zero before a stored
    // date is kept.
    int used = capacity;
    while (used > 0 && table.Dates[start + used - 1] == 0)
        --used;
    return std::vector<int32_t>(table.Dates + start, table.Dates + start + used);
}

// The table is packed: its fields are copied out, never pointed into.
template <class T, size_t N>
std::array<T, N> fieldOf(const quor::PriceLimitTable& table, size_t offset)
{
    std::array<T, N> values;
    // memcpy reads the packed field without forming a possibly misaligned pointer into the table.
    std::memcpy(values.data(), reinterpret_cast<const char*>(&table) + offset, sizeof(T) * N);
    return values;
}

std::vector<marketfiles::Band> bandSet(const quor::PriceLimitTable& table, size_t boundsAt, size_t widthsAt, int count)
{
    const auto bounds = fieldOf<int32_t, 30>(table, boundsAt);
    const auto widths = fieldOf<int32_t, 30>(table, widthsAt);
    std::vector<marketfiles::Band> bands;
    // The stored count is capped at the array's 30 entries; a count of zero or less gives no
    // bands.
    for (int i = 0; i < count && i < 30; ++i)
        bands.push_back({bounds[size_t(i)], widths[size_t(i)]});
    return bands;
}

} // namespace

bool isStoreFile(const std::string& path)
{
    static constexpr std::string_view kHeader("SQLite format 3\0", 16);
    // Opened as every input is: never blocking, and only a regular file.
    std::string why;
    const int fd = openRegularFile(path, why);
    if (fd < 0)
        return false;
    char header[16] = {};
    // A file shorter than 16 bytes reads short and is not taken as a store.
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    return n == ssize_t(sizeof header) && std::string_view(header, sizeof header) == kHeader;
}

bool copyStore(const std::string& sourcePath, const std::string& folder, CopySummary& summary, std::string& error)
{
    summary = CopySummary();
    summary.target = quorstd::storeLocation(folder).description;
    // SQLite opens the file as it is: a FIFO put in its place would hold it.
    if (const std::string why = whyNotRegularFile(sourcePath); !why.empty()) {
        error = "cannot read " + sourcePath + ": " + why + "; nothing was copied";
        return false;
    }
    std::shared_ptr<const quorstd::MarketDatabase> source;
    if (const int rc = quorstd::MarketDatabase::open(sourcePath, source); rc != quor::Ok) {
        error = "the store " + sourcePath + " cannot be read (error " + std::to_string(rc) + "); nothing was copied";
        return false;
    }
    // The lock is taken only after the source has opened, and it stays in scope for the rest of
    // the copy.
    WriterLock lock(folder);
    if (!lock.held()) {
        error = lock.why(folder);
        return false;
    }
    std::unique_ptr<marketfiles::MarketStoreWriter> target = marketfiles::openStoreWriter(folder, source->imported(), error);
    if (!target) {
        error += "; nothing was copied";
        return false;
    }
    const quor::DateTableRecord& dates = source->dates();
    const quor::PriceLimitTable& limits = source->priceLimits();
    bool ok = target->addDates(quorstd::PeriodDay, periodDates(dates, 0, quor::kDayBars))
              && target->addDates(quorstd::PeriodWeek, periodDates(dates, quor::kWeekDatesStart, quor::kWeekBars))
              && target->addDates(quorstd::PeriodMonth, periodDates(dates, quor::kMonthDatesStart, quor::kMonthBars))
              && target->addBands(1, bandSet(limits, offsetof(quor::PriceLimitTable, BandBound1),
                                             offsetof(quor::PriceLimitTable, BandWidth1), limits.BandCount1))
              && target->addBands(2, bandSet(limits, offsetof(quor::PriceLimitTable, BandBound2),
                                             offsetof(quor::PriceLimitTable, BandWidth2), limits.BandCount2));
    const uint16_t specials = limits.SpecialCount;
    const auto specialCodes = fieldOf<uint16_t, 10>(limits, offsetof(quor::PriceLimitTable, SpecialCode));
    const auto specialWidths = fieldOf<uint16_t, 10>(limits, offsetof(quor::PriceLimitTable, SpecialWidth));
    // At most 10 entries are copied, the size of the arrays, whatever SpecialCount claims.
    for (size_t i = 0; ok && i < specials && i < 10; ++i)
        ok = target->addSpecialWidth(specialCodes[i], specialWidths[i]);

    // One buffer is reused for every issue and period.
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    // Every held code, in code order; the empty slot of a code array is none.
    for (const uint16_t code : quor::codesInOrder()) {
        if (!ok)
            break;
        quor::IndexRecord index{};
        // Codes without an index record are left out and not counted.
        if (source->indexRecord(code, index) != quor::Ok)
            continue;
        char name[20] = {};
        source->name(code, name);
        marketfiles::StoreIssue issue;
        issue.code = code;
        issue.dataNo = index.DataNo;
        // strnlen stops at 20 when the name fills the buffer without a terminating NUL.
        issue.name.assign(name, strnlen(name, sizeof name));
        issue.attribute = source->attributes().Attributes[code];
        issue.unitExponent = index.UnitExponent;
        issue.unitDigit = index.UnitDigit;
        issue.priceScale = index.PriceScale;
        // Bars are read only for an issue with a positive DataNo; the rest are copied without bars
        // and not counted in withBars.
        if (index.DataNo > 0) {
            for (const auto& [period, capacity] :
                 {std::pair{quorstd::PeriodDay, quor::kDayBars}, std::pair{quorstd::PeriodWeek, quor::kWeekBars},
                  std::pair{quorstd::PeriodMonth, quor::kMonthBars}}) {
                uint16_t count = 0;
                const int rc = source->bars(index.DataNo, period, bars.data(), capacity, count);
                // ErrNoData counts as no bars, with count staying 0. Any other error returns
                // before finish(), so nothing is put in place.
                if (rc != quor::Ok && rc != quor::ErrNoData) {
                    error = "the bars of " + codeText(code) + " in " + sourcePath + " cannot be read (error "
                            + std::to_string(rc) + "); nothing was copied";
                    return false;
                }
                // After a failed write ok stays false, so the remaining periods are read but not
                // written, and the loop ends at the next code.
                ok = ok && target->addBars(index.DataNo, period, bars.data(), count);
            }
            ++summary.withBars;
        }
        ok = ok && target->addIssue(issue);
        ++summary.issues;
    }
    // A failure in any write, in finish() or in putInPlace() is reported with the writer's own
    // error text.
    if (!ok || !target->finish() || !target->putInPlace()) {
        error = target->error() + "; nothing was copied";
        return false;
    }
    summary.notice = target->notice();
    return true;
}

} // namespace importer
