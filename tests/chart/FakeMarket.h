// A small fake market for the chart's tests, served through the bound
// procedure table: issues 7204, 8002 and 130A and an exempt issue 1302 with data, a
// calendar of weekdays up to 2024-06-14, a 1:2 split of 7204 on day position
// 500, a limit-up day (position 10) and a limit-down day (position 20) of
// 7204, and a band set that gives every price a limit width of 50.
#pragma once

#include <QDate>
#include <array>
#include <cstring>
#include <vector>

#include "quor/issuecode.h"
#include "quor/records.h"
#include "suite/BoundProcedures.h"
#include "suite/Cp932.h"

namespace fakemarket {

constexpr uint16_t kIssue = 7204;    // 1000 day bars, split, limit days
constexpr uint16_t kOther = 8002;    // 1000 day bars, no events
constexpr uint16_t kExempt = 1302;   // attribute +9: no limit marks
constexpr uint16_t kLettered = uint16_t(quor::parseIssueCode("130A").code); // 1000 day bars, no events
constexpr int kSplitAt = 500;        // day position carrying the ratio
constexpr int32_t kSplitRatio = 50000;
constexpr int kLimitUpAt = 10;
constexpr int kLimitDownAt = 20;
constexpr int kWeekBars = 200;
constexpr int kMonthBars = 48;

struct Calendar {
    std::array<int32_t, quor::kDateTableSize> dates{};
    int weeks = 0, months = 0;
};

inline int32_t yyyymmdd(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

// Newest first: 1000 weekdays, then the last weekday of each week and month.
inline const Calendar& calendar()
{
    static const Calendar c = [] {
        Calendar cal;
        QDate d(2024, 6, 14);
        std::vector<QDate> days;
        while (int(days.size()) < quor::kDayBars) {
            if (d.dayOfWeek() <= 5)
                days.push_back(d);
            d = d.addDays(-1);
        }
        for (int i = 0; i < quor::kDayBars; ++i)
            cal.dates[size_t(i)] = yyyymmdd(days[size_t(i)]);
        for (size_t i = 0; i < days.size(); ++i) {
            const bool weekEnd = i == 0 || days[i - 1].weekNumber() != days[i].weekNumber();
            const bool monthEnd = i == 0 || days[i - 1].month() != days[i].month();
            if (weekEnd && cal.weeks < quor::kWeekBars)
                cal.dates[size_t(quor::kWeekDatesStart + cal.weeks++)] = yyyymmdd(days[i]);
            if (monthEnd && cal.months < quor::kMonthBars)
                cal.dates[size_t(quor::kMonthDatesStart + cal.months++)] = yyyymmdd(days[i]);
        }
        return cal;
    }();
    return c;
}

// Day bar i (newest first) of an issue: closes move by at most 19 a day
// between 1000 and 1019, twice that before the split (still less than a limit
// move); 7204 falls by 60 on the
// limit-down day and rises by 55 on the limit-up day, and stays there.
inline quor::BarRecord dayBar(uint16_t code, int i)
{
    int close = 1000 + (i / 3) % 20;
    if (code == kIssue && i > kSplitAt)
        close *= 2;
    if (code == kIssue)
        close += (i <= kLimitDownAt ? -60 : 0) + (i <= kLimitUpAt ? 55 : 0);
    quor::BarRecord b{};
    b.Close = uint16_t(close);
    b.Open = uint16_t(close - 3);
    b.High = uint16_t(close + 10);
    b.Low = uint16_t(close - 10);
    b.Volume = uint16_t(100 + i % 50);
    if (code == kIssue && i == kSplitAt)
        b.AdjustRatio = kSplitRatio;
    return b;
}

inline std::vector<quor::BarRecord> dayBars(uint16_t code)
{
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    for (int i = 0; i < quor::kDayBars; ++i)
        bars[size_t(i)] = dayBar(code, i);
    return bars;
}

inline int16_t dataNoOf(uint16_t code)
{
    return code == kIssue ? 1 : code == kOther ? 2 : code == kExempt ? 3 : code == kLettered ? 4 : 0;
}
inline uint16_t codeOf(int16_t dataNo)
{
    return dataNo == 1 ? kIssue : dataNo == 2 ? kOther : dataNo == 3 ? kExempt : kLettered;
}

inline int32_t getIndexData(uint16_t code, quor::IndexRecord* record)
{
    std::memset(record, 0, sizeof *record);
    record->DataNo = dataNoOf(code);
    record->PriceScale = 255;
    return record->DataNo > 0 ? 0 : 104;
}

// Period bars: every n-th day bar, where n is 5 (weeks) or 21 (months).
inline int32_t periodBars(int16_t dataNo, quor::BarRecord* out, uint16_t* count, int capacity, int bars, int step)
{
    if (dataNo < 1 || dataNo > 4)
        return 104;
    const std::vector<quor::BarRecord> days = dayBars(codeOf(dataNo));
    const int n = std::min(capacity, bars);
    for (int i = 0; i < n; ++i)
        out[i] = days[size_t(std::min(quor::kDayBars - 1, i * step))];
    *count = uint16_t(n);
    return 0;
}
inline int32_t getDay(int16_t dataNo, quor::BarRecord* out, uint16_t* count)
{
    if (dataNo < 1 || dataNo > 4)
        return 104;
    const std::vector<quor::BarRecord> days = dayBars(codeOf(dataNo));
    std::copy(days.begin(), days.end(), out);
    *count = quor::kDayBars;
    return 0;
}
inline int32_t getWeek(int16_t dataNo, quor::BarRecord* out, uint16_t* count)
{
    return periodBars(dataNo, out, count, quor::kWeekBars, kWeekBars, 5);
}
inline int32_t getMonth(int16_t dataNo, quor::BarRecord* out, uint16_t* count)
{
    return periodBars(dataNo, out, count, quor::kMonthBars, kMonthBars, 21);
}
inline int32_t getUserInput(uint16_t, int32_t, quor::UserSeriesRecord*) { return 106; }
inline int32_t getName(uint16_t code, char* name)
{
    const QByteArray text = suite::cp932(code == kIssue      ? "いすゞ自動車"
                                         : code == kOther    ? "西松建設"
                                         : code == kLettered ? "新規上場"
                                                             : "試験銘柄");
    std::memset(name, 0, 20);
    std::memcpy(name, text.constData(), size_t(std::min<qsizetype>(text.size(), 20)));
    return 0;
}
inline int32_t getDates(quor::DateTableRecord* dates)
{
    std::copy(calendar().dates.begin(), calendar().dates.end(), dates->Dates);
    return 0;
}
inline int32_t getAttributes(quor::WideAttributeRecord* attributes)
{
    std::fill(std::begin(attributes->Attributes), std::end(attributes->Attributes), int8_t(1));
    attributes->Attributes[kExempt] = 9;
    return 0;
}
inline int32_t getLimits(quor::PriceLimitTable* table)
{
    std::memset(table, 0, sizeof *table);
    table->BandCount1 = 1;
    table->BandBound1[0] = 1000000;
    table->BandWidth1[0] = 50;
    return 0;
}

inline suite::MarketDataProcedures procedures()
{
    suite::MarketDataProcedures p{};
    p.GetIndexData = &getIndexData;
    p.GetDayKabuDataEx = &getDay;
    p.GetWeekKabuDataEx = &getWeek;
    p.GetMonthKabuDataEx = &getMonth;
    p.GetUserInputDataEx = &getUserInput;
    p.GetMeigaraName = &getName;
    p.GetKabuDateEx = &getDates;
    p.GetZokuseiDataWide = &getAttributes;
    p.GetRegulateCodeEx = &getLimits;
    return p;
}

} // namespace fakemarket
