// Small rules of the frame's commands, free of widgets.
#pragma once

#include <QString>
#include <optional>

namespace toolbars {

// The run command opens another list window only while at most 8 are open.
bool mayOpenAnotherList(int openListCount);

// A window-switch menu entry: the caption less its last "[" and everything
// after it, less the blanks that then end it.
QString windowSwitchCaption(const QString& caption);

// Choosing grid font size tag (0 small, 1 large) with pendingFontNo chosen so
// far: the notice text when the choice changes anything, else empty.
std::optional<QString> fontSizeNotice(int tag, int pendingFontNo);

} // namespace toolbars
