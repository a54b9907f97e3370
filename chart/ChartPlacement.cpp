/*
 * Works out the chart window's first client rectangle from the list frame, the frame widths, the
 * wanted client size and the screens. It also reads the two comma-separated arguments that carry
 * the frame and the frame widths.
 */
#include "chart/ChartPlacement.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>

namespace chart {

namespace {

// Coordinates and sizes beyond any desktop come from no list.
constexpr int kLargest = 1000000;
// The largest frame width accepted for any single side.
constexpr int kWidestDecoration = 1000;

int64_t overlap(const QRect& a, const QRect& b)
{
    const QRect both = a & b;
    return both.isEmpty() ? 0 : int64_t(both.width()) * both.height();
}

QRect screenFor(const std::optional<QRect>& listFrame, const QList<QRect>& screens)
{
    // Without a list frame the first screen, the primary, is used.
    if (!listFrame)
        return screens.front();
    for (const QRect& screen : screens)
        if (screen.contains(listFrame->center()))
            return screen;
    // Overlap must be strictly greater to win, so ties keep the earlier screen. A frame that lies
    // on no screen falls back to the primary.
    QRect best = screens.front();
    int64_t bestOverlap = 0;
    for (const QRect& screen : screens)
        if (const int64_t o = overlap(screen, *listFrame); o > bestOverlap) {
            best = screen;
            bestOverlap = o;
        }
    return best;
}

// `start` within [low, high]; `low` when the range is empty.
int clampStart(int64_t start, int low, int high) { return int(std::max<int64_t>(low, std::min<int64_t>(start, high))); }

std::optional<QList<int>> numbers(const QString& text)
{
    // Exactly four parts, each an integer once trimmed and within plus or minus kLargest. "1,2,3"
    // or "a,1,2,3" give nothing.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    QList<int> out;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok || value < -kLargest || value > kLargest)
            return std::nullopt;
        out << value;
    }
    return out;
}

} // namespace

QRect chartWindowGeometry(const std::optional<QRect>& listFrame, const QMargins& decoration, const QSize& client,
                          const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return {};
    const QRect area = screenFor(listFrame, screens);
    const int horizontal = decoration.left() + decoration.right();
    const int vertical = decoration.top() + decoration.bottom();
    // The frame stays on the screen; the client area keeps at least a pixel.
    const int width = std::max(std::min(client.width() + horizontal, area.width()), horizontal + 1);
    const int height = std::max(std::min(client.height() + vertical, area.height()), vertical + 1);
    const QRect over = listFrame ? *listFrame : area;
    // Computed in 64 bits so that large coordinates cannot overflow.
    const int64_t centreX = int64_t(over.left()) + over.width() / 2;
    const int64_t centreY = int64_t(over.top()) + over.height() / 2;
    // If the window is wider than the area, high falls below low and the window starts at the
    // area's left edge. A centre of 100 with width 816 gives -308, which is clamped to 0.
    const int left = clampStart(centreX - width / 2, area.left(), area.left() + area.width() - width);
    const int top = clampStart(centreY - height / 2, area.top(), area.top() + area.height() - height);
    // Takes the frame widths off again, so the result is the client rectangle.
    return QRect(left, top, width, height).marginsRemoved(decoration);
}

std::optional<QRect> parseRectArgument(const QString& text)
{
    const std::optional<QList<int>> n = numbers(text);
    // Width and height must be positive; the position may be negative.
    if (!n || (*n)[2] <= 0 || (*n)[3] <= 0)
        return std::nullopt;
    return QRect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

std::optional<QMargins> parseMarginsArgument(const QString& text)
{
    const std::optional<QList<int>> n = numbers(text);
    if (!n)
        return std::nullopt;
    // Each side must lie within 0 to kWidestDecoration.
    for (int v : *n)
        if (v < 0 || v > kWidestDecoration)
            return std::nullopt;
    return QMargins((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

} // namespace chart
