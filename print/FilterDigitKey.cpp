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

} // namespace print
