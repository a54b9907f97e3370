/*
 * Sets a tool-tip duration on each widget just before its first tool tip shows. The filter lives
 * on the application object and never consumes an event.
 */
#include "app/HintTime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace app {

HintTime::HintTime(int milliseconds, QObject* parent) : QObject(parent), ms_(milliseconds) {}

HintTime* HintTime::install(int milliseconds)
{
    auto* filter = new HintTime(milliseconds, QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    return filter;
}

bool HintTime::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // A negative duration is Qt's "not chosen" default; a widget that set its own duration
        // keeps it.
        if (widget->toolTipDuration() < 0)
            widget->setToolTipDuration(ms_);
    }
    // Returning false lets the tool tip show as usual.
    return false;
}

} // namespace app
