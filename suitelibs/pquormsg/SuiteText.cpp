/*
 * Decodes the CP932 texts of the C interface. A null pointer stays distinguishable from "", and
 * fixed-width fields need no zero terminator.
 */
#include "suitelibs/pquormsg/SuiteText.h"

#include <QStringDecoder>

namespace quormsg {

QString fromCp932(const char* text)
{
    if (!text)
        return {};
    QStringDecoder decoder("windows-31j");
    QString result = decoder.decode(QByteArrayView(text));
    // A decode that comes out null is made empty, so only a null pointer yields a null QString.
    return result.isNull() ? QString(QLatin1String("")) : result;
}

QString fromCp932Field(const char* field, int maxBytes)
{
    QStringDecoder decoder("windows-31j");
    return decoder.decode(QByteArrayView(field, qstrnlen(field, uint(maxBytes))));
}

} // namespace quormsg
