#include "suitelibs/pquorreg/IniFormat.h"

#include <QList>

namespace quorreg {

namespace {

QString escape(const QString& text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (isName && (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(';')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Reads up to an unescaped stop character (none for values); false on a
// dangling backslash.
bool unescape(const QString& line, qsizetype& pos, QChar stop, QString& out)
{
    while (pos < line.size()) {
        const QChar c = line[pos];
        if (!stop.isNull() && c == stop)
            return true;
        ++pos;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const QChar e = line[pos++];
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += e;
    }
    return stop.isNull();
}

} // namespace

QString foldName(const QString& name) { return name.toCaseFolded(); }

QString normalizeKeyPath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString joined = parts.join(QLatin1Char('\\'));
    for (const QChar c : joined)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control)
            return {};
    return joined;
}

RegistryData parseIni(const QByteArray& utf8)
{
    RegistryData data;
    RegistryKey* current = nullptr;
    const QList<QByteArray> lines = utf8.split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            current = nullptr;
            if (!line.endsWith(QLatin1Char(']')))
                continue;
            const QString path = normalizeKeyPath(line.mid(1, line.size() - 2));
            if (path.isEmpty())
                continue;
            RegistryKey& key = data[foldName(path)];
            if (key.path.isEmpty())
                key.path = path;
            current = &key;
            continue;
        }
        if (!current)
            continue;
        qsizetype pos = 0;
        QString name, text;
        if (!unescape(line, pos, QLatin1Char('='), name))
            continue;
        ++pos; // the '='
        if (!unescape(line, pos, QChar(), text))
            continue;
        current->values.insert(foldName(name), RegistryValue {name, text});
    }
    return data;
}

QByteArray writeIni(const RegistryData& data)
{
    QString out;
    for (const RegistryKey& key : data) {
        out += QLatin1Char('[') + key.path + QLatin1String("]\n");
        for (const RegistryValue& value : key.values)
            out += escape(value.name, true) + QLatin1Char('=') + escape(value.text, false) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

} // namespace quorreg
