// Which rows a ranking keeps: rows of one kind (a new high, a limit move, an
// ex-rights day) or rows beyond a threshold (volume ratio, rise or fall rate).
// Thresholds are whole hundredths, so every comparison is exact.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "rows/RankColumn.h"

namespace rows {

enum class FilterKind : int {
    None = 0,
    NewHigh = 1,
    NewLow = 2,
    LimitUp = 3,
    LimitDown = 4,
    ExRights = 5,
    VolumeSurge = 6, // volume / previous volume >= limit / 100
    Rise = 7,        // rate >= limit / 100 percent
    Fall = 8,        // rate <= -limit / 100 percent
};
constexpr int kLastFilterKind = 8;

class RowFilter {
public:
    RowFilter() = default; // every row
    // A limit below 0 takes the kind's default (2.00 for the volume ratio,
    // 5.00 % for the rates); kinds without a threshold ignore it.
    explicit RowFilter(FilterKind kind, int64_t limit = -1);

    bool active() const { return kind_ != FilterKind::None; }
    FilterKind kind() const { return kind_; }
    int64_t limit() const { return limit_; }
    bool hasThreshold() const;

    // Whether `row` is kept; a row without a code never is.
    bool admits(const CellReader& cells, int row) const;

    // "KIND" or "KIND:THRESHOLD" as the row tool takes it ("volume:3",
    // "rise:7.5"); none with an error text for anything else.
    static std::optional<RowFilter> parse(const QString& text, QString* error);
    // The kind's name for the row tool ("high", "limit-up", "volume").
    static const char* kindName(FilterKind kind);
    // What the caption shows ("年初来高値更新", "騰落率 +5.00%以上").
    QString describe() const;

private:
    FilterKind kind_ = FilterKind::None;
    int64_t limit_ = 0;
};

} // namespace rows
