// The key filter the number edits of the print dialogs share.
#pragma once

#include <QChar>
#include <QStringView>

class QLineEdit;
class QKeyEvent;

namespace print {

// Clears key (to 0) when the edit must not take it (see DigitKeyPasses).
void FilterDigitKey(const QLineEdit& edit, QChar& key, int maxLength, QStringView allowed);

// The typed character of a key press, 0 for keys that type nothing.
QChar typedKey(const QKeyEvent& event);

// Enabled with the window colour, or disabled with the button-face colour.
void setNumberEditEnabled(QLineEdit& edit, bool enabled);

} // namespace print
