// The suite's texts are CP932 bytes; the widgets speak QString.
#pragma once

#include <QByteArray>
#include <QString>

namespace selection {

QByteArray toCp932(const QString& text);
QString fromCp932(const QByteArray& bytes);
// True when byte b starts a two-byte CP932 character.
bool isCp932LeadByte(unsigned char b);
// The first `limit` bytes of text, less a lead byte whose second half was cut.
QByteArray cp932Prefix(const QByteArray& text, int limit);

} // namespace selection
