/*
 * Converts DockSide to and from its stored dock name, finds placements by name, and packs a layout
 * in two passes. The first pass renumbers rows per dock; the second lays out each row along the
 * dock using the caller's length function.
 */
#include "app/toolbars/ToolbarPlacement.h"

#include <algorithm>
#include <map>
#include <set>

namespace toolbars {

QString dockName(DockSide side)
{
    switch (side) {
    case DockSide::Top:
        return QStringLiteral("Dock971");
    case DockSide::Left:
        return QStringLiteral("Dock972");
    case DockSide::Right:
        return QStringLiteral("Dock973");
    }
    return {};
}

bool dockFromName(const QString& name, DockSide* side)
{
    for (DockSide s : {DockSide::Top, DockSide::Left, DockSide::Right}) {
        if (name == dockName(s)) {
            *side = s;
            return true;
        }
    }
    return false;
}

bool isVerticalDock(DockSide side)
{
    return side != DockSide::Top;
}

// Hidden toolbars add their rows to the set, so a row holding only hidden toolbars keeps its
// number. For example, rows {0,2,5} become 0, 1 and 2.
void packLayout(ToolbarLayout& layout, const ToolbarLength& lengthOf)
{
    // Renumber the rows of each dock, docked toolbars only (hidden ones keep a row).
    std::map<DockSide, std::set<int>> rowsByDock;
    for (const ToolbarPlacement& p : layout)
        if (!p.floating)
            rowsByDock[p.dock].insert(p.row);
    for (ToolbarPlacement& p : layout) {
        if (p.floating)
            continue;
        const std::set<int>& rows = rowsByDock[p.dock];
        // find always succeeds, because each docked toolbar's row was inserted above.
        p.row = int(std::distance(rows.begin(), rows.find(p.row)));
    }

    for (const auto& [dock, rows] : rowsByDock) {
        for (int row = 0; row < int(rows.size()); ++row) {
            std::vector<ToolbarPlacement*> line;
            for (ToolbarPlacement& p : layout)
                if (!p.floating && p.visible && p.dock == dock && p.row == row)
                    line.push_back(&p);
            std::stable_sort(line.begin(), line.end(),
                             [](const ToolbarPlacement* a, const ToolbarPlacement* b) {
                                 return a->pos < b->pos;
                             });
            int end = 0;
            bool first = true;
            for (ToolbarPlacement* p : line) {
                // Two toolbars of lengths 100 and 80, requested at 30 and 50, end up at 0 and
                // max(50,100)=100. A later request of 250 stays at 250, so gaps after the first
                // toolbar survive.
                p->pos = first ? 0 : std::max(p->pos, end);
                end = p->pos + lengthOf(p->name, dock);
                first = false;
            }
        }
    }
}

// When names repeat, the first match wins.
ToolbarPlacement* findPlacement(ToolbarLayout& layout, const QString& name)
{
    for (ToolbarPlacement& p : layout)
        if (p.name == name)
            return &p;
    return nullptr;
}

const ToolbarPlacement* findPlacement(const ToolbarLayout& layout, const QString& name)
{
    for (const ToolbarPlacement& p : layout)
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace toolbars
