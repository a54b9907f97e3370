#include "selection/SiblingPaths.h"

#include "selection/RecommendedLists.h"
#include "suite/Cp932.h"

namespace selection {

QByteArray ZeroPadNumber(int number, int width)
{
    QByteArray text = QByteArray::number(number);
    if (text.size() < width)
        text.prepend(QByteArray(width - text.size(), '0'));
    return text;
}

namespace {
// Rooted as the market files are ("/Data/..." for an empty data folder), so
// that no list is read from whatever folder the program was started in.
QByteArray below(const QByteArray& dataRoot, const char* relative)
{
    QByteArray path = dataRoot;
    if (!path.endsWith('/'))
        path += '/';
    return path + relative;
}
} // namespace

QByteArray selectionResultPath(const QByteArray& dataRoot, const QByteArray& number3)
{
    return below(dataRoot, "RESULT/K31/PCSEL") + number3 + ".COD";
}

QByteArray holdingsListPath(const QByteArray& dataRoot, const QByteArray& number3)
{
    return below(dataRoot, "REGISTRY/K38/MEICODE.") + number3;
}

QByteArray registrationListPath(const QByteArray& dataRoot, const QByteArray& number3)
{
    return below(dataRoot, "REGISTRY/K39/CREGIST.") + number3;
}

QByteArray recommendedListPath(const QByteArray& dataRoot, int target, int kind, int condition)
{
    const QByteArray code = recommendedKindCode(kind);
    if (code.isEmpty())
        return {};
    return below(dataRoot, "RESULT/K37/K7") + code + QByteArray::number(target)
           + QByteArray::number(condition) + ".COD";
}

QString localPath(const QByteArray& cp932Path) { return suite::fromCp932(cp932Path); }

} // namespace selection
