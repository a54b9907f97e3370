// The framework's plain modal message box with an OK button. Tests replace the
// box with a recorder so that no test waits on a modal window.
#pragma once

#include <QString>
#include <functional>

namespace platform {

void plainMessage(const QString& text);
// The same box with the error icon, for a failure the user must know about.
void plainError(const QString& text);

// The title of the plain box: the program's title once the frame has set it,
// else the application's name. Set directly, so that no other window's title
// gets the program's title appended by the window system.
void setPlainMessageTitle(const QString& title);
QString plainMessageTitle();

using PlainMessageHandler = std::function<void(const QString& text)>;
// An empty handler restores the real box.
void setPlainMessageHandler(PlainMessageHandler handler);

} // namespace platform
