/*
 * Holds the tables a market store loads at open and the pool of reader connections its queries
 * share. The loaders of either store call the add methods row by row. Each method checks the row's
 * values against the record fields they go into, and a false result marks the row as damage.
 * Issues are kept compactly in issues_ and found through issueSlots_, a per-code table of places
 * counted from 1, which issueOf, indexRecord and name read. takeReader and giveBack move
 * connections in and out of the pool under poolMutex_, and makeReader creates one only when the
 * pool is empty.
 */
#include "MarketDatabase.h"

#include <algorithm>
#include <cstring>

#include "quor/issuecode.h"
#include "quor/quorerrors.h"

namespace quorstd {

namespace {

// A row's code: a held number, never the empty slot of a code array.
bool heldCode(int64_t code) { return code >= 0 && code < quor::kCodeSpace && quor::isHeldCode(int(code)); }

// Room in the date table for each period: 1 day, 2 week and 3 month bars, and 4 whatever follows
// the month region up to kDateTableSize. Any other period has no room, so addDate rejects it.
int periodCapacity(int64_t period)
{
    switch (period) {
    case 1: return quor::kDayBars;
    case 2: return quor::kWeekBars;
    case 3: return quor::kMonthBars;
    case 4: return quor::kDateTableSize - quor::kMonthDatesStart - quor::kMonthBars;
    default: return 0;
    }
}

// Where each period's region starts; it must agree with periodCapacity so that a pos below the
// capacity stays inside its own region.
int periodStart(int64_t period)
{
    switch (period) {
    case 1: return 0;
    case 2: return quor::kWeekDatesStart;
    case 3: return quor::kMonthDatesStart;
    default: return quor::kMonthDatesStart + quor::kMonthBars;
    }
}

} // namespace

int zeroedBars(quor::BarRecord* out, int capacity, int rc)
{
    // Clears exactly capacity records of the caller's buffer before passing rc on.
    std::memset(static_cast<void*>(out), 0, sizeof(quor::BarRecord) * size_t(capacity));
    return rc;
}

MarketDatabase::MarketDatabase()
    : issueSlots_(std::make_unique<std::array<uint16_t, quor::kCodeSpace>>()),
      dates_(std::make_unique<quor::DateTableRecord>()),
      attributes_(std::make_unique<quor::WideAttributeRecord>())
{
    // Every byte is zeroed, so dates and attributes that no row sets read as 0.
    std::memset(attributes_.get(), 0, sizeof(quor::WideAttributeRecord));
    std::memset(dates_.get(), 0, sizeof(quor::DateTableRecord));
}

MarketDatabase::~MarketDatabase() = default;

int MarketDatabase::takeReader(ReaderPtr& reader) const
{
    // reader stays null unless a connection is handed out.
    reader.reset();
    {
        // The lock covers only the pool; makeReader runs outside it, so a slow new connection
        // doesn't hold up other threads.
        std::lock_guard lock(poolMutex_);
        if (!pool_.empty()) {
            reader = std::move(pool_.back());
            pool_.pop_back();
            return quor::Ok;
        }
    }
    return makeReader(reader);
}

void MarketDatabase::giveBack(ReaderPtr reader) const
{
    std::lock_guard lock(poolMutex_);
    // Null readers and those beyond poolLimit_ are destroyed when the parameter leaves scope,
    // which closes their connection.
    if (reader && pool_.size() < poolLimit_)
        pool_.push_back(std::move(reader));
}

void MarketDatabase::closeReaders()
{
    std::lock_guard lock(poolMutex_);
    // Destroys the idle connections only; readers already taken are not in the pool.
    pool_.clear();
}

bool MarketDatabase::addIssue(int64_t code, int64_t dataNo, const void* name, int nameBytes, int64_t attribute,
                              int64_t unitExponent, int64_t unitDigit, int64_t priceScale)
{
    // Each range matches the field the value lands in: DataNo is an int16_t, the attribute an
    // int8_t, and the unit and scale fields one byte each.
    if (!heldCode(code) || dataNo < 0 || dataNo > INT16_MAX || attribute < INT8_MIN
        || attribute > INT8_MAX || unitExponent < 0 || unitExponent > 255 || unitDigit < 0 || unitDigit > 255
        || priceScale < 0 || priceScale > 255)
        return false;
    uint16_t& slot = (*issueSlots_)[size_t(code)];
    // Slot 0 means no issue, so a new issue's slot is its place plus one; the third issue added
    // gets slot 3 and lives in issues_[2]. A second row for the same code updates that issue in
    // place.
    if (slot == 0) {
        issues_.emplace_back();
        slot = uint16_t(issues_.size()); // at most one issue per held code: fits
    }
    Issue& issue = issues_[slot - 1u];
    issue.index.DataNo = int16_t(dataNo);
    issue.index.UnitDigit = char(unitDigit);
    issue.index.UnitExponent = uint8_t(unitExponent);
    issue.index.PriceScale = uint8_t(priceScale);
    // Up to 20 name bytes are written over the start of the stored name; a null name or a
    // nonpositive length leaves it untouched.
    const int bytes = std::min(nameBytes, 20);
    if (name && bytes > 0)
        std::memcpy(issue.name.data(), name, size_t(bytes));
    attributes_->Attributes[code] = int8_t(attribute);
    // DataNo 0 is never marked, so dataNoKnown reports it as owned by no issue; the vector grows
    // to the highest DataNo seen.
    if (dataNo >= 1) {
        if (dataNoKnown_.size() <= size_t(dataNo))
            dataNoKnown_.resize(size_t(dataNo) + 1, 0);
        dataNoKnown_[size_t(dataNo)] = 1;
    }
    return true;
}

bool MarketDatabase::addDate(int64_t period, int64_t pos, int64_t date)
{
    // The period is checked through periodCapacity, which is 0 for an unknown period.
    if (pos < 0 || pos >= periodCapacity(period) || date < 0 || date > INT32_MAX)
        return false;
    dates_->Dates[periodStart(period) + pos] = int32_t(date);
    return true;
}

bool MarketDatabase::addBand(int64_t set, int64_t pos, int64_t bound, int64_t width)
{
    // There are two sets of 30 bands each.
    if ((set != 1 && set != 2) || pos < 0 || pos >= 30 || bound < INT32_MIN || bound > INT32_MAX
        || width < INT32_MIN || width > INT32_MAX)
        return false;
    if (set == 1) {
        limits_.BandBound1[pos] = int32_t(bound);
        limits_.BandWidth1[pos] = int32_t(width);
        // The count is the highest position seen plus one, so rows may arrive in any order and
        // skipped positions stay zero.
        limits_.BandCount1 = std::max<uint8_t>(limits_.BandCount1, uint8_t(pos + 1));
    } else {
        limits_.BandBound2[pos] = int32_t(bound);
        limits_.BandWidth2[pos] = int32_t(width);
        limits_.BandCount2 = std::max<uint8_t>(limits_.BandCount2, uint8_t(pos + 1));
    }
    return true;
}

bool MarketDatabase::addSpecialWidth(int64_t code, int64_t width)
{
    // At most ten special widths are kept, so an eleventh row is damage; the same code may appear
    // more than once.
    if (!heldCode(code) || width < 0 || width > UINT16_MAX || limits_.SpecialCount >= 10)
        return false;
    limits_.SpecialCode[limits_.SpecialCount] = uint16_t(code);
    limits_.SpecialWidth[limits_.SpecialCount] = uint16_t(width);
    ++limits_.SpecialCount;
    return true;
}

const MarketDatabase::Issue* MarketDatabase::issueOf(uint16_t code) const
{
    // The code is checked before it indexes issueSlots_, whose index must stay below kCodeSpace.
    if (!quor::isHeldCode(code))
        return nullptr;
    const uint16_t slot = (*issueSlots_)[code];
    return slot == 0 ? nullptr : &issues_[slot - 1u];
}

int MarketDatabase::indexRecord(uint16_t code, quor::IndexRecord& record) const
{
    record = {};
    const Issue* issue = issueOf(code);
    if (!issue)
        return quor::ErrUnknownCode;
    record = issue->index;
    return quor::Ok;
}

int MarketDatabase::name(uint16_t code, char* buffer20) const
{
    // The buffer is cleared first so an unknown code returns an empty name; a stored name that
    // uses all 20 bytes comes back with no zero terminator.
    std::memset(buffer20, 0, 20);
    const Issue* issue = issueOf(code);
    if (!issue)
        return quor::ErrUnknownCode;
    std::memcpy(buffer20, issue->name.data(), 20);
    return quor::Ok;
}

} // namespace quorstd
