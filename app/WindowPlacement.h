// Where the frame comes up at start: the stored bounds, or a default size
// centred on the screen; and whether it is then maximised.
#pragma once

#include <QList>
#include <QRect>
#include <optional>
#include <vector>

#include "app/SettingsStore.h"

namespace app {

// The frame's size and place as designed, kept when the settings cannot be read.
constexpr QRect kDesignBounds{195, 166, 576, 466};

struct PlacementInput {
    std::optional<StoredBounds> stored; // empty: the read procedure is missing
    QRect screen;                       // the whole screen
    QRect available;                    // the screen less panels and docks
    QList<QRect> screens;               // every screen of the desktop; empty: `screen` alone
    std::optional<QRect> taskbar;       // the taskbar's rectangle where one is known
    int frameBorderWidth = 0;           // outer width less client width
};

struct Placement {
    QRect bounds;            // left, top and the outer width and height
    bool maximise = false;
    bool usedDefault = false; // no usable stored bounds: the toolbar layout is stored now
};

// The default width is 80 % of the screen plus 16; the height follows the
// client width as 9:16 plus 96 (both integer divisions truncate); centred.
QRect defaultBounds(const QRect& screen, int frameBorderWidth);

// Maximised when the frame is at least as wide as the screen if the taskbar
// lies along the top or bottom edge, else when at least as high. Without a
// taskbar window (the usual case on Linux desktops) the screen's available
// geometry tells where the panels are: an available area as wide as the screen
// means panels at the top or bottom (or none), so the width decides; a narrower
// one means a panel along a side, so the height decides; either is compared
// with the available area, which a maximised frame fills.
bool shouldMaximise(const QRect& frame, const QRect& screen, const QRect& available,
                    const std::optional<QRect>& taskbar);

Placement placeFrame(const PlacementInput& input);

// The frame's cascade of `count` list windows in `area`, from the back to the
// front: each window two thirds of the area's width and height, every next
// one `step` (a title bar) lower and further right. A window that would reach
// past the area starts the run again at the top left, so none leaves the area.
std::vector<QRect> cascadeRects(int count, const QRect& area, int step);

} // namespace app
