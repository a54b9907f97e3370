// The data service's answers: any bytes as a calendar page, a page of daily
// bars and a page of listed issues, and as an error message with a plan
// window. A row a reader keeps must be one the later steps can trust, and a
// continuation key must never be taken from a page that was refused.
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "CsvText.h"
#include "ServiceAnswers.h"
#include "quor/issuecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;

    std::vector<update::CalendarDay> calendar;
    update::PageEnd end;
    if (update::readCalendarPage(bytes, calendar, end, error)) {
        for (const update::CalendarDay& d : calendar)
            if (!importer::validDate(d.date / 10000, d.date / 100 % 100, d.date % 100))
                __builtin_trap();
    } else if (!calendar.empty() && error.empty()) {
        __builtin_trap();
    }

    update::DayBars bars;
    bars.day = 20260527;
    importer::ParseLog log;
    update::PageEnd barsEnd;
    if (update::readBarsPage(bytes, "bars", bars, log, barsEnd, error)) {
        for (const auto& [code, row] : bars.rows) {
            if (!quor::isHeldCode(code) || code <= 1300 || row.date != bars.day || !bars.seen.test(code))
                __builtin_trap();
            if (row.traded && (!(row.high >= row.low) || !std::isfinite(row.close) || row.low < 0))
                __builtin_trap();
            if (!(row.volume >= 0) || !std::isfinite(row.volume) || row.factor < 0)
                __builtin_trap();
        }
    } else if (!bars.rows.empty() || !barsEnd.paginationKey.empty()) {
        __builtin_trap();
    }

    std::map<uint16_t, importer::ListedIssue> listed;
    importer::ParseLog listLog;
    update::PageEnd listedEnd;
    if (update::readMasterPage(bytes, "master", listed, listLog, listedEnd, error))
        for (const auto& [code, issue] : listed)
            if (code != issue.code || !quor::isHeldCode(code) || code <= 1300 || issue.margin < -1 || issue.margin > 2)
                __builtin_trap();

    int32_t from = 0, to = 0;
    if (update::planWindow(update::errorMessage(bytes), from, to)
        && (!importer::validDate(from / 10000, from / 100 % 100, from % 100)
            || (to && !importer::validDate(to / 10000, to / 100 % 100, to % 100))))
        __builtin_trap();
    return 0;
}
