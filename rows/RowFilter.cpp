/*
 * Decides which rows a ranking keeps and converts filters to and from the row tool's
 * "kind[:threshold]" text. A filter holds its kind and a limit in whole hundredths; the
 * constructor fills in the default and zeroes the limit of kinds that have no threshold. admits
 * reads a row's cells through the CellReader. A row is rejected outright when its code cell does
 * not parse; otherwise it is compared against marker cells 15..17, the volume ratio, or the rise
 * rate. parse matches the text against the names from kindName, and describe gives the caption
 * text.
 */
#include "rows/RowFilter.h"

#include "rows/CellTexts.h"
#include "rows/RiseRate.h"

#include <QStringList>

namespace rows {

namespace {

int64_t defaultLimit(FilterKind kind)
{
    switch (kind) {
    case FilterKind::VolumeSurge:
        return 200;
    case FilterKind::Rise:
    case FilterKind::Fall:
        return 500;
    default:
        return 0;
    }
}

// "7.5" as 750; at most two decimals, no sign, no exponent.
std::optional<int64_t> hundredthsOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // Text such as ".5", "1.2.3", or an integer part over 9 digits is rejected; the 9-digit cap
    // keeps the multiplication by 100 well inside int64.
    if (parts.size() > 2 || parts[0].isEmpty() || parts[0].size() > 9)
        return std::nullopt;
    const auto digitsOnly = [](const QString& s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    if (!digitsOnly(parts[0]))
        return std::nullopt;
    int64_t value = parts[0].toLongLong() * 100;
    if (parts.size() == 2) {
        const QString& decimals = parts[1];
        if (decimals.isEmpty() || decimals.size() > 2 || !digitsOnly(decimals))
            return std::nullopt;
        // One decimal counts as tenths: "7.5" is 700 + 50 = 750, and "7.05" is 705. A trailing
        // "7." has empty decimals and is rejected.
        value += decimals.size() == 1 ? decimals.toLongLong() * 10 : decimals.toLongLong();
    }
    return value;
}

QString hundredthsText(int64_t v)
{
    // 750 gives "7.50", and 300 gives "3.00".
    return QStringLiteral("%1.%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

RowFilter::RowFilter(FilterKind kind, int64_t limit)
    : kind_(kind), limit_(limit < 0 ? defaultLimit(kind) : limit)
{
    // Kinds without a threshold always hold limit 0, so limit() is meaningful only for
    // VolumeSurge, Rise and Fall.
    if (!hasThreshold())
        limit_ = 0;
}

bool RowFilter::hasThreshold() const
{
    return kind_ == FilterKind::VolumeSurge || kind_ == FilterKind::Rise || kind_ == FilterKind::Fall;
}

bool RowFilter::admits(const CellReader& cells, int row) const
{
    // Cell 4 must hold a code, which drops header and empty rows even when no kind is set.
    if (cellCode(cells(4, row)) < 0)
        return false;
    switch (kind_) {
    case FilterKind::None:
        return true;
    case FilterKind::NewHigh:
        return cells(15, row) == "1";
    case FilterKind::NewLow:
        return cells(15, row) == "2";
    case FilterKind::LimitUp:
        return cells(16, row) == "1";
    case FilterKind::LimitDown:
        return cells(16, row) == "2";
    case FilterKind::ExRights:
        return cells(17, row) == "3";
    case FilterKind::VolumeSurge: {
        const auto volume = cellNumber(cells(12, row));
        const auto change = cellNumber(cells(14, row));
        if (!volume || !change)
            return false;
        const int64_t previous = *volume - *change;
        // The ratio is compared by cross-multiplying. Volume 3000 with change 2000 gives previous
        // 1000, and 300000 >= 200 * 1000 passes the default 2.00. A previous volume of 0 or less
        // never passes.
        return previous > 0 && *volume * 100 >= limit_ * previous;
    }
    case FilterKind::Rise:
    case FilterKind::Fall: {
        const auto rate = riseRateHundredths(cells(10, row), cells(11, row), cells(17, row));
        if (!rate)
            return false;
        // Fall compares against the negated limit, so fall:5 keeps rates of -5.00% and below.
        return kind_ == FilterKind::Rise ? *rate >= limit_ : *rate <= -limit_;
    }
    }
    return false;
}

const char* RowFilter::kindName(FilterKind kind)
{
    switch (kind) {
    case FilterKind::NewHigh:
        return "high";
    case FilterKind::NewLow:
        return "low";
    case FilterKind::LimitUp:
        return "limit-up";
    case FilterKind::LimitDown:
        return "limit-down";
    case FilterKind::ExRights:
        return "ex-rights";
    case FilterKind::VolumeSurge:
        return "volume";
    case FilterKind::Rise:
        return "rise";
    case FilterKind::Fall:
        return "fall";
    case FilterKind::None:
        break;
    }
    return "none";
}

std::optional<RowFilter> RowFilter::parse(const QString& text, QString* error)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? text : text.left(colon);
    // The loop starts at 1, so "none" is never accepted even though kindName returns it.
    for (int k = 1; k <= kLastFilterKind; ++k) {
        const auto kind = FilterKind(k);
        if (name != QLatin1String(kindName(kind)))
            continue;
        const RowFilter plain(kind);
        if (colon < 0)
            return plain;
        // A threshold given to a kind that has none is an error rather than being ignored.
        if (!plain.hasThreshold()) {
            if (error)
                *error = QStringLiteral("--filter %1 takes no threshold").arg(name);
            return std::nullopt;
        }
        const auto limit = hundredthsOf(text.mid(colon + 1));
        if (!limit) {
            if (error)
                *error = QStringLiteral("--filter %1: the threshold %2 is no number such as 3 or 7.5")
                             .arg(name, text.mid(colon + 1));
            return std::nullopt;
        }
        return RowFilter(kind, *limit);
    }
    if (error)
        *error = QStringLiteral("--filter takes high, low, limit-up, limit-down, ex-rights, volume[:RATIO], "
                                "rise[:PERCENT] or fall[:PERCENT], not %1")
                     .arg(text);
    return std::nullopt;
}

QString RowFilter::describe() const
{
    switch (kind_) {
    case FilterKind::NewHigh:
        return QStringLiteral("年初来高値更新");
    case FilterKind::NewLow:
        return QStringLiteral("年初来安値更新");
    case FilterKind::LimitUp:
        return QStringLiteral("ストップ高");
    case FilterKind::LimitDown:
        return QStringLiteral("ストップ安");
    case FilterKind::ExRights:
        return QStringLiteral("権利落ち");
    case FilterKind::VolumeSurge:
        return QStringLiteral("出来高急増 %1倍以上").arg(hundredthsText(limit_));
    case FilterKind::Rise:
        return QStringLiteral("値上がり率 %1%以上").arg(hundredthsText(limit_));
    case FilterKind::Fall:
        return QStringLiteral("値下がり率 %1%以上").arg(hundredthsText(limit_));
    case FilterKind::None:
        break;
    }
    // Without a kind, the caption text is empty.
    return {};
}

} // namespace rows
