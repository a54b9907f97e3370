/*
 * Turns an issue's stored bars (newest first) into the chart's bars (oldest first), scaling prices
 * and volumes by factors built from each bar's AdjustRatio, and works out the marks the chart
 * draws. Price-limit flags are judged per day by rows::PriceLimitFlag and, for week or month
 * charts, folded into the period bar each day belongs to. The year window's high and low become
 * stored positions, and the new high or low comes from the day bars alone. The rest turns codes,
 * periods, markets and prices into the texts titles show.
 */
#include "chart/ChartData.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace chart {

std::vector<double> adjustmentFactors(const std::vector<quor::BarRecord>& newestFirst)
{
    // The factor is stored before this bar's ratio is applied, so a bar's own ratio only touches
    // older bars. With ratios none, 50000, none the factors are 1, 1, 0.5. A ratio of 0 or less
    // leaves the factor as it is.
    std::vector<double> factors(newestFirst.size(), 1.0);
    double factor = 1.0;
    for (size_t i = 0; i < newestFirst.size(); ++i) {
        factors[i] = factor;
        // This bar compares with the one before it only through its ratio:
        // everything older takes it on.
        if (newestFirst[i].AdjustRatio > 0)
            factor *= newestFirst[i].AdjustRatio / 100000.0;
    }
    return factors;
}

std::vector<ChartBar> chartBars(const ChartIssue& issue, bool adjusted)
{
    const size_t n = issue.bars.size();
    const std::vector<double> factors =
        adjusted ? adjustmentFactors(issue.bars) : std::vector<double>(n, 1.0);
    std::vector<ChartBar> out(n);
    for (size_t i = 0; i < n; ++i) {
        const quor::BarRecord& b = issue.bars[i];
        const double f = factors[i];
        // Stored position i lands at chart position n - 1 - i, which reverses the order. Dates and
        // limit flags shorter than the bars read as 0 for the missing ones.
        ChartBar& c = out[n - 1 - i];
        c.date = i < issue.dates.size() ? issue.dates[i] : 0;
        c.open = b.Open * f;
        c.high = b.High * f;
        c.low = b.Low * f;
        c.close = b.Close * f;
        // Dividing by the factor keeps price times volume unchanged across an adjustment; a factor
        // of 0 or less leaves the volume as stored.
        c.volume = f > 0 ? b.Volume / f : b.Volume;
        c.adjustRatio = b.AdjustRatio;
        c.limit = i < issue.marks.limit.size() ? issue.marks.limit[i] : 0;
    }
    return out;
}

std::vector<uint8_t> dayLimitFlags(int code, uint8_t priceScale, rows::BarSeries dayBars,
                                   const quor::PriceLimitTable& limits, const market::CodeTable& tentou)
{
    // A count of 0 or less gives an empty vector.
    std::vector<uint8_t> flags(size_t(std::max(0, dayBars.count)), 0);
    // Each day judged as the list judges its latest day: against the day before.
    for (int i = 0; i + 1 < dayBars.count; ++i)
        flags[size_t(i)] = rows::PriceLimitFlag(code, rows::BarSeries{dayBars.bars + i, dayBars.count - i},
                                                priceScale, limits, tentou);
    return flags;
}

std::vector<uint8_t> periodLimitFlags(const std::vector<uint8_t>& dayFlags, const int32_t* dayDates,
                                      const int32_t* periodDates, int periodBars)
{
    std::vector<uint8_t> flags(size_t(std::max(0, periodBars)), 0);
    // p starts at the oldest period bar and only moves toward newer ones. Because the days are
    // also walked oldest first, the whole pass is linear. Both date arrays must fall as positions
    // rise, and dayDates needs an entry for every day flag.
    int p = periodBars - 1; // dates fall as positions rise; walk the days oldest first
    for (int d = int(dayFlags.size()) - 1; d >= 0; --d) {
        const int32_t date = dayDates[d];
        // p ends on the oldest period bar dated on or after the day. With period dates 20240112,
        // 20240105 and a day of 20240108, p moves from 1 to 0.
        while (p >= 0 && periodDates[p] < date)
            --p;
        if (p < 0)
            break; // newer than every period bar
        const uint8_t f = dayFlags[size_t(d)];
        // A limit-down flag always overwrites, and a limit-up flag only fills an empty bar, so 2
        // wins whatever order the days come in.
        if (f == 2 || (f == 1 && flags[size_t(p)] == 0))
            flags[size_t(p)] = f;
    }
    return flags;
}

