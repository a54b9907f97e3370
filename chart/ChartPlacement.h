// Where the chart window comes up the first time: wholly on the screen that
// shows the list, over the list's frame. The list passes its frame's place and
// its window frame's widths when it starts the chart program, as arguments.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace chart {

// `listFrame`: the list frame's outer rectangle (none: not known);
// `decoration`: the widths of a window's frame around its client area;
// `client`: the client size wanted; `screens`: the available area of every
// screen, the primary first. The screen is the one holding the list frame's
// middle, else the one it overlaps most, else the primary. The window with
// its frame is centred over the list frame (over the screen without one),
// shrunk to the screen's available area and moved into it. Returns the client
// rectangle; empty when there is no screen.
QRect chartWindowGeometry(const std::optional<QRect>& listFrame, const QMargins& decoration, const QSize& client,
                          const QList<QRect>& screens);

// The arguments' texts: "x,y,width,height" and "left,top,right,bottom".
// Anything else, numbers beyond what a desktop has, an empty rectangle or
// negative widths read as nothing.
std::optional<QRect> parseRectArgument(const QString& text);
std::optional<QMargins> parseMarginsArgument(const QString& text);

} // namespace chart
