/*
 * Keeps a placement model for a fixed set of toolbars in a main window and moves it to and from
 * the window through the window's own saved state. Each query first calls refresh, which parses
 * saveState and copies dock side, row, visibility, floating and, once laid out, position into the
 * model. Each change calls refresh, edits the model and calls apply, which packs the model,
 * rebuilds the toolbar lines and feeds the record back through restoreState. The toolbars share
 * one compact style owned here.
 */
#include "app/toolbars/ToolbarDocks.h"

#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <map>

#include "app/toolbars/CompactToolbarStyle.h"
#include "app/toolbars/MainWindowToolbarState.h"

namespace toolbars {

namespace {

// The same version is passed to both saveState and restoreState; restoreState refuses a record
// whose version differs.
constexpr int kStateVersion = 0;

StateArea areaOf(DockSide side)
{
    switch (side) {
    case DockSide::Left:
        return StateArea::Left;
    case DockSide::Right:
        return StateArea::Right;
    case DockSide::Top:
        break;
    }
    return StateArea::Top;
}

DockSide sideOf(StateArea area)
{
    switch (area) {
    case StateArea::Left:
        return DockSide::Left;
    case StateArea::Right:
        return DockSide::Right;
    case StateArea::Top:
    case StateArea::Bottom:
        break;
    }
    // Bottom is not an allowed area here, so a bottom line is reported as top.
    return DockSide::Top;
}

} // namespace

ToolbarDocks::ToolbarDocks(QMainWindow* window, std::vector<QToolBar*> toolbars)
    : window_(window), toolbars_(std::move(toolbars)), style_(std::make_unique<CompactToolbarStyle>())
{
    for (QToolBar* tb : toolbars_) {
        tb->setStyle(style_.get());
        tb->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea | Qt::RightToolBarArea);
        tb->setFloatable(true);
        tb->setMovable(true);
        // A toolbar not yet in the window is added at the top; one already there stays in its area
        // until apply rewrites the layout.
        if (window_->toolBarArea(tb) == Qt::NoToolBarArea)
            window_->addToolBar(Qt::TopToolBarArea, tb);
        // All at 0: the packing keeps their order and puts them side by side,
        // so the layout is a placed one before the window ever shows.
        model_.push_back(ToolbarPlacement{tb->objectName(), DockSide::Top, false, 0, 0, !tb->isHidden(), QRect()});
    }
    apply();
}

ToolbarDocks::~ToolbarDocks()
{
    // The toolbars may outlive this object inside the window; give them back the
    // window's style before ours goes.
    for (QToolBar* tb : toolbars_)
        tb->setStyle(nullptr);
}

QToolBar* ToolbarDocks::toolbar(const QString& name) const
{
    for (QToolBar* tb : toolbars_)
        if (tb->objectName() == name)
            return tb;
    return nullptr;
}

int ToolbarDocks::length(const QString& name, DockSide side) const
{
    QToolBar* tb = toolbar(name);
    // An unknown name has length 0.
    if (!tb)
        return 0;
    const Qt::Orientation wanted = isVerticalDock(side) ? Qt::Vertical : Qt::Horizontal;
    if (tb->orientation() != wanted)
        tb->setOrientation(wanted); // the layout about to be applied sets it the same way
    const QSize hint = tb->sizeHint();
    // A vertical dock measures the toolbar's height, a horizontal one its width.
    return wanted == Qt::Vertical ? hint.height() : hint.width();
}

void ToolbarDocks::refresh() const
{
    const std::optional<MainWindowToolbarState> state = parseToolbarState(window_->saveState(kStateVersion));
    if (!state)
        return;
    // Real positions exist only once the window has laid its toolbars out.
    const bool laidOut = window_->isVisible();
    std::map<StateArea, int> linesSeen;
    for (const StateLine& line : state->lines) {
        // Rows are counted per area in record order: two top lines followed by a left line give
        // top rows 0 and 1 and left row 0.
        const int row = linesSeen[line.area]++;
        for (const StateToolbar& t : line.toolbars) {
            ToolbarPlacement* p = findPlacement(model_, t.name);
            if (!p)
                continue;
            p->dock = sideOf(line.area);
            p->row = row;
            p->visible = t.shown;
            p->floating = t.floating;
            // A floating place is always taken. A docked position is taken only when the window is
            // laid out and the toolbar is shown, since a hidden or not yet shown toolbar's
            // recorded position is not a real one; otherwise the model's position stands.
            if (t.floating)
                p->floatRect = t.floatRect;
            else if (laidOut && t.shown)
                p->pos = t.pos;
        }
    }
}

