// What the desktop knows the program by: its icon on every window (the
// frame, the list windows, the dialogs) and the desktop entry it belongs to.
#pragma once

#include <QIcon>

namespace app {

// The program's icon, from the program's own resources (no installed file
// needed); its pixmaps are null when Qt's SVG plugins (libqt6svg6) are missing.
QIcon programIcon();

// Sets the icon for every window of the application and names the desktop
// entry "velkora-kabuka". Needs the QApplication.
void applyProgramIdentity();

} // namespace app
