#include "app/toolbars/FrameCommandRules.h"

namespace toolbars {

bool mayOpenAnotherList(int openListCount)
{
    return openListCount <= 8;
}

QString windowSwitchCaption(const QString& caption)
{
    QString text = caption;
    const qsizetype bracket = text.lastIndexOf(QLatin1Char('['));
    if (bracket >= 0)
        text.truncate(bracket);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 0x20) // blanks and control characters
        --end;
    text.truncate(end);
    return text;
}

std::optional<QString> fontSizeNotice(int tag, int pendingFontNo)
{
    if (tag == pendingFontNo)
        return std::nullopt;
    return tag == 1 ? QStringLiteral("フォントサイズを[大]に設定しました.")
                    : QStringLiteral("フォントサイズを[小]に設定しました.");
}

} // namespace toolbars
