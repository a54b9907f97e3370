// The text form of the registry store: one group per key, named by the key's
// full path ("[Software\Velkora\Common]"), one "name=value" line per value.
// Backslash escapes keep any value on one line; lines that cannot be read are
// skipped, so a damaged line loses only itself.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace quorreg {

// Key paths and value names compare without regard to case, as the registry
// does; the spelling of the first write is kept.
struct RegistryValue {
    QString name;
    QString text;
};
struct RegistryKey {
    QString path;
    QMap<QString, RegistryValue> values; // by folded name
};
using RegistryData = QMap<QString, RegistryKey>; // by folded path

QString foldName(const QString& name);
// "\A\\B\" -> "A\B"; empty when the path is empty or has a character a
// group header cannot hold (line breaks, '[' and ']').
QString normalizeKeyPath(const QString& path);

RegistryData parseIni(const QByteArray& utf8);
QByteArray writeIni(const RegistryData& data);

} // namespace quorreg
