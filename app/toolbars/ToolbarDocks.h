// The frame's docks (Dock971 top, Dock972 left, Dock973 right) and its
// toolbars, over the toolbar areas of a QMainWindow. A toolbar has a dock, a
// row, a position along the dock and a visibility, or floats; after every
// change the dock packs its rows (packLayout) and the values read back are the
// real ones: while the window is shown they come from the window's own layout,
// so they include what the user did by dragging.
#pragma once

#include <QRect>
#include <QString>
#include <memory>
#include <vector>

#include "app/toolbars/ToolbarPlacement.h"

class QMainWindow;
class QToolBar;

namespace toolbars {

class CompactToolbarStyle;

class ToolbarDocks {
public:
    // The toolbars must be children of the window with unique object names; their
    // order is the frame's toolbar order. They start on the top dock, one row.
    ToolbarDocks(QMainWindow* window, std::vector<QToolBar*> toolbars);
    ~ToolbarDocks();
    ToolbarDocks(const ToolbarDocks&) = delete;
    ToolbarDocks& operator=(const ToolbarDocks&) = delete;

    QMainWindow* window() const { return window_; }
    const std::vector<QToolBar*>& toolbars() const { return toolbars_; }
    QToolBar* toolbar(const QString& name) const;

    // The complete layout as it is now / setting a complete layout (packed first).
    ToolbarLayout layout() const;
    void setLayout(ToolbarLayout layout);

    DockSide dockedTo(const QString& name) const;
    bool isFloating(const QString& name) const;
    int dockRow(const QString& name) const;
    int dockPos(const QString& name) const;
    bool isShown(const QString& name) const;

    // Docking to another dock (or from floating) puts the toolbar at the end of
    // that dock's last row.
    void setDockedTo(const QString& name, DockSide side);
    void setDockRow(const QString& name, int row);
    void setDockPos(const QString& name, int pos);
    void setShown(const QString& name, bool shown);
    void setFloating(const QString& name, const QRect& place);

    // Length of the shown toolbar along a dock of that side, pixels.
    int length(const QString& name, DockSide side) const;

private:
    void refresh() const;  // model := the window's real layout, where it has one
    void apply();          // the window := the packed model

    QMainWindow* window_;
    std::vector<QToolBar*> toolbars_;
    std::unique_ptr<CompactToolbarStyle> style_;
    mutable ToolbarLayout model_;
};

} // namespace toolbars