void ToolbarDocks::apply()
{
    // packLayout settles the positions first, measuring each toolbar on the side it is going to.
    packLayout(model_, [this](const QString& name, DockSide side) { return length(name, side); });

    std::optional<MainWindowToolbarState> state = parseToolbarState(window_->saveState(kStateVersion));
    if (!state)
        return;
    // Only the lines are rebuilt; the head of the record keeps the window's other state.
    state->lines.clear();
    for (DockSide side : {DockSide::Top, DockSide::Left, DockSide::Right}) {
        // A side's row count is its highest row plus one; a row with no members writes no line.
        int rows = 0;
        for (const ToolbarPlacement& p : model_)
            if (p.dock == side)
                rows = std::max(rows, p.row + 1);
        for (int row = 0; row < rows; ++row) {
            std::vector<const ToolbarPlacement*> members;
            for (const ToolbarPlacement& p : model_)
                if (p.dock == side && p.row == row)
                    members.push_back(&p);
            // The sort is stable, so toolbars at the same position keep their model order, which
            // the constructor's all-zero start relies on.
            std::stable_sort(members.begin(), members.end(),
                             [](const ToolbarPlacement* a, const ToolbarPlacement* b) { return a->pos < b->pos; });
            StateLine line;
            line.area = areaOf(side);
            for (size_t i = 0; i < members.size(); ++i) {
                const ToolbarPlacement& p = *members[i];
                StateToolbar t;
                t.name = p.name;
                t.shown = p.visible;
                t.vertical = p.floating ? false : isVerticalDock(side);
                t.pos = p.pos;
                t.floating = p.floating;
                t.floatRect = p.floatRect;
                // A room after a toolbar is kept as its length on the row.
                if (p.visible && !p.floating) {
                    // Example: a shown toolbar at 0 whose next shown, docked neighbour is at 120
                    // gets size 120; the last one keeps -1, its own size.
                    for (size_t j = i + 1; j < members.size(); ++j) {
                        if (members[j]->visible && !members[j]->floating) {
                            t.size = members[j]->pos - p.pos;
                            break;
                        }
                    }
                }
                line.toolbars.push_back(t);
            }
            if (!line.toolbars.empty())
                state->lines.push_back(std::move(line));
        }
    }
    window_->restoreState(composeToolbarState(*state), kStateVersion);
}

ToolbarLayout ToolbarDocks::layout() const
{
    refresh();
    // The model is returned as a copy after a refresh, so it reflects moves the user made by hand.
    return model_;
}

void ToolbarDocks::setLayout(ToolbarLayout layout)
{
    refresh();
    // Names not in the model are ignored; toolbars left out of layout keep their refreshed
    // placement.
    for (const ToolbarPlacement& wanted : layout)
        if (ToolbarPlacement* p = findPlacement(model_, wanted.name))
            *p = wanted;
    apply();
}

DockSide ToolbarDocks::dockedTo(const QString& name) const
{
    refresh();
    const ToolbarPlacement* p = findPlacement(model_, name);
    return p ? p->dock : DockSide::Top;
}

bool ToolbarDocks::isFloating(const QString& name) const
{
    refresh();
    const ToolbarPlacement* p = findPlacement(model_, name);
    return p && p->floating;
}

int ToolbarDocks::dockRow(const QString& name) const
{
    refresh();
    const ToolbarPlacement* p = findPlacement(model_, name);
    return p ? p->row : 0;
}

int ToolbarDocks::dockPos(const QString& name) const
{
    refresh();
    const ToolbarPlacement* p = findPlacement(model_, name);
    return p ? p->pos : 0;
}

bool ToolbarDocks::isShown(const QString& name) const
{
    refresh();
    const ToolbarPlacement* p = findPlacement(model_, name);
    return p && p->visible;
}

void ToolbarDocks::setDockedTo(const QString& name, DockSide side)
{
    refresh();
    ToolbarPlacement* p = findPlacement(model_, name);
    // Nothing happens for an unknown name, or when the toolbar is already docked on that side.
    if (!p || (p->dock == side && !p->floating))
        return;
    int lastRow = 0;
    int end = 0;
    for (const ToolbarPlacement& q : model_) {
        if (&q != p && q.dock == side && !q.floating)
            lastRow = std::max(lastRow, q.row);
    }
    for (const ToolbarPlacement& q : model_) {
        if (&q != p && q.dock == side && !q.floating && q.row == lastRow)
            end = std::max(end, q.pos + 1);
    }
    p->dock = side;
    p->floating = false;
    p->row = lastRow;
    // Example: if the side's last row has toolbars at 0 and 150, end is 151 and pos is 100151; on
    // an empty side, row is 0 and pos is 100001.
    p->pos = std::max(end, 1) + 100000; // beyond every toolbar of the row; packed after them
    apply();
}

void ToolbarDocks::setDockRow(const QString& name, int row)
{
    refresh();
    // An unknown name changes nothing and applies nothing, here and in the setters below.
    if (ToolbarPlacement* p = findPlacement(model_, name)) {
        p->row = row;
        apply();
    }
}

void ToolbarDocks::setDockPos(const QString& name, int pos)
{
    refresh();
    if (ToolbarPlacement* p = findPlacement(model_, name)) {
        p->pos = pos;
        apply();
    }
}

void ToolbarDocks::setShown(const QString& name, bool shown)
{
    refresh();
    if (ToolbarPlacement* p = findPlacement(model_, name)) {
        p->visible = shown;
        apply();
    }
}

void ToolbarDocks::setFloating(const QString& name, const QRect& place)
{
    refresh();
    if (ToolbarPlacement* p = findPlacement(model_, name)) {
        p->floating = true;
        p->floatRect = place;
        apply();
    }
}

} // namespace toolbars
