// The key filter the number edits of the print dialogs share.
#pragma once

#include <QChar>
#include <QStringView>

class QEvent;
class QLineEdit;
class QKeyEvent;

namespace print {

// Clears key (to 0) when the edit must not take it (see DigitKeyPasses).
void FilterDigitKey(const QLineEdit& edit, QChar& key, int maxLength, QStringView allowed);

// The typed character of a key press, 0 for keys that type nothing.
QChar typedKey(const QKeyEvent& event);

// A number edit's event in a dialog's event filter: a typed key the edit must
// not take is swallowed (true), an input method's commit is taken as its ASCII
// digits only (true), a focus loss runs `onExit`; anything else goes on.
template <class OnExit>
bool filterNumberEditEvent(QLineEdit& edit, QEvent& event, int maxLength, OnExit onExit);

// Enabled with the window colour, or disabled with the button-face colour.
void setNumberEditEnabled(QLineEdit& edit, bool enabled);
// A number edit takes digits from the keyboard without an input method.
void setUpNumberEdit(QLineEdit& edit);

bool swallowsNumberKey(QLineEdit& edit, QEvent& event, int maxLength);
bool isFocusOut(const QEvent& event);

template <class OnExit>
bool filterNumberEditEvent(QLineEdit& edit, QEvent& event, int maxLength, OnExit onExit)
{
    if (isFocusOut(event))
        onExit(edit);
    return swallowsNumberKey(edit, event, maxLength);
}

} // namespace print
