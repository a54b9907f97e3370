/*
 * Proxies the application's current style and changes only four toolbar metrics.
 */
#include "app/toolbars/CompactToolbarStyle.h"

#include <QApplication>

namespace toolbars {

// Built from the current style's name, so every metric left alone follows that style.
CompactToolbarStyle::CompactToolbarStyle() : QProxyStyle(QApplication::style()->name()) {}

int CompactToolbarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                     const QWidget* widget) const
{
    switch (metric) {
    case PM_ToolBarHandleExtent:
        return kHandleExtent;
    case PM_ToolBarItemSpacing:
    case PM_ToolBarItemMargin:
        return 0;
    case PM_ToolBarFrameWidth:
        return kFrameWidth;
    default:
        // All metrics other than the four fall through to the proxied style.
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace toolbars
