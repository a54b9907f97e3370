/*
 * Converts text to and from Windows-31J bytes with Qt's named encoder and decoder.
 */
#include "app/Cp932Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace app {

QByteArray toCp932(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    return encoder(text);
}

QString fromCp932(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-31j");
    return decoder(bytes);
}

} // namespace app
