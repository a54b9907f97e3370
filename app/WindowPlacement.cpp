#include "app/WindowPlacement.h"

namespace app {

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
    return widthDecides ? frame.width() >= screen.width() : frame.height() >= screen.height();
}

Placement placeFrame(const PlacementInput& input)
{
    Placement out;
    if (!input.stored) {
        out.bounds = kDesignBounds;
    } else if (input.stored->complete) {
        const WindowBounds& b = input.stored->bounds;
        out.bounds = QRect(b.MainLeft, b.MainTop, b.MainWidth, b.MainHeight);
    } else {
        out.bounds = defaultBounds(input.screen, input.frameBorderWidth);
        out.usedDefault = true;
    }
    out.maximise = shouldMaximise(out.bounds, input.screen, input.available, input.taskbar);
    return out;
}

} // namespace app
