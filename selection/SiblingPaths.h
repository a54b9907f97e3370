// Where the sibling tools keep their lists below the suite's data folder.
// Paths are CP932 bytes, as the suite libraries take them.
#pragma once

#include <QByteArray>
#include <QString>

namespace selection {

// Decimal text right-aligned in `width` places, the blanks replaced by "0":
// (7, 3) -> "007", (1234, 3) -> "1234", (-5, 3) -> "0-5".
QByteArray ZeroPadNumber(int number, int width);

QByteArray selectionResultPath(const QByteArray& dataRoot, const QByteArray& number3);
QByteArray holdingsListPath(const QByteArray& dataRoot, const QByteArray& number3);
QByteArray registrationListPath(const QByteArray& dataRoot, const QByteArray& number3);
// Target, kind and condition in plain decimal; kind 1..7 names its file code.
// Empty for a kind outside 1..7.
QByteArray recommendedListPath(const QByteArray& dataRoot, int target, int kind, int condition);

// The file-system name of a CP932 path.
QString localPath(const QByteArray& cp932Path);

} // namespace selection
