// The suite's C interfaces carry CP932 (Windows Shift-JIS) texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorreg {

// Empty when the bytes are not valid CP932.
std::optional<QString> fromCp932(const char* text);
// Empty when the text has a character CP932 cannot hold.
std::optional<QByteArray> toCp932(const QString& text);
// Characters CP932 cannot hold become '?'.
QByteArray toCp932Lossy(const QString& text);

} // namespace quorreg
