#include "selection/CodeEditRules.h"

#include <limits>

namespace selection {

bool FilterCodeKey(QChar key, int textLength, int selectedLength)
{
    // DEL is what the Delete key types here; like backspace it edits, it inserts nothing.
    if (key.unicode() < 32 || key.unicode() == 127)
        return true;
    if (key < QLatin1Char('0') || key > QLatin1Char('9'))
        return false;
    return textLength - selectedLength < kCodeEditLength;
}

QString formatCodeOnEnter(const QString& text) { return text.rightJustified(kCodeEditLength, QLatin1Char(' ')); }

QString firstCodeHint(const QString& text) { return text + QString::fromUtf8("から表示開始"); }
QString lastCodeHint(const QString& text) { return text + QString::fromUtf8("まで表示"); }

std::optional<int32_t> integerValue(const QString& text)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return std::nullopt;
    int64_t value = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace selection
