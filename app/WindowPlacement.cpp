#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace app {

namespace {

// Whether a rectangle can hold an edge at `start` with this length: its far
// edge and its length must stay inside the int range that QRect computes in.
bool fitsRect(int32_t start, int32_t length)
{
    const int64_t farEdge = int64_t(start) + length - 1;
    return length > std::numeric_limits<int32_t>::min() && farEdge >= std::numeric_limits<int32_t>::min()
           && farEdge <= std::numeric_limits<int32_t>::max();
}

// Whether stored bounds give a frame the user can see: no larger than the
// whole desktop, and meeting at least one screen. Anything else (a huge frame
// that costs the X server gigabytes, or one far off the desktop, where X wraps
// the coordinates at 16 bits) comes from a damaged store.
bool showable(const QRect& bounds, const PlacementInput& input)
{
    const QList<QRect> screens = input.screens.isEmpty() ? QList<QRect>{input.screen} : input.screens;
    QRect desktop;
    for (const QRect& screen : screens)
        desktop |= screen;
    if (bounds.isEmpty() || bounds.width() > desktop.width() || bounds.height() > desktop.height())
        return false;
    for (const QRect& screen : screens)
        if (bounds.intersects(screen))
            return true;
    return false;
}

} // namespace

QRect defaultBounds(const QRect& screen, int frameBorderWidth)
{
    const int width = (screen.width() * 80) / 100 + 16;
    const int clientWidth = width - frameBorderWidth;
    const int height = (clientWidth * 9) / 16 + 96;
    const int left = screen.left() + (screen.width() - width) / 2;
    const int top = screen.top() + (screen.height() - height) / 2;
    return QRect(left, top, width, height);
}

bool shouldMaximise(const QRect& frame, const QRect& screen, const QRect& available,
                    const std::optional<QRect>& taskbar)
{
    const bool widthDecides = taskbar ? taskbar->width() >= screen.width()
                                      : available.width() >= screen.width();
    // Without a taskbar window the outer frame is compared with the area a
    // maximised frame fills, so that a dock along a side does not hide it.
    const QRect& full = taskbar ? screen : available;
    return widthDecides ? frame.width() >= full.width() : frame.height() >= full.height();
}

Placement placeFrame(const PlacementInput& input)
{
    Placement out;
    if (!input.stored) {
        out.bounds = kDesignBounds;
    } else if (input.stored->complete && fitsRect(input.stored->bounds.MainLeft, input.stored->bounds.MainWidth)
               && fitsRect(input.stored->bounds.MainTop, input.stored->bounds.MainHeight)
               && showable(QRect(input.stored->bounds.MainLeft, input.stored->bounds.MainTop,
                                 input.stored->bounds.MainWidth, input.stored->bounds.MainHeight),
                           input)) {
        const WindowBounds& b = input.stored->bounds;
        out.bounds = QRect(b.MainLeft, b.MainTop, b.MainWidth, b.MainHeight);
    } else { // nothing stored, or bounds from a damaged store that no window can have
        out.bounds = defaultBounds(input.screen, input.frameBorderWidth);
        out.usedDefault = true;
    }
    out.maximise = shouldMaximise(out.bounds, input.screen, input.available, input.taskbar);
    return out;
}

std::vector<QRect> cascadeRects(int count, const QRect& area, int step)
{
    std::vector<QRect> rects;
    if (count <= 0 || area.isEmpty())
        return rects;
    step = std::max(step, 1);
    const int width = std::max(area.width() * 2 / 3, 1);
    const int height = std::max(area.height() * 2 / 3, 1);
    // How many steps fit before a window would reach past the area.
    const int places = 1 + std::min((area.width() - width) / step, (area.height() - height) / step);
    for (int i = 0; i < count; ++i) {
        const int offset = (i % places) * step;
        rects.emplace_back(area.left() + offset, area.top() + offset, width, height);
    }
    return rects;
}

} // namespace app
