/*
 * Converts text between CP932 bytes and QString with Qt's "windows-31j" codec. The strict forms
 * give an empty result when the codec is unusable or a conversion error occurs, while the lossy
 * form returns whatever the encoder produced.
 */
#include "suitelibs/pquorreg/Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace quorreg {

std::optional<QString> fromCp932(const char* text)
{
    if (!text)
        return std::nullopt;
    QStringDecoder decoder("windows-31j");
    QString result = decoder.decode(QByteArrayView(text));
    if (decoder.hasError() || !decoder.isValid())
        return std::nullopt;
    return result;
}

std::optional<QByteArray> toCp932(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    QByteArray result = encoder.encode(text);
    if (encoder.hasError() || !encoder.isValid())
        return std::nullopt;
    return result;
}

QByteArray toCp932Lossy(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

} // namespace quorreg