ChartMarks computeMarks(int code, const quor::IndexRecord& index, uint8_t barPeriod, rows::BarSeries bars,
                        rows::BarSeries dayBars, const rows::RowTables& tables)
{
    ChartMarks marks;
    marks.limit.assign(size_t(std::max(0, bars.count)), 0);
    // With no bars every other mark keeps its default: -1 positions, false, 0.
    if (bars.count < 1)
        return marks;
    const int8_t attribute = tables.attributes[size_t(code)];
    if (rows::priceLimitApplies(attribute)) {
        const std::vector<uint8_t> days =
            dayLimitFlags(code, index.PriceScale, dayBars, tables.priceLimits, tables.tentou);
        if (barPeriod == 1)
            marks.limit = days;
        else
            marks.limit = periodLimitFlags(days, tables.dates.Dates.data(), rows::periodDates(tables.dates, barPeriod),
                                           bars.count);
        // The day series can be longer or shorter than the chart's bars, so the flags are cut or
        // padded with 0 to one per bar.
        marks.limit.resize(size_t(bars.count), 0);
    }

    const int32_t* dates = rows::periodDates(tables.dates, barPeriod);
    rows::YearWindow window;
    rows::scanYearWindow(bars, dates, rows::periodDateCount(barPeriod), barPeriod, nullptr, window);
    // A linear search for the date among the first bars.count period dates. It gives -1 when the
    // window's date is not one of them, and that is what ChartMarks reads as none.
    const auto positionOf = [&](int32_t date) {
        for (int i = 0; i < bars.count; ++i)
            if (dates[i] == date)
                return i;
        return -1;
    };
    marks.yearHigh = positionOf(window.PeriodHighDate);
    marks.yearLow = positionOf(window.PeriodLowDate);
    marks.yearHighLastYear = window.HighLastYear == 1;
    marks.yearLowLastYear = window.LowLastYear == 1;
    // Always judged on the day bars, whatever the chart's period.
    marks.newHighLow = rows::NewHighLowFlag(dayBars, tables.dates);
    return marks;
}

QString periodName(uint8_t barPeriod)
{
    switch (barPeriod) {
    case 2: return QStringLiteral("週足");
    case 3: return QStringLiteral("月足");
    // Any period other than 2 or 3 gets the day name.
    default: return QStringLiteral("日足");
    }
}

QString marketName(int code, int8_t attribute)
{
    // This code range wins over the attribute.
    if (code >= 1281 && code <= 1300)
        return QStringLiteral("ユーザー入力");
    // The sign of the attribute is dropped and 21 to 30 fold onto 1 to 10, so -24 and 24 both read
    // as 4. Every value outside 1 to 10 gets the last label.
    int m = std::abs(int(attribute));
    if (m >= 21 && m <= 30)
        m -= 20;
    switch (m) {
    case 1: case 2: case 3: return QStringLiteral("東証１部");
    case 4: return QStringLiteral("東証２部");
    case 5: return QStringLiteral("東証マザーズ");
    case 6: return QStringLiteral("大証");
    case 7: return QStringLiteral("ヘラクレス");
    case 8: return QStringLiteral("名証");
    case 9: return QStringLiteral("JASDAQ");
    case 10: return QStringLiteral("外国");
    default: return QStringLiteral("指数");
    }
}

QString codeTitle(int code)
{
    const quor::CodeText chars = quor::codeChars(code);
    return QString::fromLatin1(chars.data(), qsizetype(chars.size()));
}

QString chartTitle(const ChartIssue& issue)
{
    QStringList parts{codeTitle(issue.code)};
    // An empty name is left out, so no double space appears.
    if (!issue.name.isEmpty())
        parts << issue.name;
    parts << issue.market << periodName(issue.barPeriod);
    return parts.join(QLatin1Char(' '));
}

QString priceText(double value)
{
    const double whole = std::round(value);
    // Within 0.005 of a whole number shows as an integer, so 12.996 reads "13". Otherwise two
    // decimals are printed and one trailing zero is dropped: 12.50 becomes "12.5".
    if (std::abs(value - whole) < 0.005)
        return QString::number(qint64(whole));
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

} // namespace chart
