// The framework's plain modal message box with an OK button. Tests replace the
// box with a recorder so that no test waits on a modal window.
#pragma once

#include <QString>
#include <functional>

namespace platform {

void plainMessage(const QString& text);

using PlainMessageHandler = std::function<void(const QString& text)>;
// An empty handler restores the real box.
void setPlainMessageHandler(PlainMessageHandler handler);

} // namespace platform
