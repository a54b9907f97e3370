#include "MarketBuild.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <span>

#include "CsvText.h"
#include "MarketMap.h"
#include "MembershipFiles.h"
#include "PeriodBars.h"
#include "RecordFit.h"
#include "StagedRows.h"
#include "quor/issuecode.h"

namespace importer {

namespace {

// The newest `capacity` bars of an issue whose first bar sits at calendar
// index first, as records newest first; bars older than the window's start
// (calendar index windowStart) are left out.
std::span<const RawBar> window(const std::vector<RawBar>& bars, size_t first, size_t windowStart)
{
    const std::span<const RawBar> all(bars);
    if (first >= windowStart)
        return all;
    const size_t skip = windowStart - first;
    return skip >= all.size() ? std::span<const RawBar>() : all.subspan(skip);
}

// An issue whose rebuilt bars begin with the calendar's first group takes
// the old store's bars before it, and its bar of that group (built from more
// days than the calendar still holds). first: index into the period's dates.
void carryOver(const std::vector<RawBar>& old, size_t carried, std::vector<RawBar>& bars, size_t& first)
{
    if (bars.empty() || old.empty() || first != carried)
        return;
    std::vector<RawBar> older;
    for (const RawBar& b : old) {
        if (b.date < bars.front().date)
            older.push_back(b);
        else if (b.date == bars.front().date)
            bars.front() = b;
    }
    if (older.size() > carried)
        older.erase(older.begin(), older.end() - long(carried));
    first -= older.size();
    bars.insert(bars.begin(), older.begin(), older.end());
}

bool byDate(const DayRow& a, const DayRow& b) { return a.date < b.date; }

// The issue's rows sorted by date (stable: of equal dates the last read
// counts), as pointers: staged rows are read where they are. The rows of a
// file of many issues lie far apart, so each is asked for a few rows ahead of
// its use.
void inOrder(const IssueSeries& series, std::vector<const DayRow*>& ordered)
{
    ordered.clear();
    ordered.reserve(series.rowCount());
    forEachRow(series, [&](const DayRow& row) { ordered.push_back(&row); });
    constexpr size_t kAhead = 16;
    bool sorted = true;
    for (size_t k = 0; k < ordered.size(); ++k) {
        if (k + kAhead < ordered.size()) {
            const char* ahead = reinterpret_cast<const char*>(ordered[k + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(DayRow) - 1);
        }
        sorted = sorted && (k == 0 || ordered[k - 1]->date <= ordered[k]->date);
    }
    if (!sorted)
        std::stable_sort(ordered.begin(), ordered.end(), [](const DayRow* a, const DayRow* b) { return byDate(*a, *b); });
}

std::vector<int32_t> newestFirst(const std::vector<int32_t>& dates, size_t capacity)
{
    std::vector<int32_t> out;
    for (size_t i = dates.size(); i-- > 0 && out.size() < capacity;)
        out.push_back(dates[i]);
    return out;
}

} // namespace

BuiltMarket buildMarket(PriceTable& prices, const std::map<uint16_t, ListedIssue>& listed,
                        const std::map<uint16_t, int>& margins, const KnownStore& knownStore)
{
    const std::map<uint16_t, KnownIssue>& known = knownStore.issues;
    BuiltMarket out;
    // Every date merged into one ascending list: a merge that adds no date
    // costs a comparison per day, not a sort of all rows. A file's staged rows
    // know their dates; an issue's held rows give theirs.
    std::vector<int32_t> allDays, issueDays, merged;
    const auto addDays = [&](const std::vector<int32_t>& dates) {
        if (std::includes(allDays.begin(), allDays.end(), dates.begin(), dates.end()))
            return;
        merged.clear();
        std::set_union(allDays.begin(), allDays.end(), dates.begin(), dates.end(), std::back_inserter(merged));
        allDays.swap(merged);
    };
    std::set<const StagedRows*> files;
    for (auto& [code, series] : prices) {
        if (!std::is_sorted(series.rows.begin(), series.rows.end(), byDate))
            std::stable_sort(series.rows.begin(), series.rows.end(), byDate);
        issueDays.clear();
        for (const DayRow& row : series.rows)
            if (issueDays.empty() || issueDays.back() != row.date)
                issueDays.push_back(row.date);
        addDays(issueDays);
        for (const StagedRun& run : series.staged)
            if (files.insert(run.rows.get()).second)
                addDays(run.rows->dates());
    }
    const Calendar calendar = Calendar::build(std::move(allDays));
    // Weeks and months the old store held before the calendar's first are kept.
    auto periodDates = [](const std::vector<int32_t>& old, const std::vector<int32_t>& rebuilt, size_t& carried) {
        std::vector<int32_t> dates;
        for (int32_t d : old)
            if (rebuilt.empty() || d < rebuilt.front())
                dates.push_back(d);
        carried = dates.size();
        dates.insert(dates.end(), rebuilt.begin(), rebuilt.end());
        return dates;
    };
    size_t carriedWeeks = 0, carriedMonths = 0;
    const std::vector<int32_t> allWeeks = periodDates(knownStore.weekDates, calendar.weeks, carriedWeeks);
    const std::vector<int32_t> allMonths = periodDates(knownStore.monthDates, calendar.months, carriedMonths);
    out.dayDates = newestFirst(calendar.days, quor::kDayBars);
    out.weekDates = newestFirst(allWeeks, quor::kWeekBars);
    out.monthDates = newestFirst(allMonths, quor::kMonthBars);
    out.dataDate = calendar.days.empty() ? 0 : calendar.days.back();
    const size_t dayStart = calendar.days.size() - out.dayDates.size();
    const size_t weekStart = allWeeks.size() - out.weekDates.size();
    const size_t monthStart = allMonths.size() - out.monthDates.size();

    std::set<uint16_t> codes;
    for (const auto& [code, series] : prices)
        codes.insert(code);
    for (const auto& [code, issue] : listed)
        codes.insert(code);
    for (const auto& [code, issue] : known)
        codes.insert(code);

    int16_t nextDataNo = 1;
    std::vector<const DayRow*> ordered;
    for (uint16_t code : codes) {
        BuiltIssue issue;
        issue.store.code = code;
        // Name and market: this import's table, else what the store knew.
        const auto l = listed.find(code);
        const auto k = known.find(code);
        int market = Small, margin = NoMargin;
        if (l != listed.end()) {
            issue.store.name = toCp932Name(l->second.name, 20);
            const MarketPlace place = marketOf(l->second.market, l->second.sizeClass);
            out.unknownMarkets += !place.known;
            market = place.market;
            margin = l->second.margin >= 0 ? l->second.margin
                     : k != known.end()    ? marginOfAttribute(k->second.attribute)
                                           : NoMargin;
        } else if (k != known.end()) {
            issue.store.name = k->second.name;
            market = marketOfAttribute(k->second.attribute);
            margin = marginOfAttribute(k->second.attribute);
        }
        if (const auto m = margins.find(code); m != margins.end())
            margin = m->second;
        issue.market = market;
        issue.margin = margin;
        issue.store.attribute = attributeOf(market, margin);

        const auto p = prices.find(code);
        size_t firstDay = 0, firstWeek = 0, firstMonth = 0;
        std::vector<RawBar> days;
        if (p != prices.end()) {
            inOrder(p->second, ordered);
            days = alignDays(ordered, p->second.splits, calendar.days, firstDay);
            // Its rows are done with: their memory serves the next issues' bars.
            std::vector<DayRow>().swap(p->second.rows);
            std::vector<StagedRun>().swap(p->second.staged);
        }
        if (!days.empty()) {
            std::vector<RawBar> weeks = groupBars(days, firstDay, calendar.weekOfDay, calendar.weeks, firstWeek);
            std::vector<RawBar> months = groupBars(days, firstDay, calendar.monthOfDay, calendar.months, firstMonth);
            firstWeek += carriedWeeks;
            firstMonth += carriedMonths;
            if (k != known.end()) {
                carryOver(k->second.weeks, carriedWeeks, weeks, firstWeek);
                carryOver(k->second.months, carriedMonths, months, firstMonth);
            }
            const std::span<const RawBar> keptDays = window(days, firstDay, dayStart);
            const std::span<const RawBar> keptWeeks = window(weeks, firstWeek, weekStart);
            const std::span<const RawBar> keptMonths = window(months, firstMonth, monthStart);
            double maxPrice = 0, maxDay = 0, maxGroup = 0;
            for (const RawBar& b : keptDays) {
                maxPrice = std::max(maxPrice, b.high);
                maxDay = std::max(maxDay, b.volume);
            }
            for (const auto* group : {&keptWeeks, &keptMonths})
                for (const RawBar& b : *group) {
                    maxPrice = std::max(maxPrice, b.high);
                    maxGroup = std::max(maxGroup, b.volume);
                }
            const RecordFit fit = chooseFit(maxPrice, maxDay, maxGroup);
            issue.store.priceScale = fit.priceScale();
            issue.store.unitExponent = uint8_t(fit.unitExponent);
            bool saturated = false;
            auto convert = [&](std::span<const RawBar> bars, bool group, std::vector<quor::BarRecord>& to) {
                to.reserve(bars.size());
                for (size_t i = bars.size(); i-- > 0;)
                    to.push_back(toRecord(bars[i], fit, group, saturated));
            };
            convert(keptDays, false, issue.days);
            convert(keptWeeks, true, issue.weeks);
            convert(keptMonths, true, issue.months);
            out.saturatedIssues += saturated;
            if (!issue.days.empty() && nextDataNo < INT16_MAX)
                issue.store.dataNo = nextDataNo++;
        }
        if (issue.store.dataNo == 0) {
            issue.days.clear();
            issue.weeks.clear();
            issue.months.clear();
        }
        out.issues.push_back(std::move(issue));
    }

    for (const char* name : marketfiles::kMembershipFiles)
        out.membership[name];
    for (const BuiltIssue& issue : out.issues) {
        const int file = membershipFileOf(issue.market);
        if (file >= 0)
            out.membership[marketfiles::kMembershipFiles[file]].push_back(issue.store.code);
        if (issue.margin != NoMargin)
            out.membership[marketfiles::kMembershipFiles[10]].push_back(issue.store.code);
    }
    // The files list their codes in code order: 130A between 1309 and 1310.
    const auto inCodeOrder = [](uint16_t a, uint16_t b) { return quor::codeOrderKey(a) < quor::codeOrderKey(b); };
    for (auto& [name, list] : out.membership) {
        std::sort(list.begin(), list.end(), inCodeOrder);
        if (list.size() > marketfiles::kMembershipLimit) {
            out.membershipLeftOut += int(list.size() - marketfiles::kMembershipLimit);
            list.resize(marketfiles::kMembershipLimit);
        }
    }
    return out;
}

} // namespace importer
