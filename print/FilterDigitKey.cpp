/*
 * Helpers for the number edits of the print dialogs: a key filter, input-method handling that lets
 * only ASCII digits through, and the enabled or disabled look. Key presses go through
 * DigitKeyPasses with the edit's length and selection, and an input method commit is converted
 * with AsciiDigitsOf and inserted only up to the remaining room.
 */
#include "print/FilterDigitKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "print/PrintRules.h"

namespace print {

void FilterDigitKey(const QLineEdit& edit, QChar& key, int maxLength, QStringView allowed)
{
    if (!DigitKeyPasses(key, int(edit.text().size()), int(edit.selectedText().size()), maxLength, allowed))
        key = QChar();
}

QChar typedKey(const QKeyEvent& event)
{
    const QString text = event.text();
    return text.isEmpty() ? QChar() : text.front();
}

void setNumberEditEnabled(QLineEdit& edit, bool enabled)
{
    edit.setEnabled(enabled);
    // Base is set for every colour group, so the disabled edit shows the button-face colour and
    // not the style's own disabled base.
    const QPalette standard = QApplication::palette(&edit);
    QPalette p = edit.palette();
    const QColor background = standard.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, background);
    edit.setPalette(p);
}

void setUpNumberEdit(QLineEdit& edit)
{
    edit.setAttribute(Qt::WA_InputMethodEnabled, false);
    edit.setInputMethodHints(Qt::ImhDigitsOnly);
}

bool swallowsNumberKey(QLineEdit& edit, QEvent& event, int maxLength)
{
    if (event.type() == QEvent::InputMethod) {
        // Full-width digits ("１０") become ASCII; anything else, and any preedit, is dropped.
        const QString digits = AsciiDigitsOf(static_cast<QInputMethodEvent&>(event).commitString());
        // Selected text is replaced by the insert, so it does not count against the limit. For
        // example, with maxLength 3, "12" and nothing selected, a commit of "３４" becomes "34",
        // room is 1, and only "3" is inserted.
        const int room = maxLength - std::max(0, int(edit.text().size() - edit.selectedText().size()));
        if (!digits.isEmpty() && room > 0)
            edit.insert(digits.left(room));
        // An input method event is always consumed, even when nothing is inserted, so no raw or
        // preedit text reaches the edit.
        return true;
    }
    if (event.type() != QEvent::KeyPress)
        return false;
    QChar key = typedKey(static_cast<QKeyEvent&>(event));
    // Keys that type nothing, such as arrows or Backspace, are left to the edit.
    if (key.isNull())
        return false;
    FilterDigitKey(edit, key, maxLength, u"0123456789");
    return key.isNull();
}

bool isFocusOut(const QEvent& event)
{
    return event.type() == QEvent::FocusOut;
}

} // namespace print
