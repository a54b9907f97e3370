/*
 * Loads one issue for the chart through the bound market-data procedures and reports the outcome
 * as a status together with a ChartIssue. The constructor reads the start-up tables once, and load
 * reads them again when suite::renewStore returns true. load then takes one of two paths: codes
 * 1281..1300 go through the user-input series, and other codes go through the index record. After
 * that it reads the asked period's bars, the day bars, the date table and the name, and computes
 * the marks. loadMessage turns a status other than Loaded into the text the window shows.
 */
#include "chart/ChartSource.h"

#include <algorithm>
#include <cstring>

#include "market/MarketFiles.h"
#include "suite/Cp932.h"
#include "suite/StoreHolds.h"

namespace chart {

namespace {

// This range is inclusive: codes 1281 to 1300 are read with GetUserInputDataEx instead of an index
// record.
constexpr int kFirstUserSeries = 1281;
constexpr int kLastUserSeries = 1300;
// A user-input series has no index record: no unit and no price scale.
constexpr quor::IndexRecord kUserSeriesIndex{0, '0', 0, 7, 255, {0, 0}};

// Only the day period uses kDayBars; week and month both cap their count at kWeekBars.
int barCapacity(uint8_t barPeriod) { return barPeriod == 1 ? quor::kDayBars : quor::kWeekBars; }

} // namespace

// Loaded leaves the switch and returns an empty string.
QString loadMessage(LoadStatus status, uint16_t code, uint8_t barPeriod)
{
    const QString codeText = codeTitle(code);
    switch (status) {
    case LoadStatus::NoData:
        return QStringLiteral("この銘柄にはチャートを表示するデータがありません。");
    case LoadStatus::UnknownCode:
        return QStringLiteral("銘柄コード %1 のデータはありません。").arg(codeText);
    case LoadStatus::NoBars:
        return QStringLiteral("銘柄コード %1 の%2はありません。").arg(codeText, periodName(barPeriod));
    case LoadStatus::Loaded:
        break;
    }
    return {};
}

ChartSource::ChartSource(const suite::MarketDataProcedures& procedures, const QString& dataRoot)
    : procedures_(procedures), dataRoot_(dataRoot)
{
    readTables();
}

void ChartSource::readTables()
{
    // A fresh StartupTables replaces the old one, so tables reread after a store renewal start
    // from freshly constructed values rather than the previous store's.
    tables_ = std::make_unique<market::StartupTables>();
    procedures_.GetRegulateCodeEx(&tables_->priceLimits);
    if (!dataRoot_.isEmpty()) // without a data folder no issue uses the second band set
        market::LoadMarketTables(dataRoot_, tables_->markets);
    auto attributes = std::make_unique<quor::WideAttributeRecord>();
    // The attributes are copied only when the call returns 0; otherwise the new table keeps what
    // StartupTables' construction gave it.
    if (procedures_.GetZokuseiDataWide(attributes.get()) == 0)
        std::copy(std::begin(attributes->Attributes), std::end(attributes->Attributes), tables_->attributes.begin());
}

LoadResult ChartSource::load(uint16_t code, uint8_t barPeriod)
{
    // The store is renewed before anything is read, so this load already sees the new store and
    // its tables.
    if (suite::renewStore(procedures_))
        readTables();

    LoadResult result;
    result.issue.code = code;
    result.issue.barPeriod = barPeriod;
    // Code 0 and codes that are not held both end as NoData, before any per-issue procedure is
    // called.
    if (code == 0 || !quor::isHeldCode(code)) {
        result.status = LoadStatus::NoData;
        return result;
    }

    // One buffer of kDayBars records serves every period; it is trimmed to count once the bars are
    // read.
    std::vector<quor::BarRecord> bars(static_cast<size_t>(quor::kDayBars));
    std::vector<quor::BarRecord> dayBars;
    int count = 0;
    quor::IndexRecord index{};
    if (code >= kFirstUserSeries && code <= kLastUserSeries) {
        auto record = std::make_unique<quor::UserSeriesRecord>();
        if (procedures_.GetUserInputDataEx(code, barPeriod, record.get()) != 0) {
            result.status = LoadStatus::UnknownCode;
            return result;
        }
        // The reported count is capped at the buffer's kDayBars records, so copy_n cannot run past
        // it.
        count = std::min<int>(record->Count, quor::kDayBars);
        std::copy_n(record->Bars, count, bars.begin());
        index = kUserSeriesIndex;
        // For week or month, the same record is reused to fetch the day series of the user code;
        // count was taken first, and a failed call leaves dayBars empty.
        if (barPeriod != 1 && procedures_.GetUserInputDataEx(code, 1, record.get()) == 0)
            dayBars.assign(record->Bars, record->Bars + std::min<int>(record->Count, quor::kDayBars));
    } else {
        // A failed lookup or a DataNo below 1 both mean the store has no such issue.
        if (procedures_.GetIndexData(code, &index) != 0 || index.DataNo < 1) {
            result.status = LoadStatus::UnknownCode;
            return result;
        }
        // Period 2 selects week bars, 3 selects month bars, and any other value selects day bars.
        const quor::GetBarsProc read = barPeriod == 2   ? procedures_.GetWeekKabuDataEx
                                       : barPeriod == 3 ? procedures_.GetMonthKabuDataEx
                                                        : procedures_.GetDayKabuDataEx;
        uint16_t n = 0;
        // A failed read counts as zero bars, which later ends as NoBars rather than an error of
        // its own.
        if (read(index.DataNo, bars.data(), &n) != 0)
            n = 0;
        count = std::min<int>(n, barCapacity(barPeriod));
        // Week and month charts still need the day series for the marks; a failed day read leaves
        // it empty.
        if (barPeriod != 1) {
            dayBars.resize(size_t(quor::kDayBars));
            uint16_t days = 0;
            if (procedures_.GetDayKabuDataEx(index.DataNo, dayBars.data(), &days) != 0)
                days = 0;
            dayBars.resize(std::min<size_t>(days, quor::kDayBars));
        }
    }
    if (count < 1) {
        result.status = LoadStatus::NoBars;
        return result;
    }
    bars.resize(size_t(count));
    // For day charts the marks' day series is the chart's own bars.
    if (barPeriod == 1)
        dayBars = bars;

    quor::DateTableRecord dates{};
    procedures_.GetKabuDateEx(&dates);
    std::copy(std::begin(dates.Dates), std::end(dates.Dates), tables_->dates.Dates.begin());

    // 21 zeroed bytes hold a name of up to 20 bytes; qstrnlen stops at 20, so an unterminated name
    // stays bounded.
    char name[21] = {};
    procedures_.GetMeigaraName(code, name);
    ChartIssue& issue = result.issue;
    issue.name = suite::fromCp932(QByteArray(name, int(qstrnlen(name, 20)))).trimmed();
    issue.market = marketName(code, tables_->attributes[code]);
    // The period's date row lines up with the bars index by index, so its first count entries are
    // the bars' dates.
    const int32_t* periodDates = rows::periodDates(tables_->dates, barPeriod);
    issue.dates.assign(periodDates, periodDates + count);
    issue.bars = std::move(bars);
    const rows::RowTables rowTables{tables_->dates, tables_->attributes, tables_->priceLimits,
                                    tables_->markets.TentouTable};
    // The period bars and the day bars go in as separate series; dayBars may be empty, and then
    // the marks get no day data.
    issue.marks = computeMarks(code, index, barPeriod, rows::BarSeries{issue.bars.data(), count},
                               rows::BarSeries{dayBars.data(), int(dayBars.size())}, rowTables);
    result.status = LoadStatus::Loaded;
    return result;
}

} // namespace chart
