// The suite libraries speak CP932 (Shift-JIS as Windows has it); the program
// keeps UTF-8 in its sources and converts at the library boundary.
#pragma once

#include <QByteArray>
#include <QString>

namespace app {

QByteArray toCp932(const QString& text);
QString fromCp932(const QByteArray& bytes);

// UTF-8 source text -> CP932 bytes.
inline QByteArray cp932(const char* utf8) { return toCp932(QString::fromUtf8(utf8)); }

} // namespace app
