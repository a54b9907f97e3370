// Which window system the frame runs on. Under Wayland a client has no
// position of its own and may not raise itself, so the frame's placement and
// the second start's bring-to-front need X11; a Wayland desktop offers that
// through XWayland (DISPLAY is set beside WAYLAND_DISPLAY).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

// The QT_QPA_PLATFORM to set before the application starts, from the current
// QT_QPA_PLATFORM and DISPLAY: "xcb" when no platform is asked for and an X
// display is there; empty to leave it as it is (an explicit choice is kept).
std::optional<QByteArray> displayPlatformFor(const QByteArray& qpaPlatform, const QByteArray& display);

// Applies displayPlatformFor to this process's environment; call before the
// QApplication exists.
void chooseDisplayPlatform();

// Whether the window system tells a client where its windows are (Wayland
// does not: the frame then reads a made-up position).
bool windowPositionKnown(const QString& platformName);

} // namespace app
