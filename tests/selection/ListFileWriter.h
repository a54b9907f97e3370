// Writes the sibling tools' list files for the tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <initializer_list>
#include <vector>

namespace selectiontest {

// Each code becomes at least four ASCII digits, zero-padded on the left, with no separators. For
// example, {7203, 1} gives "72030001". A code wider than four digits is kept whole, so it would
// shift every record after it.
inline QByteArray records(const std::vector<int>& codes)
{
    QByteArray bytes;
    for (int code : codes)
        bytes += QByteArray::number(code).rightJustified(4, '0');
    return bytes;
}

// Cuts the text to 32 bytes, or pads it with spaces up to 32. The result is always exactly 32
// bytes long.
inline QByteArray header(const QByteArray& text)
{
    QByteArray h = text.left(32);
    h.append(QByteArray(32 - h.size(), ' '));
    return h;
}

// Creates the parent folders first, so nested list paths can be written into an emptied root.
// Returns false if the file cannot be opened or if fewer bytes are written than given.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace selectiontest
