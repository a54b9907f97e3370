#include "app/DisplayPlatform.h"

#include <QtGlobal>

namespace app {

std::optional<QByteArray> displayPlatformFor(const QByteArray& qpaPlatform, const QByteArray& display)
{
    // Qt treats an empty QT_QPA_PLATFORM as unset.
    if (!qpaPlatform.isEmpty() || display.isEmpty())
        return std::nullopt;
    return QByteArrayLiteral("xcb");
}

void chooseDisplayPlatform()
{
    if (const std::optional<QByteArray> platform =
            displayPlatformFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", *platform);
}

bool windowPositionKnown(const QString& platformName)
{
    // "wayland", "wayland-egl", "wayland-brcm": the plugins of one protocol.
    return !platformName.startsWith(QLatin1String("wayland"));
}

} // namespace app
