// Writing the settings at the close: the frame's bounds in one load of the
// registry library, then every value of the record in a second load. Failures
// are reported in plain boxes and never stop the close.
#pragma once

#include "state/AppSettings.h"
#include "app/SettingsStore.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app {

// The bounds the close stores: left and top of the outer frame, and the client
// size, which the start gives back to the frame as it is. A maximised frame
// stores its outer size instead, the area it fills, so that the start compares
// like with like and maximises it again. Where the window system gives a
// client no position (positionKnown false, Wayland), left and top are the
// last known ones instead of what the frame reads.
WindowBounds boundsAtClose(const QRect& frame, const QSize& client, bool maximised, bool positionKnown = true,
                           const QPoint& lastKnownPosition = {});

// recordWasRead false (start-up could not read the settings): the record holds
// start values, not the user's settings, so only the bounds are written; the
// stored settings stay as they were instead of being overwritten with zeros.
void writeSettingsAtClose(const WindowBounds& bounds, AppSettings& settings, bool recordWasRead = true);

} // namespace app
