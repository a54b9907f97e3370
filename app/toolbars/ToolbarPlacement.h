// Where one toolbar of the frame sits: the dock it belongs to, its row on that
// dock, its position along the dock, whether it is shown, and its place as a
// floating window. Plain data and the packing rule of a dock, free of widgets.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

namespace toolbars {

// The frame's docks; the numbers are those of StartDockedTo.
enum class DockSide { Top = 1, Left = 2, Right = 3 };

QString dockName(DockSide side);                        // "Dock971" / "Dock972" / "Dock973"
bool dockFromName(const QString& name, DockSide* side); // false for any other text
bool isVerticalDock(DockSide side);

struct ToolbarPlacement {
    QString name;              // objectName of the toolbar ("Toolbar971")
    DockSide dock = DockSide::Top; // the dock it is docked to, or was last docked to
    bool floating = false;     // a window of its own instead of a dock member
    int row = 0;               // DockRow: 0 = the row nearest the frame's edge
    int pos = 0;               // DockPos: pixels along the dock from its start
    bool visible = true;
    QRect floatRect;           // the floating window's place on the screen

    bool operator==(const ToolbarPlacement&) const = default;
};

using ToolbarLayout = std::vector<ToolbarPlacement>;

// Length of a shown toolbar along a dock of the given side, in pixels.
using ToolbarLength = std::function<int(const QString& name, DockSide side)>;

// The dock's rule after any change: rows are renumbered 0.. without gaps, and on
// each row the shown, docked toolbars are ordered by their requested position
// (equal positions: the layout's own order) and moved right/down just enough
// not to overlap the one before; the first shown toolbar of a row starts at 0
// (a dock keeps no room before its first toolbar). Hidden and floating
// toolbars keep their values.
void packLayout(ToolbarLayout& layout, const ToolbarLength& lengthOf);

// Null when no toolbar of that name is in the layout.
ToolbarPlacement* findPlacement(ToolbarLayout& layout, const QString& name);
const ToolbarPlacement* findPlacement(const ToolbarLayout& layout, const QString& name);

} // namespace toolbars
