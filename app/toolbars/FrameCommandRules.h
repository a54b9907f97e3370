// Small rules of the frame's commands, free of widgets.
#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace toolbars {

// The run command opens another list window only while at most 8 are open.
bool mayOpenAnotherList(int openListCount);

// A window-switch menu entry: the caption less its last "[" and everything
// after it, less the blanks that then end it.
QString windowSwitchCaption(const QString& caption);

// Choosing grid font size tag (0 small, 1 large) with pendingFontNo chosen so
// far: the notice text when the choice changes anything, else empty.
std::optional<QString> fontSizeNotice(int tag, int pendingFontNo);

// Tiling of count document windows over the client area: horizontal tiling
// gives full-width windows one above the other, vertical tiling full-height
// windows side by side. The last strip takes the pixels left over.
std::vector<QRect> tileRects(int count, const QRect& area, bool horizontal);

} // namespace toolbars
