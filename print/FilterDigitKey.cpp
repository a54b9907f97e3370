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
    const QPalette standard = QApplication::palette(&edit);
    QPalette p = edit.palette();
    const QColor background = standard.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, background);
    edit.setPalette(p);
}

bool swallowsNumberKey(QLineEdit& edit, QEvent& event, int maxLength)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    QChar key = typedKey(static_cast<QKeyEvent&>(event));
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
