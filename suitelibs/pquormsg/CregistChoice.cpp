/*
 * Turns the store's list directory into rows for the registration dialog and brings the caller's
 * last choice into range, without touching widgets. directoryEntries decodes each 32-byte title
 * and formats each date with suiteDateText.
 */
#include "suitelibs/pquormsg/CregistChoice.h"

#include "suitelibs/pquormsg/SuiteText.h"

#include <algorithm>
#include <cmath>

namespace quormsg {

std::vector<CregistEntry> directoryEntries(const quor::ListDirectory& directory)
{
    std::vector<CregistEntry> entries;
    // Total is capped at the array size, so a Total of 1200 reads only 1000 entries.
    const int total = std::min<int>(directory.Total, quor::kDirectoryEntries);
    for (int i = 0; i < total; ++i) {
        // Entries marked 65535 are skipped, so the result can be shorter than the total.
        if (directory.Numbers[i] == 0xFFFF)
            continue;
        entries.push_back({directory.Numbers[i], fromCp932Field(directory.Titles[i], 32),
                           suiteDateText(directory.Dates[i]), directory.Counts[i]});
    }
    return entries;
}

QString suiteDateText(double days)
{
    // Years 1 to 9999 only; NaN and infinities fail the test too.
    if (!(days > -693593.0 && days < 2958466.0))
        return {};
    // The floor keeps the fraction positive: -1.25 gives whole -2 and fraction 0.75, which is
    // 1899-12-28 18:00:00.
    const double whole = std::floor(days);
    const qint64 msecs = qint64(std::llround((days - whole) * 86400000.0));
    // UTC, so no daylight-saving shift moves the time.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime at = base.addDays(qint64(whole)).addMSecs(msecs);
    return at.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

CregistChoice initialChoice(uint16_t listNo, uint8_t mode)
{
    // listNo 0 becomes 1 and 1500 becomes 999; any mode other than 2, 0 included, becomes add (1).
    return {std::clamp<int>(listNo, kFirstListNo, kLastListNo), mode == kModeReplace ? kModeReplace : kModeAdd};
}

} // namespace quormsg
