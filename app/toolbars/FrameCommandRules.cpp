/*
 * Small helpers for the frame's commands: a limit on open lists, a caption trim, a font notice and
 * a tiling split.
 */
#include "app/toolbars/FrameCommandRules.h"

namespace toolbars {

bool mayOpenAnotherList(int openListCount)
{
    // Eight open lists still allow one more; nine do not.
    return openListCount <= 8;
}

QString windowSwitchCaption(const QString& caption)
{
    QString text = caption;
    const qsizetype bracket = text.lastIndexOf(QLatin1Char('['));
    if (bracket >= 0)
        text.truncate(bracket);
    qsizetype end = text.size();
    // For example, with "List A [3]" the last "[" is at index 7, which leaves "List A ", and this
    // loop drops the trailing blank.
    while (end > 0 && text.at(end - 1).unicode() <= 0x20) // blanks and control characters
        --end;
    text.truncate(end);
    return text;
}

std::optional<QString> fontSizeNotice(int tag, int pendingFontNo)
{
    // Choosing the size that is already pending gives no notice.
    if (tag == pendingFontNo)
        return std::nullopt;
    return tag == 1 ? QStringLiteral("フォントサイズを[大]に設定しました.")
                    : QStringLiteral("フォントサイズを[小]に設定しました.");
}

std::vector<QRect> tileRects(int count, const QRect& area, bool horizontal)
{
    std::vector<QRect> rects;
    if (count <= 0)
        return rects;
    const int total = horizontal ? area.height() : area.width();
    // With a height of 100 and count 3, the strips are 33, 33 and 34.
    const int strip = total / count;
    for (int i = 0; i < count; ++i) {
        const int start = i * strip;
        const int length = i == count - 1 ? total - start : strip;
        if (horizontal)
            rects.emplace_back(area.x(), area.y() + start, area.width(), length);
        else
            rects.emplace_back(area.x() + start, area.y(), length, area.height());
    }
    return rects;
}

} // namespace toolbars
