// The frame's stored toolbar layouts: the user's own under SettingsKey and the
// three defaults (all four toolbars in one row along the top, left or right
// edge) under SettingsKey + "\Default", "\Default.Left", "\Default.Right".
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

#include "app/toolbars/ToolbarLayoutStore.h"
#include "app/toolbars/ToolbarPlacement.h"
#include "suite/SuiteLibrary.h"

namespace toolbars {

class ToolbarDocks;

inline constexpr std::array<const char*, 4> kFrameToolbars = {"Toolbar971", "Toolbar972", "Toolbar973",
                                                               "Toolbar974"};
// The toolbars that are shown only while a list window is open.
inline constexpr std::array<const char*, 3> kListToolbars = {"Toolbar972", "Toolbar973", "Toolbar974"};

// "\Default" / "\Default.Left" / "\Default.Right" for docks 1 / 2 / 3.
QByteArray defaultLayoutSuffix(DockSide side);

// Writes the user's layout and the three defaults, all in one update; the
// toolbars are left on the right dock.
void RegSaveDefaultPositions(ToolbarDocks& docks, const QByteArray& settingsKey,
                             const RegistryAccess& registry);

// True when the defaults are stored: "\Default\Toolbar974" has a "DockPos"
// below 300 (a missing, empty or non-decimal text counts as 0) and every
// toolbar of the three defaults has a "Rev" (a start that ended while writing
// them may have left a part). A null reader shows the suite's
// "GetProcAddress Error" box and gives false.
bool DefaultPostionCheck(quor::GeneralRegReadStringProc read, const QByteArray& settingsKey,
                         uint8_t autoMousePos);
// The same inside its own load of PQUORREG.DLL; false without the library.
bool DefaultPostionCheck(const QByteArray& settingsKey, uint8_t autoMousePos);

// n 1, 2, 3: loads the default layout of the top, left or right edge (any other
// n loads nothing); then shows Toolbar971 and shows the other three only when
// a list window is open.
void Toolbar971DockStand(ToolbarDocks& docks, int n, const QByteArray& settingsKey,
                         const RegistryAccess& registry, bool listWindowOpen);

// Shows or hides Toolbar972..Toolbar974 together.
void showListToolbars(ToolbarDocks& docks, bool shown);

// The registry procedures of a loaded PQUORREG.
RegistryAccess registryAccess(const suite::SuiteLibrary& library);

} // namespace toolbars
