/*
 * Converts between QString and CP932 through Qt's windows-31j codec, and shortens CP932 bytes
 * without splitting a two-byte character.
 */
#include "suite/Cp932.h"

#include <algorithm>

#include <QStringDecoder>
#include <QStringEncoder>

namespace suite {

QByteArray toCp932(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

QString fromCp932(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-31j");
    return decoder.decode(bytes);
}

bool isCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

QByteArray cp932Prefix(const QByteArray& text, int limit)
{
    int i = 0;
    int cut = 0;
    const int n = std::min<int>(text.size(), limit);
    while (i < n) {
        const int width = isCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // With limit 2, a one-byte character followed by a lead byte keeps one byte, because the
        // second character would need bytes 1 and 2.
        if (i + width > n)
            break;
        i += width;
        cut = i;
    }
    return text.left(cut);
}

} // namespace suite
