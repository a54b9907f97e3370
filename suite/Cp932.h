// The suite libraries speak CP932 (Shift-JIS as Windows has it); the program
// keeps UTF-8 in its sources and QString in its widgets, and converts at the
// library boundary. Characters CP932 cannot hold become '?'.
#pragma once

#include <QByteArray>
#include <QString>

namespace suite {

QByteArray toCp932(const QString& text);
QString fromCp932(const QByteArray& bytes);

// UTF-8 source text -> CP932 bytes.
inline QByteArray cp932(const char* utf8) { return toCp932(QString::fromUtf8(utf8)); }

// True when byte b starts a two-byte CP932 character.
bool isCp932LeadByte(unsigned char b);
// The first `limit` bytes of text, less a lead byte whose second half was cut.
QByteArray cp932Prefix(const QByteArray& text, int limit);

} // namespace suite
