// The rise and fall rate (騰落率) of a row: its change over the previous close
// in percent, read from the row's own cells, so that a window, its print and
// the row tool agree on every row, rows without trading included.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace rows {

// Where a list grid keeps the rate's text: past the three stored cells.
constexpr int kRateCell = 20;

// The rate in hundredths of a percent, halves to the even neighbour. None when
// the close or the change is no number (a dash, a blank), the previous close
// (close - change) is not above 0, or the row is ex-rights (`adjustTag` "3"):
// its change is against an adjusted close and would not compare.
std::optional<int64_t> riseRateHundredths(const QByteArray& closeCell, const QByteArray& changeCell,
                                          const QByteArray& adjustTag);

// Two decimals right-aligned in 7 ("   3.25", "  -1.20"), or "     - ".
QByteArray riseRateText(std::optional<int64_t> hundredths);

// A cell read as a whole number, blanks around it allowed, a sign in front;
// none for a dash, a blank or anything else.
std::optional<int64_t> cellNumber(const QByteArray& cell);

} // namespace rows
