/*
 * Finds the suite's data folder through GetQuorPath and converts CP932 path bytes into the file
 * system's encoding, giving an empty string when no path is set or the bytes don't decode.
 */
#include "DataRoot.h"

#include <QFile>
#include <QStringDecoder>

#include "quor/quorreg.h"

namespace quorstd {

std::string dataRoot()
{
    const char* path = nullptr;
    if (GetQuorPath(&path) == 0 && path && *path)
        return localPathFromCp932(path);
    return {};
}

std::string localPathFromCp932(const char* path)
{
    if (!path)
        return {};
    QStringDecoder decoder("windows-31j");
    const QString text = decoder.decode(QByteArrayView(path));
    // Undecodable bytes give an empty path, never a partly converted one.
    if (decoder.hasError())
        return {};
    return QFile::encodeName(text).toStdString();
}

} // namespace quorstd
