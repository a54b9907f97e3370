/*
 * Builds the trading calendar with its week and month groups, aligns one issue's day rows onto it,
 * and folds the aligned days into week or month bars. Calendar::build fills weekOfDay and
 * monthOfDay, which groupBars reads to find each day's group. alignDays returns the firstDay index
 * that groupBars needs to line its bars up with those maps. Prices stay in yen and volumes in
 * shares.
 */
#include "PeriodBars.h"

#include <algorithm>
#include <cmath>

#include "CivilDays.h"

namespace importer {

int64_t daySerial(int32_t ymd)
{
    // ymd/10000 is the year, the middle two digits the month and the last two the day.
    return marketfiles::daysFromCivil(ymd / 10000, ymd / 100 % 100, ymd % 100);
}

Calendar Calendar::build(std::vector<int32_t> days)
{
    Calendar c;
    c.days = std::move(days);
    int64_t lastMonday = INT64_MIN;
    for (size_t i = 0; i < c.days.size(); ++i) {
        const int32_t ymd = c.days[i];
        const int64_t serial = daySerial(ymd);
        // serial % 7 can be negative before 1970, so 7 is added before the last modulo; the extra
        // 3 counts days since Monday, e.g. serial 0 (a Thursday) gives 3, so its Monday is serial
        // -3.
        const int64_t monday = serial - ((serial % 7 + 7 + 3) % 7); // 1970-01-01 was a Thursday
        // A new week starts when the Monday changes; otherwise the week's entry moves on to this
        // day, leaving each week's last trading day. Months work the same way on YYYYMM.
        if (i == 0 || monday != lastMonday)
            c.weeks.push_back(ymd);
        else
            c.weeks.back() = ymd;
        if (i == 0 || c.days[i - 1] / 100 != ymd / 100)
            c.months.push_back(ymd);
        else
            c.months.back() = ymd;
        lastMonday = monday;
        c.weekOfDay.push_back(int(c.weeks.size()) - 1);
        c.monthOfDay.push_back(int(c.months.size()) - 1);
    }
    return c;
}

std::vector<RawBar> alignDays(std::span<const DayRow* const> rows, const std::vector<SplitEvent>& splits,
                              const std::vector<int32_t>& days, size_t& firstDay)
{
    std::vector<RawBar> out;
    size_t r = 0;
    // Leading untraded rows are skipped; when nothing traded the result is empty and firstDay is
    // left untouched.
    while (r < rows.size() && !rows[r]->traded)
        ++r;
    if (r == rows.size())
        return out;
    // If the first traded date is not a calendar day, the next later calendar day starts the bars.
    firstDay = size_t(std::lower_bound(days.begin(), days.end(), rows[r]->date) - days.begin());
    out.reserve(days.size() - firstDay);
    double previous = 0;
    bool previousAdjusted = false;
    for (size_t i = firstDay; i < days.size(); ++i) {
        const int32_t date = days[i];
        const DayRow* row = nullptr;
        // rows is walked once alongside days; rows dated between calendar days are passed over,
        // and of repeated dates the last wins.
        while (r < rows.size() && rows[r]->date <= date) {
            if (rows[r]->date == date)
                row = rows[r];
            ++r;
        }
        RawBar bar;
        bar.date = date;
        if (row && row->traded) {
            bar.open = row->open;
            bar.high = row->high;
            bar.low = row->low;
            bar.close = row->close;
            bar.volume = row->volume;
            bar.adjusted = row->adjusted;
            previous = row->close;
            previousAdjusted = row->adjusted;
        } else {
            // The previous close, as it was read (restored below with it).
            bar.open = bar.high = bar.low = bar.close = previous;
            bar.adjusted = previousAdjusted;
        }
        if (row && row->factor > 0)
            bar.factor = row->factor;
        out.push_back(bar);
    }
    // Splits named apart from the rows: on the first bar from the ex-date on,
    // unless a factor already marks that bar.
    for (const SplitEvent& split : splits) {
        const auto at = std::lower_bound(out.begin(), out.end(), split.date,
                                         [](const RawBar& b, int32_t d) { return b.date < d; });
        // A split dated on or before the first bar, after the last bar, or with a non-positive
        // ratio is dropped.
        if (at == out.end() || at == out.begin() || split.sharesPerShare <= 0)
            continue;
        // A 1:2 split has sharesPerShare 2 and gives factor 0.5.
        if (at->factor == 0)
            at->factor = 1 / split.sharesPerShare;
    }
    // Walking back in time, each ex-date multiplies the older adjusted prices
    // back (a bar without trading follows the close before it).
    double scale = 1;
    // scale holds the factors of newer bars only, so the bar carrying a factor stays as is; with
    // 0.5 there, older adjusted bars get prices doubled and volumes halved.
    for (size_t i = out.size(); i-- > 0;) {
        RawBar& b = out[i];
        // Only bars read as adjusted are scaled; store rows and traded-price rows keep their
        // values.
        if (scale != 1 && b.adjusted) {
            b.open /= scale;
            b.high /= scale;
            b.low /= scale;
            b.close /= scale;
            b.volume *= scale;
        }
        if (b.factor > 0)
            scale *= b.factor;
    }
    return out;
}

std::vector<RawBar> groupBars(const std::vector<RawBar>& days, size_t firstDay, const std::vector<int>& groupOfDay,
                              const std::vector<int32_t>& groupDates, size_t& firstGroup)
{
    std::vector<RawBar> out;
    if (days.empty())
        return out;
    // groupOfDay is indexed from the calendar's start, so every index into it is offset by
    // firstDay.
    firstGroup = size_t(groupOfDay[firstDay]);
    size_t i = 0;
    while (i < days.size()) {
        const int group = groupOfDay[firstDay + i];
        size_t end = i;
        while (end < days.size() && groupOfDay[firstDay + end] == group)
            ++end;
        RawBar bar;
        bar.date = groupDates[size_t(group)];
        double factor = 1;
        const RawBar& last = days[end - 1];
        bar.close = last.close;
        bar.high = last.high;
        bar.low = last.low;
        // Walking newest first, factor gathers adjustments of later days; a 0.5 factor on the
        // group's third day halves days one and two, and the open ends as the first day's.
        for (size_t k = end; k-- > i;) {
            const RawBar& day = days[k];
            bar.open = day.open * factor;
            bar.high = std::max(bar.high, day.high * factor);
            bar.low = std::min(bar.low, day.low * factor);
            bar.volume += day.volume;
            if (day.factor > 0)
                factor *= day.factor;
        }
        // factor stays 1 only when no day of the group had an adjustment, stored as 0 for none.
        bar.factor = factor != 1 ? factor : 0;
        out.push_back(bar);
        i = end;
    }
    return out;
}

} // namespace importer
