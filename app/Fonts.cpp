/*
 * Registers Qt font substitutions so the two Windows Gothic family names resolve to the IPA fonts.
 */
#include "app/Fonts.h"

#include <QFont>
#include <QString>

namespace app {

void installFontSubstitutions()
{
    QFont::insertSubstitution(QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

} // namespace app
