// The images of the frame's toolbar buttons (app/icons, compiled in as a
// resource). Qt derives the disabled look; the pressed look is the button's.
#pragma once

#include <QIcon>

namespace toolbars {

// By button name ("ToolbarButton971"); a null icon for a button without one.
QIcon buttonIcon(const QString& buttonName);

} // namespace toolbars
